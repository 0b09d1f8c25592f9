#pragma once
// One walk over an area: TAGWRITE started for the file under the cursor, its keys
// obeyed, until Down is pressed on the last file or something stops the walk.

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "tools/filemgr/area_scan.h"
#include "tools/filemgr/options.h"
#include "tools/filemgr/witness.h"

namespace filemgr {

// At most this much of one file's description is kept; the rest is dropped.
constexpr std::size_t description_line_limit = 1000;
constexpr std::size_t description_byte_limit = 64 * 1024;

struct Walk {
    Options options;
    std::string area;             // host folder
    std::string area_for_tagwrite;  // DOS folder, ending in a backslash
    std::string ra;               // host folder
    std::string ra_for_tagwrite;
    std::string tagwrite;         // host path
    std::string bda;
    std::string listing_path;     // FILES.BBS as it is spelled, or where it will be
    std::vector<AreaFile> files;
    std::vector<LeftOut> left_out;
    std::set<std::string> names_on_disk;
    std::vector<std::string> child_environment;
    Witness witness;
    std::string stopped;          // why the walk stopped early; empty when it ended well
    bool interrupted = false;
    std::size_t done = 0;

    std::string buffer_path() const;
    std::string marker_path() const;
};

struct Limits {
    std::size_t lines = description_line_limit;
    std::size_t bytes = description_byte_limit;
};

// Reads a description buffer as TAGWRITE's reader splits it, each line cut at 255
// characters, keeping at most the limits; capped tells whether it dropped any.
// The limits are for what is imported: an entry given back unchanged stays whole.
bool read_description(const std::string& path, std::vector<std::string>& lines, bool& capped, std::string& why,
                      Limits limits = {});

void walk_area(Walk& walk);

}  // namespace filemgr
