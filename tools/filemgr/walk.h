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

// Where one job runs TAGWRITE: an RA folder and a BIOS data area of its own, and
// the files through which TAGWRITE's screen and its report come back.
struct Job {
    std::string ra;               // host folder
    std::string ra_for_tagwrite;
    std::string bda;
    std::string screen;           // TAGWRITE's screen lines of the run at work
    std::string report;           // what TAGWRITE tells of the run at work
    std::vector<std::string> environment;
    Witness witness;

    std::string buffer_path() const;
    std::string marker_path() const;
};

struct Walk {
    Options options;
    std::string area;             // host folder
    std::string area_for_tagwrite;  // DOS folder, ending in a backslash
    std::string tagwrite;         // host path
    std::string listing_path;     // FILES.BBS as it is spelled, or where it will be
    std::vector<AreaFile> files;
    std::vector<std::size_t> todo;  // the files to walk, in name order (with --new only those without an entry)
    std::vector<LeftOut> left_out;
    std::set<std::string> names_on_disk;
    std::vector<Job> jobs;        // one at least; TAGWRITE runs for as many files at once
    bool lend_terminal = true;    // one job on a terminal: TAGWRITE's editor may need it
    bool print_lines = true;      // a line a file, the progress line, a failed run's screen
    std::string stopped;          // why the walk stopped early; empty when it ended well
    bool interrupted = false;
    std::size_t done = 0;         // files walked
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

// Walks the files of walk.todo, each with TAGWRITE in one of the jobs, and
// prints one line a file in the order of walk.todo.
void walk_area(Walk& walk);

}  // namespace filemgr
