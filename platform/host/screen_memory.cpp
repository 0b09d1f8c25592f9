// The platform's text console and screen memory calls, on a screen memory of the
// host's own (the truth that screen_peek, save and restore read).

#include "platform/host/screen_memory.h"

#include <array>
#include <cstring>

#include "platform/platform.h"

namespace host::screen {
namespace {

using Memory = std::array<std::uint8_t, platform::screen_bytes>;

constexpr std::uint8_t start_attribute = 7;
constexpr std::uint16_t underline_cursor = 0x0607;

constexpr Memory blank_memory() {
    Memory blank{};
    for (std::size_t i = 0; i < blank.size(); i += 2) {
        blank[i] = ' ';
        blank[i + 1] = start_attribute;
    }
    return blank;
}

// This one array and the variables after it are the whole console state, shared by the calls
// below. reset assigns into the same array, so a pointer from cells stays good across it and sees
// each later write.
Memory memory = blank_memory();
std::uint8_t attribute = start_attribute;
int at_x = 1, at_y = 1;
std::uint16_t cursor_shape = underline_cursor;

// Turns a 1-based position into the offset of its two bytes: (80, 25) gives (24 * 80 + 79) * 2 =
// 3998, the last cell. Nothing is checked here, so callers must keep x and y on the screen.
void put_cell(int x, int y, std::uint8_t ch) {
    int at = ((y - 1) * columns + (x - 1)) * 2;
    memory[at] = ch;
    memory[at + 1] = attribute;
}

void scroll_up() {
    // Source and destination overlap by all but one row, which memmove allows and memcpy does not.
    // The 3840 bytes of rows 2 to 25 land on rows 1 to 24.
    std::memmove(memory.data(), memory.data() + columns * 2, platform::screen_bytes - columns * 2);
    for (int x = 1; x <= columns; ++x) put_cell(x, rows, ' ');
}

}  // namespace

const std::uint8_t* cells() { return memory.data(); }
int cursor_x() { return at_x; }
int cursor_y() { return at_y; }
std::uint16_t cursor_lines() { return cursor_shape; }

void reset() {
    memory = blank_memory();
    attribute = start_attribute;
    at_x = at_y = 1;
    cursor_shape = underline_cursor;
}

}  // namespace host::screen

namespace platform {

using namespace host::screen;

void set_cursor_type(std::uint16_t start_end) { cursor_shape = start_end; }

// The segment is ignored, as there is one screen memory here; an offset from 4000 up reads as 0.
std::uint8_t screen_peek(std::uint16_t, std::uint16_t offset) { return offset < screen_bytes ? memory[offset] : 0; }

// The caller's buffer must hold all 4000 bytes. Cursor and attribute are not part of the copy, so
// a restore leaves them alone.
void screen_save(std::uint16_t, std::uint8_t* bytes) { std::memcpy(bytes, memory.data(), screen_bytes); }
void screen_restore(std::uint16_t, const std::uint8_t* bytes) { std::memcpy(memory.data(), bytes, screen_bytes); }

void console_clear() {
    for (int y = 1; y <= rows; ++y)
        for (int x = 1; x <= columns; ++x) put_cell(x, y, ' ');
    at_x = at_y = 1;
}

void console_clear_window(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2) {
    // Clipped to the screen on each side; a rectangle whose end lies before its start clears
    // nothing.
    for (int y = y1 < 1 ? 1 : y1; y <= y2 && y <= rows; ++y)
        for (int x = x1 < 1 ? 1 : x1; x <= x2 && x <= columns; ++x) put_cell(x, y, ' ');
}

// A position off the screen is ignored, as the PC console does.
void console_goto(std::uint8_t x, std::uint8_t y) {
    if (x < 1 || x > columns || y < 1 || y > rows) return;
    at_x = x;
    at_y = y;
}

std::uint8_t console_x() { return static_cast<std::uint8_t>(at_x); }
std::uint8_t console_y() { return static_cast<std::uint8_t>(at_y); }
void console_set_attribute(std::uint8_t value) { attribute = value; }
std::uint8_t console_attribute() { return attribute; }
std::uint8_t console_start_attribute() { return start_attribute; }

void console_write(std::string_view bytes) {
    for (char c : bytes) {
        if (c == '\r') {
            at_x = 1;
        } else if (c == '\n') {
            if (at_y < rows) ++at_y;
            else scroll_up();
        } else {
            // The cell is written before the cursor moves, so a character at (80, 25) is stored
            // there and the cursor goes to (1, 25), where the next one overwrites the row. A line
            // feed keeps the column.
            put_cell(at_x, at_y, static_cast<std::uint8_t>(c));
            if (++at_x > columns) {  // wraps, but never scrolls
                at_x = 1;
                if (at_y < rows) ++at_y;
            }
        }
    }
}

}  // namespace platform
