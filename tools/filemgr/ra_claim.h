#pragma once
// A walk holds RA's folder for itself: the description buffer and the import
// marker there serve one walk only, so a second walk on the same folder would mix
// descriptions of two areas. The claim is a lock on a file in RA's folder.

#include <string>

namespace filemgr {

class RaClaim {
public:
    // Tries once, never waits; busy() tells that another walk holds the folder.
    explicit RaClaim(const std::string& ra_folder);
    ~RaClaim();
    RaClaim(const RaClaim&) = delete;
    RaClaim& operator=(const RaClaim&) = delete;

    bool held() const { return fd_ >= 0; }
    bool busy() const { return busy_; }
    const std::string& error() const { return error_; }

private:
    std::string path_;
    int fd_ = -1;
    bool busy_ = false;
    std::string error_;
};

}  // namespace filemgr
