/*
 * Draws the boxes, shadows, menu colours, help and warnings that the screens share. Positions
 * count from 1, and text goes out through the platform console in its current attribute. Reading
 * cells back, as well as saving and restoring the screen, goes through video_segment instead, so
 * detect_video_segment has to run before those on a monochrome display. A box leaves the shadow's
 * attribute set, so callers choose a colour again before they write.
 */
#include "twconfig/screen_kit.h"

#include "shared/path_helpers.h"
#include "twconfig/colours.h"

std::uint16_t video_segment = 0xB800;
std::uint8_t shared_screen_buffer[platform::screen_bytes];

namespace {

// Separate from shared_screen_buffer because this warning can appear over the listing options,
// while that buffer still holds the main menu.
std::uint8_t file_warning_buffer[platform::screen_bytes];

constexpr std::uint16_t crt_port_offset = 0x63;
constexpr std::uint16_t colour_crt_port = 0x3D4;
constexpr std::uint16_t monochrome_segment = 0xB000;
constexpr std::uint16_t cursor_types[3] = {0x2607, 0x0607, 0x0207};

constexpr std::uint16_t warning_milliseconds = 1000;
constexpr int help_x = 10, help_y = 20, help_width = 62;  // columns 10 to 71, the help box's inner width

constexpr char frame_top_left = '\xD5', frame_top_right = '\xB8';
constexpr char frame_bottom_left = '\xD4', frame_bottom_right = '\xBE';
constexpr char frame_horizontal = '\xCD', frame_vertical = '\xB3';

bool on_screen(int x, int y) { return x >= 1 && x <= screen_columns && y >= 1 && y <= screen_rows; }

int clip(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }

// One character at a cell; cells off the screen are left alone, so a box near an
// edge never writes outside screen memory.
void put_char(int x, int y, char c) {
    // Tested before the casts, which would wrap an x of 257 to column 1.
    if (!on_screen(x, y)) return;
    platform::console_goto(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y));
    platform::console_write(std::string_view(&c, 1));
}

void frame_row(int x1, int x2, int y, char first, char last) {
    // The frame lies one column inside the box: x1 = 8 and x2 = 73 put the corners at 9 and 72.
    put_char(x1 + 1, y, first);
    for (int x = x1 + 2; x <= x2 - 2; ++x) put_char(x, y, frame_horizontal);
    put_char(x2 - 1, y, last);
}

// Even margins need x2 = x1 + length + 5: 26 characters in a box from column 26 give 57. The box
// goes away after the delay; no key is read.
void show_warning(std::uint8_t* buffer, int x1, int x2, std::string_view message) {
    save_screen(buffer);
    draw_box(x1, 7, x2, 9, warning_colour, warning_background);
    platform::console_set_attribute(warning_text_attribute);
    write_at(x1 + 3, 8, message);
    // The restore brings back the cells but not the current attribute, and the menus expect
    // value_attribute after an edit.
    platform::console_set_attribute(value_attribute);
    platform::delay_ms(warning_milliseconds);
    restore_screen(buffer);
}

}  // namespace

void detect_video_segment() {
    video_segment = platform::bda_read_word(crt_port_offset) == colour_crt_port ? 0xB800 : monochrome_segment;
}

void set_cursor_shape(std::uint8_t shape) {
    if (shape < 3) platform::set_cursor_type(cursor_types[shape]);
}

std::uint16_t read_key() { return platform::read_key(); }

void write_at(int x, int y, std::string_view text) {
    platform::console_goto(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y));
    platform::console_write(text);
}

std::uint8_t screen_char_at(int x, int y) {
    if (!on_screen(x, y)) return ' ';
    // A row takes 160 bytes, two for a cell with the character first: column 3 of row 2 is at 164.
    return platform::screen_peek(video_segment, static_cast<std::uint16_t>((y - 1) * 160 + (x - 1) * 2));
}

void save_screen(std::uint8_t* buffer) { platform::screen_save(video_segment, buffer); }

void restore_screen(const std::uint8_t* buffer) { platform::screen_restore(video_segment, buffer); }

void draw_box(int x1, int y1, int x2, int y2, std::uint8_t colour, std::uint8_t background) {
    platform::console_set_attribute(static_cast<std::uint8_t>((background & 0x07) << 4 | (colour & 0x0F)));
    int left = clip(x1, 1, screen_columns), right = clip(x2, 1, screen_columns);
    int top = clip(y1, 1, screen_rows), bottom = clip(y2, 1, screen_rows);
    if (x1 <= x2 && y1 <= y2 && left <= right && top <= bottom)
        platform::console_clear_window(static_cast<std::uint8_t>(left), static_cast<std::uint8_t>(top),
                                       static_cast<std::uint8_t>(right), static_cast<std::uint8_t>(bottom));
    draw_frame(x1, y1, x2, y2);
    // The shadow falls two columns right and one row down: for the box (8,5) to (73,14) it covers
    // columns 10 to 75 of row 15 and columns 74 to 75 of rows 6 to 15.
    draw_shadow(x1 + 2, y2 + 1, x2 + 2, y2 + 1);
    draw_shadow(x2 + 1, y1 + 1, x2 + 2, y2 + 1);
}

void draw_frame(int x1, int y1, int x2, int y2) {
    frame_row(x1, x2, y1, frame_top_left, frame_top_right);
    for (int y = y1 + 1; y <= y2 - 1; ++y) {
        put_char(x1 + 1, y, frame_vertical);
        put_char(x2 - 1, y, frame_vertical);
    }
    frame_row(x1, x2, y2, frame_bottom_left, frame_bottom_right);
}

void draw_shadow(int x1, int y1, int x2, int y2) {
    platform::console_set_attribute(shadow_attribute);
    // Rewrites each character as it stands, so that only its colours change.
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) put_char(x, y, static_cast<char>(screen_char_at(x, y)));
}

// Blue on light grey has no monochrome form: there the highlight is reverse video.
void select_item_colour(bool highlighted) {
    std::uint8_t highlight = video_segment == monochrome_segment ? monochrome_highlight : colour_highlight;
    platform::console_set_attribute(highlighted ? highlight : plain_attribute);
}

void cycle_index(std::uint8_t low, std::uint8_t high, bool forward, std::uint8_t& index) {
    if (forward) index = index == high ? low : static_cast<std::uint8_t>(index + 1);
    else index = index == low ? high : static_cast<std::uint8_t>(index - 1);
}

// The space after No covers the s of an earlier Yes.
void print_yes_no(std::uint8_t flag) { platform::console_write(flag != 0 ? "Yes" : "No "); }

void toggle_at(int x, int y, std::uint8_t& flag) {
    platform::console_goto(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y));
    flag = flag == 0 ? 1 : 0;
    print_yes_no(flag);
}

void repeat_char(int count, char c) {
    for (int i = 0; i < count; ++i) platform::console_write(std::string_view(&c, 1));
}

void show_help(const char* text) {
    write_at(help_x, help_y, text);
    int length = 0;
    while (text[length] != '\0') ++length;
    // Blanks the rest of a longer text shown before; a text of 62 characters or more gets no
    // padding and isn't cut.
    repeat_char(help_width - length, ' ');
}

void warn_if_not_directory(const Text& path) {
    if (directory_exists(path)) return;
    show_warning(shared_screen_buffer, 26, 57, "Warning: Invalid directory");
}

void warn_if_no_file(const Text& path) {
    if (file_exists(path)) return;
    show_warning(file_warning_buffer, 27, 54, "Warning:  No such file");
}
