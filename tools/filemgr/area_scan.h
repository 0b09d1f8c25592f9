#pragma once
// The files of an area as DOS shows them: 8.3 names in capitals, in name order;
// files DOS could not show are left out, each with the reason.

#include <string>
#include <vector>

#include "tools/filemgr/listing_file.h"

namespace filemgr {

struct AreaFile {
    std::string name;       // as DOS shows it: 8.3, capitals
    std::string dos_path;   // what TAGWRITE is given
    Description before;     // its entry's own lines in FILES.BBS
    Description foreign;    // what TAGWRITE also reads as its description: the lines after its own
    Description now;
    bool imported = false;
    std::string source;     // where the imported description came from
    bool capped = false;          // the import was longer than filemgr keeps
    bool looks_like_placeholder = false;  // TAGWRITE takes its description for the placeholder
    bool edited_meanwhile = false;        // its entry changed in FILES.BBS during the walk
};

struct LeftOut {
    std::string host_name;
    std::string why;
};

// Why the name is no DOS name; empty when it fits 8.3.
std::string not_8_3(const std::string& name);

void scan_area(const std::string& folder, std::vector<AreaFile>& files, std::vector<LeftOut>& left_out);

}  // namespace filemgr
