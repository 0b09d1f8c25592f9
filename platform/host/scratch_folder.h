#pragma once
// A private temporary folder (an adapter's for its archiver, a walk's for its RA
// folders), removed with everything in it when it goes. Its owner holds a lock
// on it while it lives; a folder whose owner was killed before it could remove it
// (SIGKILL) is unlocked, and the next program of the same user that makes
// folders of that kind removes it.

#include <string>
#include <string_view>

namespace host_files {

class ScratchFolder {
public:
    // Under TMPDIR, or /tmp, named kind and six random letters.
    explicit ScratchFolder(std::string_view kind);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    bool ok() const { return !path_.empty(); }
    std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    int lock_fd_ = -1;  // the folder itself, locked (flock) while it lives
};

// Removes the scratch folders of the kind (under TMPDIR, or /tmp) that this
// user's programs left and that no living one holds.
void remove_abandoned_scratch_folders(std::string_view kind);

}  // namespace host_files
