// The running program on the host: its arguments, environment and end, and the
// BIOS data area kept in the file named by TAGWRIGHT_BDA.

#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/bios_area.h"
#include "platform/host/host_controls.h"
#include "platform/host/host_paths.h"
#include "platform/host/host_program.h"
#include "platform/host/parent_watch.h"
#include "platform/platform.h"

namespace {

std::vector<std::string> arguments;
std::string own_path;
bool ends_return = false;

std::uint8_t own_bda[256];
std::uint8_t loaded_bda[256];  // as read, to tell whether anything changed
std::uint8_t* bda = nullptr;   // the area in use
std::string bda_file;

Text slashes_as_backslashes(std::string_view s) {
    Text text;
    for (char c : s) text.push_back(c == '/' ? '\\' : c);
    return text;
}

// Only a missing file or one of exactly 256 bytes is a BIOS data area: a file the
// variable names by mistake is refused whole rather than cut to 256 bytes.
void load_bda() {
    host::boot_state_bda(own_bda);
    const char* name = std::getenv("TAGWRIGHT_BDA");
    bda_file = name ? name : "";
    if (!bda_file.empty()) {
        switch (host::classify_bda_file(bda_file)) {
        case host::BdaFile::area:
            if (FILE* f = std::fopen(bda_file.c_str(), "rb")) {
                std::size_t got = std::fread(own_bda, 1, sizeof own_bda, f);
                (void)got;
                std::fclose(f);
            }
            break;
        case host::BdaFile::missing:
            if (FILE* created = std::fopen(bda_file.c_str(), "wbx")) {
                std::fwrite(own_bda, 1, sizeof own_bda, created);
                std::fclose(created);
            }
            break;
        case host::BdaFile::not_an_area:
            std::fprintf(stderr,
                         "TAGWRIGHT_BDA names %s, which is no BIOS data area (a file of exactly 256 bytes);"
                         " it is left as it is.\n",
                         bda_file.c_str());
            bda_file.clear();  // nothing is written back at the end
            std::exit(1);
        }
    }
    std::memcpy(loaded_bda, own_bda, sizeof own_bda);
    bda = own_bda;
}

}  // namespace

namespace host {

void boot_state_bda(std::uint8_t* area) {
    std::memset(area, 0, bda_size);
    area[0x1A] = 0x1E;  // head
    area[0x1C] = 0x1E;  // tail
    area[0x63] = 0xD4;  // CRT controller port 03D4h: a colour adapter
    area[0x64] = 0x03;
    area[0x80] = 0x1E;  // ring start
    area[0x82] = 0x3E;  // ring end
}

BdaFile classify_bda_file(const std::string& host_path) {
    struct stat st;
    if (lstat(host_path.c_str(), &st) != 0) return errno == ENOENT ? BdaFile::missing : BdaFile::not_an_area;
    if (stat(host_path.c_str(), &st) != 0) return BdaFile::not_an_area;  // a link to nothing
    return S_ISREG(st.st_mode) && st.st_size == static_cast<off_t>(bda_size) ? BdaFile::area : BdaFile::not_an_area;
}

void store_bda() {
    if (bda_file.empty() || bda != own_bda || std::memcmp(loaded_bda, own_bda, sizeof own_bda) == 0) return;
    // Written over in place: a truncating open waits for the file system to finish
    // the last write of the same 256 bytes, twice a file on a walk.
    if (FILE* f = std::fopen(bda_file.c_str(), "r+b")) {
        bool whole = std::fwrite(own_bda, 1, sizeof own_bda, f) == sizeof own_bda;
        if (std::fclose(f) == 0 && whole) std::memcpy(loaded_bda, own_bda, sizeof own_bda);
    }
}

void reload_bda() {
    if (bda != own_bda || bda_file.empty()) return;
    if (FILE* f = std::fopen(bda_file.c_str(), "rb")) {
        std::size_t got = std::fread(own_bda, 1, sizeof own_bda, f);
        (void)got;
        std::fclose(f);
        std::memcpy(loaded_bda, own_bda, sizeof own_bda);
    }
}

}  // namespace host

namespace host_test {

void ends_return(bool on) { ::ends_return = on; }

void use_bda(std::uint8_t* area) {
    if (!bda) load_bda();
    bda = area ? area : own_bda;
}

void boot_state_bda(std::uint8_t* area) { host::boot_state_bda(area); }

void set_program_path(const std::string& host_path) { own_path = host_path; }
void set_arguments(const std::vector<std::string>& list) { arguments = list; }

}  // namespace host_test

namespace platform {

void init(int argc, char** argv) {
    host_files::end_with_parent();
    arguments.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    own_path = n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : (argc > 0 ? argv[0] : "");
    load_bda();
    std::atexit(host::store_bda);
    // A write past the file-size limit fails and is reported, as a full disk's
    // would; the program is not killed mid-write.
    signal(SIGXFSZ, SIG_IGN);
}

Text argument(int n) {
    if (n < 1 || static_cast<std::size_t>(n) > arguments.size()) return Text();
    const std::string& given = arguments[static_cast<std::size_t>(n) - 1];
    // Cut to a text's length, a path would name another file: it counts as missing.
    if (given.size() > Text::capacity) return Text();
    return slashes_as_backslashes(given);
}

Text program_path() { return host::dos_view(own_path); }

Text environment(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    return value ? slashes_as_backslashes(value) : Text();
}

void end_program(std::uint8_t exit_code) {
    if (ends_return) throw host_test::ProgramEnded{exit_code};
    std::fflush(stdout);
    std::exit(exit_code);  // the atexit handler writes the BIOS data area back
}

std::uint8_t bda_read_byte(std::uint16_t offset) {
    if (!bda) load_bda();
    return bda[offset & 0xFF];
}

void bda_write_byte(std::uint16_t offset, std::uint8_t value) {
    if (!bda) load_bda();
    bda[offset & 0xFF] = value;
}

std::uint16_t bda_read_word(std::uint16_t offset) {
    return static_cast<std::uint16_t>(bda_read_byte(offset) | bda_read_byte(static_cast<std::uint16_t>(offset + 1)) << 8);
}

void bda_write_word(std::uint16_t offset, std::uint16_t value) {
    bda_write_byte(offset, static_cast<std::uint8_t>(value));
    bda_write_byte(static_cast<std::uint16_t>(offset + 1), static_cast<std::uint8_t>(value >> 8));
}

// A host process has no interrupts to mask.
InterruptGuard::InterruptGuard() = default;
InterruptGuard::~InterruptGuard() = default;

}  // namespace platform
