#pragma once
// TAGWRITE's run-wide state: set by start-up and the pass protocol, read by the
// describers, living in static storage for the whole run.

#include <cstdint>
#include "shared/config_block.h"
#include "shared/text.h"

struct RunState {
    Text ra_dir;                           // RA's folder, always ending in one backslash
    ConfigBlock config;
    std::uint8_t hotkey_number = 0;        // 1 to 5: Alt-F1 to Alt-F5
    Text target_path;                      // first argument, case kept
    Text target_extension;                 // last three characters, in capitals
    std::uint16_t last_backslash_pos = 0;  // 1-based; 0 when there is none
    Text target_name;
    Text target_dir;
    Text target_stem;                      // up to and including the name's first dot
    bool description_written = false;      // the buffer holds a new description
    bool write_failed = false;             // a file could not be written: nothing is imported
    Text buffer_first_line;                // first line of the buffer as read in pass two
    bool has_existing_description = false; // that line is a real description, not the placeholder
};

extern RunState run;

// The two files through which TAGWRITE and the file manager meet, in ra_dir.
Text description_buffer_path();  // RAMGRBUF.$00
Text import_marker_path();       // $IMPORT$.IMP
