// An implementation of the platform seam with every file in memory: the fuzz
// targets feed outside bytes to the portable code without touching the disk or
// starting a process. The console, BIOS data area and screen are inert.

#include "tests/fuzz/memory_platform.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "platform/platform.h"

namespace {

// Holds the file's key, not its bytes, so each call looks the contents up again. Two handles on
// one file see each other's writes at once, while each keeps its own position.
struct OpenFile {
    std::string key;
    platform::FileOffset position = 0;
    bool writable = false;
    int descriptor = -1;  // a memory file holding the bytes, once a host library asks for one
};

// The keys are in key_of's form, so a path goes through key_of before any lookup here.
std::map<std::string, std::string> files;
std::map<platform::File, OpenFile> handles;
memory_platform::ReadRecord record;
// 0 means no limit; any other value is the most bytes one file_read hands over.
std::uint16_t read_chunk = 0;
std::string program = "C:\\TW\\TAGWRITE.EXE";
bool run_result = false;
std::uint32_t started = 0;
std::map<std::string, std::string> left_on_run;
std::uint8_t bda[256];
std::uint8_t screen[platform::screen_bytes];

// DOS compares names without regard to case and takes / for \.
std::string key_of(std::string_view path) {
    std::string key(path);
    for (char& c : key) {
        // Only ASCII letters are folded; bytes from 0x80 up stay as they are. For example,
        // c:/ra/desc.sdi becomes C:\RA\DESC.SDI.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c == '/') c = '\\';
    }
    return key;
}

platform::File new_handle(std::string key, bool writable) {
    // The lowest free number from 5 to 999 is taken, so a closed handle's number comes back into
    // use. When all are taken the caller gets no_file and the record does not change.
    for (platform::File h = 5; h < 1000; ++h) {
        if (handles.count(h)) continue;
        handles[h] = OpenFile{std::move(key), 0, writable};
        ++record.opened;
        ++record.still_open;
        return h;
    }
    return platform::no_file;
}

// The pointer stays valid until that handle is erased, since a std::map does not move its entries
// when others come or go.
OpenFile* handle(platform::File file) {
    auto found = handles.find(file);
    return found == handles.end() ? nullptr : &found->second;
}

}  // namespace

namespace memory_platform {

void reset() {
    files.clear();
    // The descriptors must be closed before the map is cleared, because their numbers are kept
    // nowhere else and each fuzz run would leak some.
    for (auto& [file, open] : handles)
        if (open.descriptor >= 0) close(open.descriptor);
    handles.clear();
    record = ReadRecord();
    read_chunk = 0;
    program = "C:\\TW\\TAGWRITE.EXE";
    run_result = false;
    started = 0;
    left_on_run.clear();
    std::memset(bda, 0, sizeof bda);
}

void put_file(std::string_view path, const std::uint8_t* bytes, std::size_t size) {
    files[key_of(path)] = std::string(reinterpret_cast<const char*>(bytes), size);
}
void put_file(std::string_view path, std::string_view bytes) { files[key_of(path)] = std::string(bytes); }

// When the file does not exist, bytes keeps whatever the caller had in it.
bool file_bytes(std::string_view path, std::string& bytes) {
    auto found = files.find(key_of(path));
    if (found == files.end()) return false;
    bytes = found->second;
    return true;
}

void set_read_chunk(std::uint16_t bytes) { read_chunk = bytes; }
// This refers to the live record, so its values move on with later opens, reads and closes.
const ReadRecord& reads() { return record; }
void set_program_path(std::string_view path) { program = std::string(path); }
void set_run_program_result(bool result) { run_result = result; }
std::uint32_t programs_started() { return started; }
// The file does not exist until run_program succeeds. A second call for the same path replaces the
// bytes of the first.
void leave_on_run(std::string_view path, std::string_view bytes) { left_on_run[key_of(path)] = std::string(bytes); }

}  // namespace memory_platform

namespace platform {

void init(int, char**) {}
Text argument(int) { return Text(); }
Text program_path() { return Text(std::string_view(program)); }
Text environment(std::string_view) { return Text(); }
[[noreturn]] void end_program(std::uint8_t) { std::abort(); }  // no target may end the program

File open_read(const Text& path) {
    std::string key = key_of(path.view());
    if (!files.count(key)) return no_file;
    return new_handle(key, false);
}

File create_file(const Text& path) {
    std::string key = key_of(path.view());
    if (key.empty()) return no_file;
    // Creates the entry or empties an existing one, as a DOS create does.
    files[key].clear();
    return new_handle(key, true);
}

// Returns -1 for an unknown handle and 0 at the end of the file. With a read chunk of 100, a file
// of 250 bytes read 512 at a time gives 100, 100, 50 and then 0, so callers meet short reads
// before the end.
std::int32_t file_read(File file, void* bytes, std::uint16_t count) {
    OpenFile* open = handle(file);
    if (!open) return -1;
    const std::string& data = files[open->key];
    // Both figures record what the caller asked for, before the chunk or the file's end cuts it
    // down, so furthest_asked may lie past the end.
    record.largest_request = std::max<std::uint32_t>(record.largest_request, count);
    record.furthest_asked = std::max<std::uint64_t>(record.furthest_asked, open->position + count);
    std::uint64_t wanted = read_chunk && count > read_chunk ? read_chunk : count;
    // A seek may have gone past the end; without the comparison the unsigned subtraction would
    // wrap to a huge count.
    std::uint64_t left = open->position < data.size() ? data.size() - open->position : 0;
    std::uint32_t n = static_cast<std::uint32_t>(std::min(wanted, left));
    if (n) std::memcpy(bytes, data.data() + open->position, n);
    open->position += n;
    record.bytes_given += n;
    if (n) record.furthest_given = std::max(record.furthest_given, open->position);
    return static_cast<std::int32_t>(n);
}

bool file_write(File file, const void* bytes, std::uint16_t count) {
    OpenFile* open = handle(file);
    if (!open || !open->writable) return false;
    std::string& data = files[open->key];
    // A write after a seek past the end fills the gap with zeros. It also keeps the position
    // within the string, which replace requires.
    if (data.size() < open->position) data.resize(open->position, '\0');
    // Overwrites what is there and appends the remainder: at position 8 of a 10-byte file, 4 bytes
    // replace the last 2 and the size becomes 12.
    data.replace(open->position, std::min<std::size_t>(count, data.size() - open->position),
                 static_cast<const char*>(bytes), count);
    open->position += count;
    return true;
}

bool file_seek(File file, FileOffset position) {
    OpenFile* open = handle(file);
    if (!open) return false;
    open->position = position;
    return true;
}

FileOffset file_size(File file) {
    OpenFile* open = handle(file);
    return open ? files[open->key].size() : 0;
}

// What a host library reads itself lies in a memory file of the kernel's; its
// reads are not recorded.
int host_descriptor(File file) {
    OpenFile* open = handle(file);
    if (!open) return -1;
    // The copy is made once per handle and shows the bytes as they were at the first call. The
    // handle owns the descriptor, which file_close or reset closes.
    if (open->descriptor < 0) {
        const std::string& bytes = files[open->key];
        open->descriptor = memfd_create("file", MFD_CLOEXEC);
        // pwrite leaves the descriptor's offset at 0, so a reader starts at the beginning. After a
        // short write the descriptor is dropped, and the next call tries again.
        if (open->descriptor >= 0 && pwrite(open->descriptor, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
            close(open->descriptor);
            open->descriptor = -1;
        }
    }
    return open->descriptor;
}

bool file_close(File file) {
    OpenFile* open = handle(file);
    // This comes before the erase, which would leave the pointer dangling.
    if (open && open->descriptor >= 0) close(open->descriptor);
    // Closing an unknown or already closed handle returns false without lowering still_open, so
    // that count matches the handles in the map.
    if (!handles.erase(file)) return false;
    --record.still_open;
    return true;
}

// Memory never fills up; a failed create names no file.
std::string_view file_error_reason() { return "it cannot be created"; }

bool file_attributes(const Text& path, std::uint8_t& attributes) {
    if (!files.count(key_of(path.view()))) return false;
    attributes = 0x20;
    return true;
}

bool is_regular_file(const Text& path) { return files.count(key_of(path.view())) != 0; }
bool name_exists_exactly(const Text& path) { return files.count(key_of(path.view())) != 0; }
bool delete_file(const Text& path) { return files.erase(key_of(path.view())) != 0; }

bool rewrite_file_bytes(const Text& path, std::uint32_t position, const void* bytes, std::uint16_t count) {
    auto found = files.find(key_of(path.view()));
    // Unlike file_write, this refuses to start past the end; starting exactly at the end appends.
    if (found == files.end() || position > found->second.size()) return false;
    std::string& data = found->second;
    if (data.size() < position + count) data.resize(position + count, '\0');
    std::memcpy(data.data() + position, bytes, count);
    return true;
}

// Paths are not resolved against this directory: a bare name and the same name under C:\RA are
// different keys.
Text current_directory() { return Text("C:\\RA"); }
bool change_directory(const Text&) { return true; }

bool run_program(const Text&, const Text&) {
    // Counts attempts, including those that are set to fail.
    ++started;
    if (!run_result) return false;
    // The list is kept, so each further successful run puts the same files back, replacing any of
    // that name.
    for (const auto& [key, bytes] : left_on_run) files[key] = bytes;
    return true;
}

// Offsets wrap at 256, so a word at 0xFF takes its high byte from offset 0.
std::uint8_t bda_read_byte(std::uint16_t offset) { return bda[offset & 0xFF]; }
void bda_write_byte(std::uint16_t offset, std::uint8_t value) { bda[offset & 0xFF] = value; }
std::uint16_t bda_read_word(std::uint16_t offset) {
    return static_cast<std::uint16_t>(bda_read_byte(offset) | bda_read_byte(static_cast<std::uint16_t>(offset + 1)) << 8);
}
void bda_write_word(std::uint16_t offset, std::uint16_t value) {
    bda_write_byte(offset, static_cast<std::uint8_t>(value));
    bda_write_byte(static_cast<std::uint16_t>(offset + 1), static_cast<std::uint8_t>(value >> 8));
}
InterruptGuard::InterruptGuard() {}
InterruptGuard::~InterruptGuard() {}

std::uint16_t read_key() { std::abort(); }  // no target waits for a key
void set_cursor_type(std::uint16_t) {}

std::uint8_t screen_peek(std::uint16_t, std::uint16_t offset) { return offset < screen_bytes ? screen[offset] : 0; }
void screen_save(std::uint16_t, std::uint8_t* bytes) { std::memcpy(bytes, screen, screen_bytes); }
void screen_restore(std::uint16_t, const std::uint8_t* bytes) { std::memcpy(screen, bytes, screen_bytes); }

// No walk asks which run read a listing.
void note_listing_used() {}

void console_clear() {}
void console_clear_window(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t) {}
void console_goto(std::uint8_t, std::uint8_t) {}
std::uint8_t console_x() { return 1; }
std::uint8_t console_y() { return 1; }
void console_set_attribute(std::uint8_t) {}
std::uint8_t console_attribute() { return 7; }
std::uint8_t console_start_attribute() { return 7; }
void console_write(std::string_view) {}
Text console_read_line() { return Text(); }
void delay_ms(std::uint16_t) {}

}  // namespace platform
