#pragma once
// What TAGWRITE touched during one run (files opened in the area, description
// files an archiver left in RA's folder), watched through inotify, and the source
// of an imported description told from it.

#include <set>
#include <string>

namespace filemgr {

struct Witness {
    int fd = -1;
    std::set<std::string> opened;  // names in capitals
    bool description_file_left = false;

    void start(const std::string& area, const std::string& ra);
    bool working() const { return fd >= 0; }
    void clear();
    void drain();
};

// "archive", "companion", "picture", "sound", "module" or "listing".
std::string source_of(const std::string& name, const Witness& witness);

}  // namespace filemgr
