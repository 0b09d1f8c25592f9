#pragma once
// The lock that lets writers of one file take turns, across programs (flock) and
// within one process (a registry of the locks it holds).

#include <sys/types.h>

#include <string>

namespace host_files {

// A file as the system knows it, whatever names lead to it.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
// The identity of what path leads to (a link followed); false when nothing does.
bool identity_of(const std::string& path, FileIdentity& id);

// One lock this process holds, shared by every FileLock on the same object.
struct HeldLock;

// An advisory lock (flock) held while it lives, for a read-modify-write of a file:
// take it, read, change, replace_file, let it go. It locks the file a link names
// (a missing file: its folder; a folder: the folder itself), checks after waiting
// that the name still leads to what it locked (a writer before it may have renamed
// a new file into place) and tries again when not. A lock this process already
// holds on the same object is shared, never waited for. Lock descriptors are not
// inherited by child programs.
class FileLock {
public:
    enum class Wait { up_to_a_minute, not_at_all };
    explicit FileLock(const std::string& host_path, Wait wait = Wait::up_to_a_minute);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const { return held_ != nullptr; }
    // Why it is not held: another program holds it, or the path cannot be reached.
    const std::string& error() const { return error_; }
    bool busy() const { return busy_; }

private:
    HeldLock* held_ = nullptr;
    std::string error_;
    bool busy_ = false;
};

// A new file was renamed over covered: the file it replaces (replaced true) or,
// for a file that did not exist, its folder. A lock this process holds on covered
// for longer than that write now covers the new file as well, through
// new_file_fd (which already holds the new file's flock, and is kept while the
// lock lives); without one, new_file_fd is closed.
void carry_lock_to_new_file(const FileIdentity& covered, bool replaced, int new_file_fd);

}  // namespace host_files
