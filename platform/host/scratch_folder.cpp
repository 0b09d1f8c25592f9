#include "platform/host/scratch_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace host_files {
namespace {

// Removes a folder and everything in it without following any link; folders that
// an archive made unwritable are opened up first.
void remove_tree(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return;
    if (!S_ISDIR(st.st_mode)) {
        unlink(path.c_str());
        return;
    }
    chmod(path.c_str(), S_IRWXU);
    std::vector<std::string> names;
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string_view name(entry->d_name);
            if (name != "." && name != "..") names.emplace_back(name);
        }
        closedir(dir);
    }
    for (const std::string& name : names) remove_tree(path + "/" + name);
    rmdir(path.c_str());
}

std::string scratch_base() {
    const char* base = std::getenv("TMPDIR");
    return base && *base ? base : "/tmp";
}

// The folder at path, opened without following a link and locked; -1 when it is
// no folder of this user's or another process holds it.
int lock_folder(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_uid != geteuid() || flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Whether fd is still the folder that path names: a sweeping adapter may have
// removed a new folder between its making and its locking.
bool still_at(int fd, const std::string& path) {
    struct stat held, named;
    return fstat(fd, &held) == 0 && lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

}  // namespace

void remove_abandoned_scratch_folders(std::string_view kind) {
    std::string base = scratch_base();
    std::vector<std::string> names;
    if (DIR* dir = opendir(base.c_str())) {
        while (dirent* entry = readdir(dir))
            if (std::string_view(entry->d_name).substr(0, kind.size()) == kind)
                names.emplace_back(entry->d_name);
        closedir(dir);
    }
    for (const std::string& name : names) {
        std::string path = base + "/" + name;
        int fd = lock_folder(path);
        if (fd < 0) continue;
        if (still_at(fd, path)) remove_tree(path);
        close(fd);
    }
}

ScratchFolder::ScratchFolder(std::string_view kind) {
    std::string base = scratch_base();
    for (int attempt = 0; attempt < 3 && path_.empty(); ++attempt) {
        std::string pattern = base + "/" + std::string(kind) + "XXXXXX";
        if (!mkdtemp(pattern.data())) return;
        lock_fd_ = lock_folder(pattern);
        if (lock_fd_ >= 0 && still_at(lock_fd_, pattern)) {
            path_ = pattern;
        } else if (lock_fd_ >= 0) {
            close(lock_fd_);
            lock_fd_ = -1;
        }
    }
}

ScratchFolder::~ScratchFolder() {
    if (!path_.empty()) remove_tree(path_);
    if (lock_fd_ >= 0) close(lock_fd_);
}

}  // namespace host_files
