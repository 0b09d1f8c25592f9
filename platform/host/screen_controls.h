#pragma once
// Controls that unit tests use to drive TWCONFIG's screen console without a
// terminal: keys come from a script, the screen memory is read back, and delays
// are recorded with the screen they showed instead of slept.

#include <cstdint>
#include <string>
#include <vector>

namespace screen_test {

// Switches the screen console to headless use and resets it: blank screen in
// attribute 7, cursor at (1, 1), attribute 7, underline cursor, the keys given,
// no delays recorded. When the keys run out, the next wait for a key ends the
// program through platform::end_program(0).
void start(const std::vector<std::uint16_t>& keys = {});
void add_keys(const std::vector<std::uint16_t>& keys);
std::size_t keys_left();

// Key words for typed text, through the terminal's key table (UTF-8 accepted).
std::vector<std::uint16_t> typed(const std::string& utf8);

// Cells, 1-based: the code-page-437 byte and the attribute.
std::uint8_t char_at(int x, int y);
std::uint8_t attribute_at(int x, int y);
// count characters of row y from column x, as code-page-437 bytes.
std::string text_at(int x, int y, int count);
// All 4000 bytes of screen memory.
std::vector<std::uint8_t> memory();
std::uint16_t cursor_type();

struct Delay {
    std::uint16_t milliseconds;
    std::vector<std::uint8_t> screen;  // screen memory while it lasted
};
const std::vector<Delay>& delays();

}  // namespace screen_test
