/*
 * Runs one field as a loop that draws the text, reads a key and changes the text or the position,
 * until Enter ends it. The 1-based position and the text belong to the call, while the insert mode
 * is shared state that outlives it. The caller's attribute is saved first and put back at the end,
 * and the cursor is left hidden.
 */
#include "twconfig/line_editor.h"

#include "platform/platform.h"
#include "shared/path_helpers.h"
#include "twconfig/colours.h"
#include "twconfig/screen_kit.h"

namespace {

bool insert_mode = true;

constexpr char editing_fill = '\xB0';

// Code-page-437 letters that typing turns into capitals, beside a to z.
constexpr char small_letters[] = {'\x84', '\x81', '\x94', '\x86', '\x91', '\x82', '\xA4', '\x87'};
// Matched to small_letters by index, so the two arrays must keep the same length and order: '\x84'
// at index 0 becomes '\x8E'.
constexpr char capital_letters[] = {'\x8E', '\x9A', '\x99', '\x8F', '\x92', '\x90', '\xA5', '\x80'};

char typed_capital(char c) {
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 32);
    for (std::size_t i = 0; i < sizeof small_letters; ++i)
        if (c == small_letters[i]) return capital_letters[i];
    return c;
}

void go(int x, int y) { platform::console_goto(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)); }

// Leaves the cursor at the field's first cell, so that a plain console_write can follow.
void clear_field(int x, int y, std::uint8_t max_length, char fill) {
    go(x, y);
    repeat_char(max_length, fill);
    go(x, y);
}

}  // namespace

void line_editor_start() { insert_mode = true; }
bool line_editor_insert_mode() { return insert_mode; }

Text edit_field(std::uint8_t max_length, const Text& initial_text, int x, int y, bool show_backslash) {
    Text text = upcase_text(initial_text);
    char fill = editing_fill;
    bool first_key = true;
    bool done = false;
    std::uint8_t saved_attr = platform::console_attribute();
    platform::console_set_attribute(field_attribute);
    clear_field(x, y, max_length, fill);
    std::size_t pos = 1;  // 1-based, at most size + 1

    // Removes the character at pos and shows the fill character in the freed cell.
    auto delete_at_pos = [&]() {
        text.erase_at(pos - 1);
        write_at(x, y, text);
        platform::console_write(std::string_view(&fill, 1));
    };

    while (!done) {
        write_at(x, y, text);
        go(x + static_cast<int>(pos) - 1, y);
        set_cursor_shape(insert_mode ? cursor_shape::underline : cursor_shape::tall);
        std::uint16_t k = read_key();
        std::size_t length = text.size();
        if (k == key::insert) {
            insert_mode = !insert_mode;
        } else if (k == key::del) {
            if (length > 0) delete_at_pos();
        } else if (k == key::backspace) {
            if (pos > 1) {
                --pos;
                delete_at_pos();
            }
        } else if (k == key::enter) {
            done = true;
        } else if (k == key::left) {
            if (pos > 1) --pos;
        } else if (k == key::right) {
            if (pos <= length) ++pos;
        } else if (k == key::home) {
            pos = 1;
        } else if (k == key::end) {
            pos = length + 1;
        } else if ((k & 0xFF) >= 32) {
            // Only a character typed as the very first key replaces the old text; an arrow or
            // Insert before it clears first_key, and the text is then edited instead.
            if (first_key) {
                text.clear();
                pos = 1;
                clear_field(x, y, max_length, fill);
            }
            char c = typed_capital(static_cast<char>(k & 0xFF));
            // A full field drops the character, as does overwriting at max_length + 1: with
            // max_length 2 and "12", position 3 takes nothing in either mode.
            if (insert_mode) {
                if (text.size() < max_length) {
                    text.insert_at(pos - 1, c);
                    ++pos;
                }
            } else if (pos <= max_length) {
                if (pos <= text.size()) text[pos - 1] = c;
                else text.push_back(c);
                ++pos;
            }
        }
        first_key = false;
    }

    platform::console_set_attribute(saved_attr);
    // Spaces in the caller's colours wipe the fill characters and the green cells that the text no
    // longer covers.
    fill = ' ';
    clear_field(x, y, max_length, fill);
    platform::console_write(text);
    if (show_backslash && text.back() != '\\') {
        // Keeps the caller's background and takes the value colour's foreground: 0x07 gives 0x03.
        platform::console_set_attribute(static_cast<std::uint8_t>((saved_attr & 0xF0) | value_attribute));
        platform::console_write("\\");
    }
    platform::console_set_attribute(saved_attr);
    set_cursor_shape(cursor_shape::hidden);
    return text;
}
