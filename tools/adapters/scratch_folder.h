#pragma once
// A private temporary folder where the archivers may do as they like, removed
// with everything in it when it goes.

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
};

}  // namespace adapters
