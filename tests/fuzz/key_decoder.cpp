// TWCONFIG's keys from what a terminal sends. Today curses takes the terminal's
// bytes apart (a UTF-8 character, or a special key it recognised from an escape
// sequence) and the key table turns each into a PC key word; this target gives
// the key table every character and every key code the input spells and checks:
//  - a recognised escape sequence (a key code) never becomes a typed character:
//    its character byte is 0, or Backspace's or Enter's control byte;
//  - Esc is the Esc key alone;
//  - a typed character is the character sent: printable ASCII as itself, others
//    as the code-page-437 byte that shows the same character, else nothing.

#include <curses.h>

#include <cstdint>

#include "platform/host/cp437.h"
#include "platform/host/key_table.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/key_words.h"

namespace {

constexpr std::uint16_t esc_key = key_words::esc, backspace_key = key_words::backspace, enter_key = key_words::enter;

// One UTF-8 character from the input, as a terminal in a UTF-8 locale sends it;
// a broken sequence gives what its bytes spell (curses would give the same or none).
char32_t next_character(fuzz::Input& in) {
    std::uint8_t lead = in.byte();
    int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) c = c << 6 | (in.byte() & 0x3F);
    return c;
}

void check_key_code(int code) {
    std::uint16_t key = host::key_word_for_key_code(code);
    std::uint8_t character = key & 0xFF;
    FUZZ_CHECK(character == 0 || key == backspace_key || key == enter_key);
    if (key != 0) FUZZ_CHECK((key >> 8) != 0);
}

void check_character(char32_t c) {
    std::uint16_t key = host::key_word_for_character(c);
    std::uint8_t character = key & 0xFF;
    if (c == 0x1B) FUZZ_CHECK(key == esc_key);
    if (key == esc_key) FUZZ_CHECK(c == 0x1B);
    if (c >= 0x20 && c < 0x7F) FUZZ_CHECK(character == c && (key >> 8) != 0);
    if (c >= 0x80 && key != 0) FUZZ_CHECK(character >= 0x80 && cp437::unicode[character] == c);
    if (c < 0x20 && key != 0) FUZZ_CHECK(character < 0x20);
    if (c == 0 || c > 0x10FFFF) FUZZ_CHECK(key == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    while (in.left() > 0) {
        std::uint8_t what = in.byte();
        if (what == 0xFF) check_key_code(static_cast<std::int16_t>(in.word()));  // curses key codes and beyond
        else if (what == 0xFE) check_key_code(KEY_MIN + in.byte() % (KEY_MAX - KEY_MIN + 1));
        else check_character(next_character(in));
    }
    return 0;
}
