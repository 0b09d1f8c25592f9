#pragma once
// What the host's file writer and file lock share: the parts of a path, and why
// a file operation failed, in words.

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

}  // namespace host_files
