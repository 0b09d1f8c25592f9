// The archiver adapter's own ZIP reader on a hostile archive: whatever the
// central directory, the local headers and the deflated data claim, it ends, and
// it gives bytes only for a member it took whole, never more than the limit.
// The archive lies in a memory file, read through the same descriptor calls.
//
// With TAGWRIGHT_FUZZ_UNZIP=1 every answer the reader settles itself is also
// held against unzip, run as the adapter would run it had the reader left the
// member to it (-qq -o -C -j, the name in small letters, into a fresh folder):
// a member taken must be what unzip unpacks, byte for byte, with exit status 0;
// a member absent must be one unzip unpacks nothing of; a damaged one must be
// one that unzip does not unpack cleanly. One unzip run per settled answer.

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/fuzz/fuzz_support.h"
#include "tools/adapters/zip_reader.h"

namespace {

constexpr std::uint64_t limit = 1u << 20;

// How many answers of each kind were held against unzip, shown at the end.
unsigned long held[3];  // taken, absent, damaged

// A private folder holding the archive as a file and unzip's output folder.
struct UnzipBench {
    std::string folder, archive, out;
    bool ready = false;
};

// Empties the output folder; returns the bytes of the files that were in it.
std::string take_output(const std::string& out, int& files) {
    std::string bytes;
    files = 0;
    DIR* dir = opendir(out.c_str());
    if (!dir) return bytes;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        std::string path = out + "/" + name;
        if (FILE* file = std::fopen(path.c_str(), "rb")) {
            char buffer[65536];
            for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, got);
            std::fclose(file);
        }
        if (unlink(path.c_str()) != 0) rmdir(path.c_str());
        ++files;
    }
    closedir(dir);
    return bytes;
}

UnzipBench make_bench() {
    UnzipBench bench;
    const char* wanted = std::getenv("TAGWRIGHT_FUZZ_UNZIP");
    if (!wanted || std::string(wanted) != "1") return bench;
    if (access("/usr/bin/unzip", X_OK) != 0) {
        std::fprintf(stderr, "TAGWRIGHT_FUZZ_UNZIP: /usr/bin/unzip is missing; the reader is fuzzed alone\n");
        return bench;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tagwright-fuzz-unzip-XXXXXX";
    if (!mkdtemp(pattern.data())) return bench;
    bench.folder = pattern;
    bench.archive = pattern + "/archive.zip";
    bench.out = pattern + "/out";
    bench.ready = mkdir(bench.out.c_str(), 0700) == 0;
    return bench;
}

const UnzipBench& the_bench() {
    static const UnzipBench bench = make_bench();
    return bench;
}

void remove_bench() {
    const UnzipBench& bench = the_bench();
    if (bench.folder.empty()) return;
    std::fprintf(stderr, "TAGWRIGHT_FUZZ_UNZIP: held against unzip: %lu taken, %lu absent, %lu damaged\n", held[0],
                 held[1], held[2]);
    int files = 0;
    take_output(bench.out, files);
    rmdir(bench.out.c_str());
    unlink(bench.archive.c_str());
    rmdir(bench.folder.c_str());
}

struct UnzipResult {
    int status = -1;  // the exit status; -1 when killed by a signal
    int files = 0;
    std::string bytes;
};

UnzipResult run_unzip(const UnzipBench& bench, const std::string& member) {
    UnzipResult result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string archive = bench.archive, out = bench.out, name = member;
    char* argv[] = {const_cast<char*>("unzip"), const_cast<char*>("-qq"), const_cast<char*>("-o"),
                    const_cast<char*>("-C"), const_cast<char*>("-j"), archive.data(), name.data(),
                    const_cast<char*>("-d"), out.data(), nullptr};
    char* envp[] = {const_cast<char*>("PATH=/usr/bin:/bin"), const_cast<char*>("LC_ALL=C"), nullptr};
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, "/usr/bin/unzip", &actions, nullptr, argv, envp);
    posix_spawn_file_actions_destroy(&actions);
    FUZZ_CHECK(spawned == 0);
    int wait_status = 0;
    while (waitpid(pid, &wait_status, 0) < 0) {}
    result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    result.bytes = take_output(bench.out, result.files);
    return result;
}

void compare_with_unzip(const UnzipBench& bench, const std::uint8_t* data, std::size_t size, const char* name,
                        adapters::ZipMember member, const std::string& bytes) {
    if (member == adapters::ZipMember::for_unzip) return;
    if (FILE* file = std::fopen(bench.archive.c_str(), "wb")) {
        bool written = std::fwrite(data, 1, size, file) == size;
        FUZZ_CHECK(std::fclose(file) == 0 && written);
    }
    std::string small = name;
    for (char& c : small) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    UnzipResult unzip = run_unzip(bench, small);
    bool unpacked = unzip.status == 0 && unzip.files == 1;
    switch (member) {
    case adapters::ZipMember::taken:
        ++held[0];
        if (!unpacked || unzip.bytes != bytes)
            std::fprintf(stderr, "%s: unzip exit %d, %d files, \"%s\"; reader \"%s\"\n", name, unzip.status,
                         unzip.files, fuzz::shown(unzip.bytes).c_str(), fuzz::shown(bytes).c_str());
        FUZZ_CHECK(unpacked && unzip.bytes == bytes);
        break;
    case adapters::ZipMember::absent:
        ++held[1];
        if (unzip.files != 0) std::fprintf(stderr, "%s: reader absent, unzip exit %d, %d files\n", name, unzip.status, unzip.files);
        FUZZ_CHECK(unzip.files == 0);
        break;
    case adapters::ZipMember::damaged:
        ++held[2];
        // Past the limit the adapter's unzip would be stopped as well.
        if (unzip.bytes.size() > limit) break;
        if (unpacked) std::fprintf(stderr, "%s: reader damaged, unzip unpacked \"%s\"\n", name, fuzz::shown(unzip.bytes).c_str());
        FUZZ_CHECK(!unpacked);
        break;
    case adapters::ZipMember::for_unzip: break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const int fd = memfd_create("archive", MFD_CLOEXEC);
    static const UnzipBench& bench = the_bench();
    static const int removed_at_exit = std::atexit(remove_bench);
    (void)removed_at_exit;
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
    for (const char* name : {"FILE_ID.DIZ", "DESC.SDI"}) {
        std::string bytes = "left over";
        adapters::ZipMember member = adapters::read_zip_member(fd, name, limit, bytes);
        FUZZ_CHECK(member == adapters::ZipMember::taken ? bytes.size() <= limit : bytes.empty());
        if (bench.ready) compare_with_unzip(bench, data, size, name, member, bytes);
    }
    return 0;
}
