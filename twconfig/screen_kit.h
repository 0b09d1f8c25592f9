#pragma once
// TWCONFIG's drawing and input primitives: boxes with frame and shadow, writing at
// a position, the whole screen saved and restored, the two one-second warnings,
// cursor shapes and the key reader. Columns 1..80, rows 1..25.

#include <cstdint>
#include <string_view>
#include "platform/platform.h"
#include "shared/text.h"

// The key words that TWCONFIG compares: scan code high, character low.
namespace key {
constexpr std::uint16_t enter = 0x1C0D;
constexpr std::uint16_t esc = 0x011B;
constexpr std::uint16_t up = 0x4800;
constexpr std::uint16_t down = 0x5000;
constexpr std::uint16_t left = 0x4B00;
constexpr std::uint16_t right = 0x4D00;
constexpr std::uint16_t home = 0x4700;
constexpr std::uint16_t end = 0x4F00;
constexpr std::uint16_t insert = 0x5200;
constexpr std::uint16_t del = 0x5300;
constexpr std::uint16_t backspace = 0x0E08;
}  // namespace key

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
void warn_if_not_directory(const Text& path);
void warn_if_no_file(const Text& path);
