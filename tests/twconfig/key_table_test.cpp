// What the terminal sends, as the PC key words that a BIOS gives for the same keys.

#include <curses.h>
#include <gtest/gtest.h>

#include <span>
#include <string_view>
#include <vector>

#include "platform/host/key_table.h"
#include "platform/host/terminal_keys.h"
#include "tests/support/key_words.h"

// The high byte of a key word is the scan code and the low byte the character, so a and A share 1E
// and differ in 61 and 41. Characters without a key on this keyboard, such as ä, have scan code 0
// and their code page 437 byte; a word of 0 means no key.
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

// Keys without a character have a low byte of 0 and are told apart by the scan code: F1 is 3B, and
// F10 nine further on, 44. Backspace and Enter keep the words they have as characters, and the
// mouse and resize codes of curses give 0 because they are no keys.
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

// ---- the terminal's bytes, decoded whatever TERM says ----

namespace {

using host::Decoded;

using key_words::up, key_words::down, key_words::left, key_words::right, key_words::home, key_words::end,
    key_words::insert, key_words::del, key_words::page_up, key_words::page_down, key_words::esc, key_words::enter,
    key_words::backspace, key_words::f;

// All keys in the bytes, as a terminal delivers them at once (the wait is over at the end).
std::vector<std::uint16_t> keys_of(std::string_view bytes, std::span<const host::KeySequence> extra = {}) {
    std::vector<std::uint16_t> keys;
    while (!bytes.empty()) {
        // Decoded first as if more bytes could still come; an unfinished sequence is then asked
        // about again with the wait declared over. A lone ESC takes this second path to become the
        // Esc key.
        host::DecodedKey decoded = host::decode_key(bytes, false, extra);
        if (decoded.result == Decoded::need_more) decoded = host::decode_key(bytes, true, extra);
        if (decoded.result == Decoded::key) keys.push_back(decoded.key);
        // Dropped sequences have a length too, and it must be at least 1 here, or the loop would
        // never get to the end of the bytes.
        bytes.remove_prefix(decoded.length);
    }
    return keys;
}

}  // namespace

TEST(TerminalKeys, EverySpecialKeyIsKnownInTheFormsOfCommonTerminals) {
    struct Case {
        const char* terminal;
        std::string_view sent;
        std::uint16_t word;
    };
    const Case cases[] = {
        {"xterm", "\x1b[A", up},       {"xterm", "\x1b[B", down},      {"xterm", "\x1b[C", right},
        {"xterm", "\x1b[D", left},     {"xterm app", "\x1bOA", up},    {"xterm app", "\x1bOD", left},
        {"xterm", "\x1b[H", home},     {"xterm", "\x1b[F", end},       {"xterm app", "\x1bOH", home},
        {"xterm app", "\x1bOF", end},  {"vt220", "\x1b[1~", home},     {"vt220", "\x1b[4~", end},
        {"rxvt", "\x1b[7~", home},     {"rxvt", "\x1b[8~", end},       {"vt220", "\x1b[2~", insert},
        {"vt220", "\x1b[3~", del},     {"vt220", "\x1b[5~", page_up},  {"vt220", "\x1b[6~", page_down},
        {"xterm", "\x1bOP", f(1)},     {"xterm", "\x1bOS", f(4)},      {"vt220", "\x1b[11~", f(1)},
        {"rxvt", "\x1b[14~", f(4)},    {"linux", "\x1b[[A", f(1)},     {"linux", "\x1b[[E", f(5)},
        {"xterm", "\x1b[15~", f(5)},   {"xterm", "\x1b[17~", f(6)},    {"xterm", "\x1b[21~", f(10)},
    };
    for (const Case& c : cases) {
        // Passing false says that more may follow, so a complete sequence has to be recognised by
        // its own bytes and not by the silence after it.
        host::DecodedKey decoded = host::decode_key(c.sent, false);
        EXPECT_EQ(decoded.result, Decoded::key) << c.terminal;
        EXPECT_EQ(decoded.key, c.word) << c.terminal << " " << c.sent.substr(1);
        EXPECT_EQ(decoded.length, c.sent.size()) << c.terminal;
    }
}

TEST(TerminalKeys, ASequenceArrivingInPiecesWaitsForItsRest) {
    for (std::string_view sent : {"\x1b[1~", "\x1b[21~", "\x1b[[A", "\x1bOP", "\xc3\xa4"}) {
        // Cuts after each byte but the last: ESC [ 1 ~ is tried with one, two and three bytes, and
        // the two-byte UTF-8 form of ä with its C3 alone.
        for (std::size_t cut = 1; cut < sent.size(); ++cut)
            EXPECT_EQ(host::decode_key(sent.substr(0, cut), false).result, Decoded::need_more) << sent.substr(1) << " cut at " << cut;
        EXPECT_NE(host::decode_key(sent, false).result, Decoded::need_more) << sent.substr(1);
    }
}

// ESC also begins the sequences, so a single one is settled only when the wait is over. Two with
// nothing behind them give two keys, but ESC ESC [ A counts as one unknown sequence and gives
// none.
TEST(TerminalKeys, OnlyALoneEscIsEsc) {
    EXPECT_EQ(keys_of("\x1b"), (std::vector<std::uint16_t>{esc}));
    EXPECT_EQ(keys_of("\x1b\x1b"), (std::vector<std::uint16_t>{esc, esc}));
    // Sequences no key of TWCONFIG has, the modified keys among them, vanish whole:
    // none comes out as Esc and none of their bytes as typed characters.
    for (std::string_view sent : {"\x1b[1;5H", "\x1b[1;2A", "\x1b[2$", "\x1b[3^", "\x1b[200~", "\x1b[E", "\x1bOE",
                                  "\x1bO2P", "\x1b[[Z", "\x1bx", "\x1b\r", "\x1b\xc3\xa4", "\x1b\x1b[A", "\x1b[23~",
                                  "\x1b[M", "\x1b[?1;2c", "\x1b[12"})
        EXPECT_EQ(keys_of(sent), (std::vector<std::uint16_t>{})) << sent.substr(1);
}

TEST(TerminalKeys, ABrokenSequenceIsDroppedAndWhatBreaksItIsKeptAsAKey) {
    // A new sequence or a control byte inside a sequence ends it there.
    EXPECT_EQ(keys_of("\x1b[1\x1b[4~"), (std::vector<std::uint16_t>{end}));
    // The CR cannot belong to the sequence, so ESC [ 1 2 goes and the CR stays in the bytes, to be
    // decoded next as Enter.
    EXPECT_EQ(keys_of("\x1b[12\r"), (std::vector<std::uint16_t>{enter}));
    EXPECT_EQ(keys_of("\x1b[[\x1b[A"), (std::vector<std::uint16_t>{up}));
}

TEST(TerminalKeys, KeysFollowingEachOtherInOneReadAreEachTaken) {
    // The bytes split into ESC [ 1 ~, X, ESC [ 4 ~, ESC [ 2 ~, ESC [ 3 ~, ESC [ D, Y, z and CR,
    // nine keys; the Y behind ESC [ D must not be pulled into the sequence.
    EXPECT_EQ(keys_of("\x1b[1~X\x1b[4~\x1b[2~\x1b[3~\x1b[DYz\r"),
              (std::vector<std::uint16_t>{home, 0x2D58, end, insert, del, left, 0x1559, 0x2C7A, enter}));
    EXPECT_EQ(keys_of("\xc3\xa4\x7f"), (std::vector<std::uint16_t>{0x0084, backspace}));
    // FF occurs nowhere in UTF-8, 80 continues a character that was not begun, and C3 begins one
    // whose second byte does not come.
    EXPECT_EQ(keys_of("\xff\x80\xc3"), (std::vector<std::uint16_t>{}));  // no character at all
}

TEST(TerminalKeys, TheTerminalsOwnDescriptionIsReadBesideTheCommonSequences) {
    // A description may name a sequence no common terminal sends.
    const host::KeySequence described[] = {{"\x1b[9~", home}, {"\x1b[A", down}};
    // ESC [ A gives down and not up, so a described sequence goes before the common one with the
    // same bytes, while ESC [ 4 ~, which is not described, is still End.
    EXPECT_EQ(keys_of("\x1b[9~\x1b[A\x1b[4~", described), (std::vector<std::uint16_t>{home, down, end}));
}
