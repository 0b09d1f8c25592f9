// Keyboard, cursor, text screen memory and the console under DOS: keys from
// INT 16h, the cursor shape and position through INT 10h, characters written
// straight into screen memory in the current attribute, delays counted in BIOS
// timer ticks.

#include "platform/dos/dos_machine.h"
#include "platform/platform.h"

namespace platform {
namespace {

constexpr std::uint8_t columns = 80, rows = 25;
constexpr std::uint16_t crt_port = 0x63, cursor_position = 0x50, timer_ticks = 0x6C;

std::uint16_t video_segment = 0xB800;
std::uint8_t attribute = 7;
std::uint8_t start_attribute = 7;
std::uint8_t column = 1, row = 1;  // 1-based, as the seam counts

std::uint16_t cell_offset(std::uint8_t x, std::uint8_t y) {
    return static_cast<std::uint16_t>(((y - 1) * columns + (x - 1)) * 2);
}

void put_cell(std::uint8_t x, std::uint8_t y, std::uint8_t character) {
    std::uint16_t word = static_cast<std::uint16_t>(attribute << 8 | character);
    dos::far_poke_word(video_segment, cell_offset(x, y), word);
}

// Shows the hardware cursor where the next character goes (page 0).
void place_cursor() {
    dos::Registers r;
    r.ax = 0x0200;
    r.bx = 0;
    r.dx = static_cast<std::uint16_t>((row - 1) << 8 | (column - 1));
    dos::int10(r);
}

// Takes the cursor position from the BIOS (after DOS has echoed a line).
void read_cursor() {
    std::uint16_t position = bda_read_word(cursor_position);
    column = static_cast<std::uint8_t>((position & 0xFF) + 1);
    row = static_cast<std::uint8_t>((position >> 8) + 1);
    if (column > columns) column = columns;
    if (row > rows) row = rows;
}

void scroll_up() {
    dos::Registers r;
    r.ax = 0x0601;
    r.bx = static_cast<std::uint16_t>(attribute << 8);
    r.cx = 0;
    r.dx = static_cast<std::uint16_t>((rows - 1) << 8 | (columns - 1));
    dos::int10(r);
}

// The timer interrupt may carry into the high word between two reads.
std::uint32_t ticks_now() {
    InterruptGuard quiet;
    return static_cast<std::uint32_t>(bda_read_word(timer_ticks + 2)) << 16 | bda_read_word(timer_ticks);
}

}  // namespace
}  // namespace platform

namespace dos {

void init_console() {
    platform::video_segment = platform::bda_read_word(platform::crt_port) == 0x3D4 ? 0xB800 : 0xB000;
    platform::read_cursor();
    platform::start_attribute = far_peek(platform::video_segment,
                                         static_cast<std::uint16_t>(platform::cell_offset(platform::column, platform::row) + 1));
    platform::attribute = platform::start_attribute;
}

}  // namespace dos

namespace platform {

std::uint16_t read_key() {
    dos::Registers r;
    r.ax = 0x0000;
    dos::int16(r);
    return r.ax;
}

void set_cursor_type(std::uint16_t start_end) {
    dos::Registers r;
    r.ax = 0x0100;
    r.cx = start_end;
    dos::int10(r);
}

std::uint8_t screen_peek(std::uint16_t segment, std::uint16_t offset) { return dos::far_peek(segment, offset); }

void screen_save(std::uint16_t segment, std::uint8_t* bytes) { dos::far_copy_in(bytes, segment, 0, screen_bytes); }

void screen_restore(std::uint16_t segment, const std::uint8_t* bytes) {
    dos::far_copy_out(segment, 0, bytes, screen_bytes);
}

void console_clear_window(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2) {
    if (x2 > columns) x2 = columns;
    if (y2 > rows) y2 = rows;
    for (std::uint8_t y = y1 < 1 ? 1 : y1; y <= y2; ++y)
        for (std::uint8_t x = x1 < 1 ? 1 : x1; x <= x2; ++x) put_cell(x, y, ' ');
}

void console_clear() {
    console_clear_window(1, 1, columns, rows);
    column = row = 1;
    place_cursor();
}

void console_goto(std::uint8_t x, std::uint8_t y) {
    column = x < 1 ? 1 : (x > columns ? columns : x);
    row = y < 1 ? 1 : (y > rows ? rows : y);
    place_cursor();
}

std::uint8_t console_x() { return column; }
std::uint8_t console_y() { return row; }
void console_set_attribute(std::uint8_t value) { attribute = value; }
std::uint8_t console_attribute() { return attribute; }
std::uint8_t console_start_attribute() { return start_attribute; }

// A character in the last column moves the cursor to the next row; on the last
// row it stays in the last column, so that only a LF there scrolls.
void console_write(std::string_view bytes) {
    for (char c : bytes) {
        if (c == '\r') {
            column = 1;
        } else if (c == '\n') {
            if (row < rows) ++row;
            else scroll_up();
        } else {
            put_cell(column, row, static_cast<std::uint8_t>(c));
            if (column < columns) ++column;
            else if (row < rows) column = 1, ++row;
        }
    }
    place_cursor();
}

// DOS reads and echoes the line (INT 21h, function 0Ah) at the hardware cursor.
Text console_read_line() {
    std::uint8_t buffer[2 + 128] = {128};
    place_cursor();
    dos::Registers r;
    r.ax = 0x0A00;
    r.dx = dos::near_offset(buffer);
    dos::int21(r);
    read_cursor();
    Text line;
    for (std::uint8_t i = 0; i < buffer[1] && i < 128; ++i) line.push_back(static_cast<char>(buffer[2 + i]));
    return line;
}

// The BIOS counts about 18.2 ticks a second and starts again at midnight
// (1800B0h ticks a day).
void delay_ms(std::uint16_t milliseconds) {
    constexpr std::uint32_t ticks_a_day = 0x1800B0;
    std::uint32_t wanted = (static_cast<std::uint32_t>(milliseconds) * 182 + 9999) / 10000;
    std::uint32_t start = ticks_now();
    for (;;) {
        std::uint32_t now = ticks_now();
        std::uint32_t passed = now >= start ? now - start : now + ticks_a_day - start;
        if (passed >= wanted) break;
    }
}

}  // namespace platform
