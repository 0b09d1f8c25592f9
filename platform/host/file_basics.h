#pragma once
// What the host's file readers, writer and file lock share: the parts of a path,
// reading a file whole, and why a file operation failed, in words.

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace host_files {

inline std::string folder_of(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

inline std::string name_of(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

inline std::string reason(int error_number) {
    if (error_number == EFBIG) return "the file size limit (ulimit -f) is too small for it";
    return std::strerror(error_number);
}

// Writes all of bytes to fd; 0, or the errno of the write that failed (ENOSPC
// for one that wrote nothing).
inline int write_to_end(int fd, const char* bytes, std::size_t count) {
    while (count > 0) {
        ssize_t n = write(fd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : ENOSPC;
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
    return 0;
}

// Appends what fd holds from where it stands to its end; 0, or the errno of the
// read that failed.
inline int read_to_end(int fd, std::string& bytes) {
    char block[65536];
    for (;;) {
        ssize_t got = read(fd, block, sizeof block);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got < 0) return errno;
        if (got == 0) return 0;
        bytes.append(block, static_cast<std::size_t>(got));
    }
}

}  // namespace host_files
