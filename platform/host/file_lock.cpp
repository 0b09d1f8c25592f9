#include "platform/host/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <list>
#include <thread>
#include <vector>

#include "platform/host/file_basics.h"

namespace host_files {

// flock conflicts between two descriptors of one process too, so a second
// FileLock on the same object joins the first instead of waiting. After a write
// renamed a new file into place, the lock covers both the old and the new file.
struct HeldLock {
    std::vector<FileIdentity> objects;
    std::vector<int> descriptors;
    int users = 0;
};

namespace {

constexpr auto lock_patience = std::chrono::seconds(60);
constexpr auto lock_poll = std::chrono::milliseconds(5);

std::list<HeldLock> held_locks;

HeldLock* held_lock_of(const FileIdentity& object) {
    for (HeldLock& lock : held_locks)
        for (const FileIdentity& id : lock.objects)
            if (id == object) return &lock;
    return nullptr;
}

// What a lock on path is taken on: the file a link names, the folder of a
// missing file (or of anything that is neither a plain file nor a folder).
bool lock_object(const std::string& path, std::string& object, std::string& error) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
        char real[PATH_MAX];
        if (!realpath(path.c_str(), real)) {
            error = path + ": " + reason(errno);
            return false;
        }
        object = real;
        return true;
    }
    object = folder_of(path);
    if (stat(object.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = path + ": its folder cannot be reached";
        return false;
    }
    return true;
}

}  // namespace

bool identity_of(const std::string& path, FileIdentity& id) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    id = {st.st_dev, st.st_ino};
    return true;
}

FileLock::FileLock(const std::string& host_path, Wait wait) {
    auto deadline = std::chrono::steady_clock::now() + lock_patience;
    for (;;) {
        std::string object;
        if (!lock_object(host_path, object, error_)) return;
        FileIdentity id;
        if (std::chrono::steady_clock::now() > deadline) {
            error_ = host_path + ": cannot be locked: it keeps changing";
            return;
        }
        if (!identity_of(object, id)) continue;  // gone between two looks: look again
        if (HeldLock* held = held_lock_of(id)) {
            ++held->users;
            held_ = held;
            return;
        }
        int fd = open(object.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat st;
        if (fd < 0 || fstat(fd, &st) != 0 || FileIdentity{st.st_dev, st.st_ino} != id) {
            if (fd >= 0) close(fd);
            if (fd < 0 && errno != ENOENT) {
                error_ = host_path + ": cannot be locked: " + reason(errno);
                return;
            }
            continue;
        }
        while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR) continue;
            if (errno != EWOULDBLOCK || wait == Wait::not_at_all || std::chrono::steady_clock::now() > deadline) {
                busy_ = errno == EWOULDBLOCK;
                error_ = host_path + (busy_ ? ": another program is writing it" : ": cannot be locked: " + reason(errno));
                close(fd);
                return;
            }
            std::this_thread::sleep_for(lock_poll);
        }
        // The name may lead elsewhere now: a writer before this one renamed a new
        // file into place, or a missing file was created.
        std::string now;
        FileIdentity now_id;
        if (lock_object(host_path, now, error_) && identity_of(now, now_id) && now_id == id) {
            held_locks.push_back(HeldLock{{id}, {fd}, 1});
            held_ = &held_locks.back();
            return;
        }
        close(fd);
        if (!error_.empty()) return;
    }
}

FileLock::~FileLock() {
    if (!held_ || --held_->users > 0) return;
    for (int fd : held_->descriptors) close(fd);
    held_locks.remove_if([this](const HeldLock& lock) { return &lock == held_; });
}

void carry_lock_to_new_file(const FileIdentity& covered, bool replaced, int new_file_fd) {
    HeldLock* held = held_lock_of(covered);
    struct stat st;
    if (!held || fstat(new_file_fd, &st) != 0) {
        close(new_file_fd);
        return;
    }
    if (replaced) std::erase(held->objects, covered);  // its number may be given to another file
    held->objects.push_back({st.st_dev, st.st_ino});
    held->descriptors.push_back(new_file_fd);
}

}  // namespace host_files
