// Files and folders on the host, reached through the DOS view of paths.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "platform/host/host_paths.h"
#include "platform/platform.h"

namespace platform {
namespace {

File as_file(int fd) {
    if (fd < 0) return no_file;
    if (fd > 0x7FFF) {  // does not fit the handle type
        close(fd);
        return no_file;
    }
    return static_cast<File>(fd);
}

bool write_all(int fd, const void* bytes, std::size_t count) {
    const char* p = static_cast<const char*>(bytes);
    while (count > 0) {
        ssize_t n = write(fd, p, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

File open_read(const Text& path) {
    std::string name = host::host_path(path);
    if (name.empty()) return no_file;
    int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))) {
        close(fd);
        return no_file;
    }
    return as_file(fd);
}

File create_file(const Text& path) {
    std::string name = host::host_path(path);
    if (name.empty()) return no_file;
    return as_file(open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
}

std::int32_t file_read(File file, void* bytes, std::uint16_t count) {
    std::size_t total = 0;
    char* p = static_cast<char*>(bytes);
    while (total < count) {
        ssize_t n = read(file, p + total, count - total);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return total > 0 ? static_cast<std::int32_t>(total) : -1;
        if (n == 0) break;
        total += static_cast<std::size_t>(n);
    }
    return static_cast<std::int32_t>(total);
}

bool file_write(File file, const void* bytes, std::uint16_t count) { return write_all(file, bytes, count); }

bool file_seek(File file, std::uint32_t position) {
    return lseek(file, static_cast<off_t>(position), SEEK_SET) == static_cast<off_t>(position);
}

std::int32_t file_size(File file) {
    struct stat st;
    if (fstat(file, &st) != 0 || st.st_size > INT32_MAX) return -1;
    return static_cast<std::int32_t>(st.st_size);
}

void file_close(File file) {
    if (file != no_file) close(file);
}

bool file_attributes(const Text& path, std::uint8_t& attributes) {
    std::string name = host::host_path(path);
    struct stat st;
    if (name.empty() || stat(name.c_str(), &st) != 0) return false;
    attributes = 0;
    if (S_ISDIR(st.st_mode)) attributes |= 0x10;
    if (access(name.c_str(), W_OK) != 0) attributes |= 0x01;
    return true;
}

bool is_regular_file(const Text& path) {
    std::string name = host::host_path(path);
    struct stat st;
    return !name.empty() && lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool delete_file(const Text& path) {
    std::string name = host::host_path(path);
    return !name.empty() && unlink(name.c_str()) == 0;
}

// Linux will not open a running program for writing, and a crash must never leave
// half a file: the new content is written to a copy beside it, which then takes the
// old one's place in one rename, keeping its mode bits.
bool rewrite_file_bytes(const Text& path, std::uint32_t position, const void* bytes, std::uint16_t count) {
    std::string name = host::host_path(path);
    if (name.empty()) return false;
    int in = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st;
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<off_t>(position) > st.st_size) {
        close(in);
        return false;
    }
    std::string temporary = name + ".tw-new";
    int out = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 07777);
    if (out < 0) {
        close(in);
        return false;
    }
    bool ok = true;
    char buffer[65536];
    off_t left = position;
    while (ok && left > 0) {
        ssize_t n = read(in, buffer, static_cast<std::size_t>(left < static_cast<off_t>(sizeof buffer) ? left : sizeof buffer));
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0 && write_all(out, buffer, static_cast<std::size_t>(n));
        left -= n > 0 ? n : 0;
    }
    ok = ok && write_all(out, bytes, count);
    off_t after = static_cast<off_t>(position) + count;
    if (ok && after < st.st_size && lseek(in, after, SEEK_SET) == after) {
        for (;;) {
            ssize_t n = read(in, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ok = n == 0;
                break;
            }
            if (!(ok = write_all(out, buffer, static_cast<std::size_t>(n)))) break;
        }
    }
    close(in);
    ok = fchmod(out, st.st_mode & 07777) == 0 && fsync(out) == 0 && ok;
    ok = close(out) == 0 && ok;
    if (ok) ok = rename(temporary.c_str(), name.c_str()) == 0;
    if (!ok) unlink(temporary.c_str());
    return ok;
}

Text current_directory() {
    char buffer[PATH_MAX];
    if (!getcwd(buffer, sizeof buffer)) return Text("\\");
    return host::dos_view(buffer);
}

bool change_directory(const Text& path) {
    std::string name = host::host_path(path);
    return !name.empty() && chdir(name.c_str()) == 0;
}

}  // namespace platform
