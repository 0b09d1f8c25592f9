#pragma once
// The files of an area as the walk takes them, in name order, each under the
// name its FILES.BBS entry is written with; files that cannot be walked are left
// out, each with the reason.

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "tools/filemgr/listing_file.h"

namespace filemgr {

struct AreaFile {
    std::string name;       // as shown, given to TAGWRITE and written in FILES.BBS
    std::string dos_path;   // what TAGWRITE is given
    Description before;     // its entry's own lines in FILES.BBS
    Description foreign;    // what TAGWRITE also reads as its description: the lines after its own
    Description now;
    bool imported = false;
    std::string source;     // where the imported description came from
    bool capped = false;          // the import was longer than filemgr keeps
    bool looks_like_placeholder = false;  // TAGWRITE takes its description for the placeholder
    bool edited_meanwhile = false;        // its entry changed in FILES.BBS during the walk
    bool write_failed = false;            // TAGWRITE could not write its description
    bool walked = false;                  // TAGWRITE ran for it to the end
    std::string screen;                   // TAGWRITE's screen, when it is to be shown
    std::string listed_as;  // the name its entry is spelled with, when that differs in letter case
    bool respelled = false;  // its entry now spells the name as the file does
    bool entry_cut = false;  // its entry holds a line longer than TAGWRITE reads (255 characters)
    std::string in_front;    // text TAGWRITE put in front of such an entry, for filemgr to put there whole
    bool kept_whole = false;  // such an entry was kept as it stands: what TAGWRITE changed could not be told
};

struct LeftOut {
    std::string host_name;
    std::string why;
};

// Which names a walk takes.
enum class Naming {
    every_name,  // every name TAGWRITE can be given whole, under its own spelling
    dos_names,   // 8.3 names only, in capitals, as a DOS BBS behind an emulator sees them
};

// Why the name is no DOS name; empty when it fits 8.3.
std::string not_8_3(const std::string& name);
// Why a walk over every name cannot take this name; empty when it can.
std::string not_walkable(const std::string& name);

struct AreaScan {
    std::vector<AreaFile> files;
    std::vector<LeftOut> left_out;
    std::set<std::string> names_on_disk;  // every plain file's name, walked or not
};

// room: how long a name may be for TAGWRITE's argument (the area's path and the
// name) to stay whole.
AreaScan scan_area(const std::string& folder, Naming naming, std::size_t room);

}  // namespace filemgr
