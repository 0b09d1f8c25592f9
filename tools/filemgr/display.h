#pragma once
// Showing DOS text and host names on a UTF-8 terminal without letting a byte in
// them act on the terminal.

#include <string>

namespace filemgr {

// Code page 437 as Unicode; control bytes become their PC glyphs (ESC is a left
// arrow), so nothing in a description can move the cursor or change colours.
std::string show_dos(const std::string& bytes);
// A host path as the sysop typed it: valid UTF-8 (backslashes too) stays,
// control characters and stray bytes are shown as \xNN.
std::string show_host(const std::string& bytes);

}  // namespace filemgr
