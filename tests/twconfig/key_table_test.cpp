// What the terminal sends, as the PC key words that a BIOS gives for the same keys.

#include <curses.h>
#include <gtest/gtest.h>

#include "platform/host/key_table.h"

TEST(KeyTable, CharactersGiveTheKeyWordsOfAUsKeyboard) {
    struct Case {
        char32_t sent;
        std::uint16_t word;
    };
    const Case cases[] = {
        {'a', 0x1E61},  {'A', 0x1E41},   {'z', 0x2C7A},  {'q', 0x1071},  {'m', 0x326D},  {'1', 0x0231},
        {'!', 0x0221},  {'0', 0x0B30},   {')', 0x0B29},  {'-', 0x0C2D},  {'_', 0x0C5F},  {'=', 0x0D3D},
        {'+', 0x0D2B},  {'[', 0x1A5B},   {'}', 0x1B7D},  {';', 0x273B},  {':', 0x273A},  {'\'', 0x2827},
        {'"', 0x2822},  {'`', 0x2960},   {'~', 0x297E},  {'\\', 0x2B5C}, {'|', 0x2B7C},  {',', 0x332C},
        {'<', 0x333C},  {'.', 0x342E},   {'>', 0x343E},  {'/', 0x352F},  {'?', 0x353F},  {' ', 0x3920},
        {'$', 0x0524},  {'@', 0x0340},   {'^', 0x075E},  {'*', 0x092A},
        {'\r', 0x1C0D}, {'\n', 0x1C0D},  {0x1B, 0x011B}, {0x7F, 0x0E08}, {0x08, 0x0E08}, {'\t', 0x0F09},
        {0x03, 0x2E03},                                   // Ctrl+C
        {U'ä', 0x0084}, {U'Ä', 0x008E}, {U'é', 0x0082}, {U'ß', 0x00E1}, {U'░', 0x00B0},  // code page 437 bytes
        {U'€', 0},      {U'語', 0},     {0x00, 0},                                       // not on a PC keyboard
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::key_word_for_character(c.sent), c.word) << "character U+" << std::hex << static_cast<unsigned>(c.sent);
}

TEST(KeyTable, SpecialKeysGiveTheirExtendedKeyWords) {
    struct Case {
        int key_code;
        std::uint16_t word;
    };
    const Case cases[] = {
        {KEY_UP, 0x4800},     {KEY_DOWN, 0x5000}, {KEY_LEFT, 0x4B00}, {KEY_RIGHT, 0x4D00}, {KEY_HOME, 0x4700},
        {KEY_END, 0x4F00},    {KEY_IC, 0x5200},   {KEY_DC, 0x5300},   {KEY_BACKSPACE, 0x0E08}, {KEY_ENTER, 0x1C0D},
        {KEY_PPAGE, 0x4900},  {KEY_NPAGE, 0x5100}, {KEY_F(1), 0x3B00}, {KEY_F(10), 0x4400}, {KEY_MOUSE, 0},
        {KEY_RESIZE, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(host::key_word_for_key_code(c.key_code), c.word) << "key code " << c.key_code;
}
