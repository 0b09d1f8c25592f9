#pragma once
// A private temporary folder where the archivers may do as they like, removed
// with everything in it when it goes. Its owner holds a lock on it while it
// lives; a folder whose owner was killed before it could remove it (SIGKILL at
// a time limit) is unlocked, and the next adapter of the same user removes it.

#include <string>
#include <string_view>

namespace adapters {

class ScratchFolder {
public:
    ScratchFolder();  // under TMPDIR, or /tmp
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    bool ok() const { return !path_.empty(); }
    std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

private:
    std::string path_;
    int lock_fd_ = -1;  // the folder itself, locked (flock) while it lives
};

// Removes the scratch folders (under TMPDIR, or /tmp) that this user's adapters
// left and that no living adapter holds. Every adapter run does, whether it
// needs a folder of its own or not.
void remove_abandoned_scratch_folders();

}  // namespace adapters
