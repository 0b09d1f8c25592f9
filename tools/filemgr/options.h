#pragma once
// filemgr's command line.

#include <string>

#include "tools/filemgr/area_scan.h"

namespace filemgr {

struct Options {
    std::string ra;        // RA's folder; empty: the RA variable, else a private folder
    int hotkey = 3;
    std::string tagwrite;  // empty: TAGWRITE.EXE beside filemgr
    int time_limit = 300;  // seconds one run of TAGWRITE may take; 0: no limit
    bool dry_run = false;
    bool show = false;
    bool verbose = false;
    bool only_new = false;  // walk only the files that have no entry yet
    int jobs = 0;           // TAGWRITE runs at once; 0: one a core
    Naming naming = Naming::every_name;
    std::string area;
};

enum class Parsed { walk, help_shown, wrong };

// Reads the options; on a wrong one says why on standard error.
Parsed parse_options(int argc, char** argv, Options& options);

}  // namespace filemgr
