#pragma once
// The front of TAGWRITE: RA's folder, the shift keys held at start, the
// configuration block, the two arguments and the target's name parts.

#include "shared/text.h"

// Runs the start-up steps; returns only when every check passed.
void startup();
// Clears the screen, shows message on the fatal-message screen, waits for Enter
// and ends the program with exit code 0.
[[noreturn]] void show_fatal_message(const Text& message);
bool ctrl_held();
bool alt_held();
bool shift_held();
// Deletes the description buffer and the import marker in ra_dir, where present.
void reset_files();
// Fills the target's name parts in the run state from a path.
void split_target_path(const Text& path);
