#include "tools/filemgr/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/host/host_paths.h"

namespace filemgr {

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

bool has_drive(const std::string& path) {
    return path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

std::string host_folder(const std::string& given) {
    std::string mapped = host::host_path(given);
    if (mapped.empty()) return "";
    char* real = realpath(mapped.c_str(), nullptr);
    if (!real) return "";
    std::string result = real;
    std::free(real);
    struct stat st;
    return stat(result.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? result : "";
}

std::string dos_folder(const std::string& given, const std::string& host_folder_path) {
    std::string shown = has_drive(given) ? given : std::string(host::dos_view(host_folder_path).view());
    for (char& c : shown)
        if (c == '/') c = '\\';
    if (shown.empty() || shown.back() != '\\') shown += '\\';
    return shown;
}

std::vector<std::string> entries_like(const std::string& folder, const std::string& name) {
    std::vector<std::string> found;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (upper(entry->d_name) == upper(name)) found.emplace_back(entry->d_name);
        closedir(dir);
    }
    return found;
}

namespace {

std::string kind_of_file(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO (named pipe)";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a plain file";
}

}  // namespace

FileState read_plain_file(const std::string& path, std::string& bytes, std::string& why) {
    bytes.clear();
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        struct stat st;
        if (errno == ENOENT && lstat(path.c_str(), &st) != 0) return FileState::missing;
        why = errno == ENOENT ? std::string("a link to nothing") : std::strerror(errno);
        return errno == ENOENT ? FileState::not_plain : FileState::unreadable;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = kind_of_file(st.st_mode);
        close(fd);
        return FileState::not_plain;
    }
    char chunk[65536];
    for (;;) {
        ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got < 0) {
            why = std::strerror(errno);
            close(fd);
            return FileState::unreadable;
        }
        if (got == 0) break;
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    close(fd);
    return FileState::plain;
}

}  // namespace filemgr
