#pragma once
// What TAGWRITE touched during one run (files opened in the area, description
// files an archiver left in RA's folder), watched through inotify, and the source
// of an imported description told from it.

#include <set>
#include <string>
#include <vector>

namespace filemgr {

struct Witness {
    int fd = -1;
    std::set<std::string> opened;  // names in capitals
    bool description_file_left = false;
    // TAGWRITE's own word that it took the description from a listing: with
    // several runs at once, any of them may have opened FILES.BBS.
    bool listing_used = false;

    void start(const std::string& area, const std::string& ra);
    bool working() const { return fd >= 0; }
    void clear();
    void drain();
};

// The source of an imported description, as TAGWRITE chose it: the kind of the
// file's row in the kinds table ("archive", "picture", "sound", "module", "text
// art"), "companion" or "listing".
std::string source_of(const std::string& name, const Witness& witness);
// Every source source_of can give, each kind followed by what stands in for it.
std::vector<std::string> every_source();

}  // namespace filemgr
