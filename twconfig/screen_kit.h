#pragma once
// TWCONFIG's drawing and input primitives: boxes with frame and shadow, writing at
// a position, the whole screen saved and restored, the help row, the two
// one-second warnings, cursor shapes and the key reader. Columns 1..80, rows 1..25.

#include <cstdint>
#include <string_view>
#include "platform/platform.h"
#include "shared/pc_keys.h"
#include "shared/text.h"

namespace cursor_shape {
constexpr std::uint8_t hidden = 0;
constexpr std::uint8_t underline = 1;
constexpr std::uint8_t tall = 2;
}  // namespace cursor_shape

constexpr int screen_columns = 80;
constexpr int screen_rows = 25;

// Segment of the text screen memory: B800h colour, B000h monochrome.
extern std::uint16_t video_segment;
// The main menu's one save buffer, shared by the directory warning and both option
// screens (the file warning has its own: it can open over an option screen).
extern std::uint8_t shared_screen_buffer[platform::screen_bytes];

void detect_video_segment();
void set_cursor_shape(std::uint8_t shape);
// A PC key word (shared/pc_keys.h names those that TWCONFIG compares).
std::uint16_t read_key();
void write_at(int x, int y, std::string_view text);
std::uint8_t screen_char_at(int x, int y);
void save_screen(std::uint8_t* buffer);
void restore_screen(const std::uint8_t* buffer);
void draw_box(int x1, int y1, int x2, int y2, std::uint8_t colour, std::uint8_t background);
void draw_frame(int x1, int y1, int x2, int y2);
void draw_shadow(int x1, int y1, int x2, int y2);
void select_item_colour(bool highlighted);
void cycle_index(std::uint8_t low, std::uint8_t high, bool forward, std::uint8_t& index);
void print_yes_no(std::uint8_t flag);
void toggle_at(int x, int y, std::uint8_t& flag);
void repeat_char(int count, char c);
inline void write_repeated(int x, int y, int count, char c) {
    platform::console_goto(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y));
    repeat_char(count, c);
}
// Shows text on the main screen's help row, which the option screens share;
// blanks cover the rest of the row.
void show_help(const char* text);
void warn_if_not_directory(const Text& path);
void warn_if_no_file(const Text& path);
