#pragma once
// TWCONFIG's screen memory on the host: 80x25 cells of character and attribute,
// the cursor and the current attribute, kept as a PC's text screen keeps them.
// The platform's console and screen calls work on it; the curses view shows it.

#include <cstdint>

namespace host::screen {

constexpr int columns = 80, rows = 25;

// All cells, row by row: the code-page-437 byte, then the attribute.
const std::uint8_t* cells();
int cursor_x();
int cursor_y();
// The cursor's start and end scan lines, as set_cursor_type gave them.
std::uint16_t cursor_lines();

// Back to the state at program start: blank cells in attribute 7, the cursor at
// (1, 1) as an underline, attribute 7.
void reset();

}  // namespace host::screen
