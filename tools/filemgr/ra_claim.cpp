#include "tools/filemgr/ra_claim.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace filemgr {

namespace {
constexpr char claim_name[] = "FILEMGR.LCK";
constexpr int attempts = 20;
}  // namespace

RaClaim::RaClaim(const std::string& ra_folder) : path_(ra_folder + "/" + claim_name) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
        int fd = open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            error_ = std::strerror(errno);
            return;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            busy_ = errno == EWOULDBLOCK;
            error_ = std::strerror(errno);
            close(fd);
            return;
        }
        // A walk that ended meanwhile removes the file it locked: the lock counts
        // only on the file the name still leads to.
        struct stat locked {}, named {};
        if (fstat(fd, &locked) == 0 && stat(path_.c_str(), &named) == 0 && locked.st_dev == named.st_dev &&
            locked.st_ino == named.st_ino) {
            fd_ = fd;
            return;
        }
        close(fd);
    }
    error_ = "it keeps changing";
}

RaClaim::~RaClaim() {
    if (fd_ < 0) return;
    unlink(path_.c_str());
    close(fd_);
}

}  // namespace filemgr
