#pragma once
// The one table that turns what a terminal sends into the PC key words that the
// programs compare (scan code high, character low). 0 means "no PC key": ignored.

#include <cstdint>

namespace host {

// A character the terminal sent (Unicode): printable ASCII with its US-layout scan
// code, Enter, Esc, Backspace, Tab and Ctrl+letter with theirs, another character
// that code page 437 has as its code-page byte (scan code 0, as typed on the keypad).
std::uint16_t key_word_for_character(char32_t c);
// A special key by its curses key code (KEY_UP, KEY_DC, ...).
std::uint16_t key_word_for_key_code(int key_code);

}  // namespace host
