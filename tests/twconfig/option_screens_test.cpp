// The text-options screen and the extension grid, opened from the main menu of a
// whole headless run.

#include <gtest/gtest.h>

#include "tests/twconfig/twconfig_fixture.h"
#include "twconfig/option_screens.h"

using namespace twconfig_test;

namespace {

// Replays key scripts from the welcome screen and checks the cells, the attributes and the
// settings block at the end of TAGWRITE.EXE. A run ends where its script ends, so a script that
// stops inside a screen leaves it there to be read, while two closing Escs leave the screen and
// then the main menu, after which the block is saved. Nothing carries over between runs except
// TAGWRITE.EXE: a later run in the same test starts from the block saved before, unless the test
// writes program_bytes back first. That is why many tests run nearly the same script twice, once
// for the screen and once for the stored bytes.
const Keys enter{key::enter};
const Keys esc{key::esc};
// From the welcome screen to main menu entry 3 or 6.
const Keys to_text_options = Keys{key_words::small_a, key::down, key::down};
// Up wraps from the first main menu entry to the last, so one key reaches entry 6.
const Keys to_grid = Keys{key_words::small_a, key::up};

// The order matters: an entry's position here gives its cell in the grid, its index in
// extension_enabled and the number of Down keys that reach it.
const char* const extensions[20] = {"ARC", "ARJ", "BMP", "DWC", "GIF", "HYP", "LHA", "LZH", "MOD", "PAK",
                                    "PCX", "RAR", "SCx", "SDN", "SQZ", "TGA", "VOC", "WAV", "ZIP", "ZOO"};

// Two columns of ten entries, 14 cells apart: RAR, index 11, is at x = 29 + 14 = 43 and y = 6 + 1
// = 7. The value starts 5 cells right of the label.
int grid_x(int i) { return 29 + 14 * (i / 10); }
int grid_y(int i) { return 6 + i % 10; }

// The one grid entry shown highlighted; -1 when none or several are.
int highlighted_extension() {
    int found = -1;
    for (int i = 0; i < 20; ++i) {
        // The first cell of a label stands for the whole entry. All pages of the grid use the same
        // cells, so this works on each of them.
        if (screen_test::attribute_at(grid_x(i), grid_y(i)) != 113) continue;
        if (found >= 0) return -1;
        found = i;
    }
    return found;
}

// The match is exact, "SCx" with its small x included. A name that is not in the list gives -1,
// which repeat() would turn into a huge count, so case tables must use listed names.
int index_of(const std::string& extension) {
    for (int i = 0; i < 20; ++i)
        if (extension == extensions[i]) return i;
    return -1;
}

// Each test gets its own folder and a TAGWRITE.EXE without a block, so its first run shows the
// creation values.
class OptionScreens : public ProgramTest {};

}  // namespace

TEST_F(OptionScreens, GridShowsEveryExtensionWithItsValue) {
    run(to_grid + enter);
    expect_text(27, 4, "\xD5", 12);
    expect_text(29, 18, "  <ESC> when finished", 15);
    for (int i = 0; i < 20; ++i) {
        expect_text(grid_x(i), grid_y(i), std::string(extensions[i]) + ":", i == 0 ? 113 : 7);
        expect_text(grid_x(i) + 5, grid_y(i), "Yes", 3);
    }
    EXPECT_EQ(highlighted_extension(), 0);
}

TEST_F(OptionScreens, GridMovesAsInReadingAndColumnOrder) {
    struct Case {
        const char* from;
        std::uint16_t key;
        const char* to;
    };
    // Right and Left go row by row: ARC (0), PCX (10), ARJ (1), and so on to PAK (9), ZOO (19) and
    // round to ARC. Down and Up go by index, so PAK (9) is followed by PCX (10) at the top of the
    // other column.
    const Case cases[] = {
        {"ARC", key::right, "PCX"}, {"PCX", key::right, "ARJ"}, {"ZOO", key::right, "ARC"},
        {"ARC", key::left, "ZOO"},  {"ARJ", key::left, "PCX"},  {"PCX", key::left, "ARC"},
        {"PAK", key::down, "PCX"},  {"ARC", key::up, "ZOO"},    {"ZOO", key::down, "ARC"},
        {"PCX", key::up, "PAK"},    {"PAK", key::right, "ZOO"}, {"ZOO", key::left, "PAK"},
    };
    for (const Case& c : cases) {
        // Down walks every entry in index order: that is how the start is reached.
        Keys script = to_grid + enter + repeat(key::down, index_of(c.from));
        run(script);
        // A wrong start would make the result of the move meaningless, so the test stops here.
        ASSERT_EQ(highlighted_extension(), index_of(c.from));
        run(script + Keys{c.key});
        EXPECT_EQ(highlighted_extension(), index_of(c.to)) << c.from << " then key " << std::hex << c.key;
    }
}

TEST_F(OptionScreens, OtherKeysLeaveTheGridAsItIs) {
    // The highlight is first moved off ARC; otherwise a Home that jumped to the first entry would
    // go unnoticed.
    run(to_grid + enter + Keys{key::down});
    std::vector<std::uint8_t> before = screen_test::memory();
    run(to_grid + enter + Keys{key::down, key::home, key::insert, 0x1E61, key::backspace});
    EXPECT_EQ(screen_test::memory(), before);
}

TEST_F(OptionScreens, EnterFlipsTheValueAndTheStoredByte) {
    Keys on_rar = to_grid + enter + repeat(key::down, 11);
    run(on_rar + enter);
    // The trailing space is part of the check: it shows that the last letter of "Yes" has been
    // overwritten.
    expect_text(grid_x(11) + 5, grid_y(11), "No ", 3);
    run(on_rar + enter + esc + esc);
    ConfigBlock block = saved_block();
    for (int i = 0; i < 20; ++i) EXPECT_EQ(block.extension_enabled[i], i == 11 ? 0 : 1) << i;

    // Drops the block just saved, in which RAR is off. Without this the two Enters below would
    // start from "No" and end at "No".
    test_support::write_file(tagwrite, program_bytes);
    run(on_rar + enter + enter);
    expect_text(grid_x(11) + 5, grid_y(11), "Yes", 3);
    run(on_rar + enter + enter + esc + esc);
    EXPECT_EQ(saved_block().extension_enabled[11], 1);
}

TEST_F(OptionScreens, EscBringsBackTheMainScreenExactly) {
    run(to_grid);
    std::vector<std::uint8_t> main_screen = screen_test::memory();
    // PCX is flipped and the highlight moved on before Esc, so the comparison covers a grid that
    // was really used.
    run(to_grid + enter + Keys{key::right, key::enter, key::down} + esc);
    EXPECT_EQ(screen_test::memory(), main_screen);  // the main screen shows no extension values
    run(to_text_options);
    main_screen = screen_test::memory();
    run(to_text_options + enter + Keys{key::down, key::down, key::enter} + typed("9") + enter + esc);
    EXPECT_EQ(screen_test::memory(), main_screen);
}

TEST_F(OptionScreens, TextOptionsShowTheirEntriesAndKeepTheMainHelpUntilAMove) {
    run(to_text_options + enter);
    expect_text(11, 6, "\xD5", 14);
    expect_text(13, 8, "    Use Files.BBS:", 113);
    expect_text(31, 8, " Yes", 3);
    expect_text(13, 9, "    Allfiles name:", 7);
    expect_text(31, 9, " ", 3);
    expect_text(13, 10, "Files.BBS nameoff:", 7);
    expect_text(31, 10, " 1 ", 3);
    expect_text(13, 11, "Files.BBS descoff:", 7);
    expect_text(31, 11, " 14 ", 3);
    expect_text(13, 12, " Allfiles nameoff:", 7);
    expect_text(31, 12, " 1 ", 3);
    expect_text(13, 13, " Allfiles descoff:", 7);
    expect_text(31, 13, " 31 ", 3);
    // This is still the main menu's help for the entry that opened the screen; the first entry's
    // own help differs, as the last check of this test shows.
    expect_text(10, 20, "      Press <ENTER> to change AllFiles/Files.BBS options      ", 3);

    run(to_text_options + enter + Keys{key::down});
    expect_text(13, 8, "    Use Files.BBS:", 7);
    expect_text(13, 9, "    Allfiles name:", 113);
    expect_text(10, 20, "         Location of allfiles list (BLANK to disable)         ", 3);
    run(to_text_options + enter + Keys{key::up});
    expect_text(13, 13, " Allfiles descoff:", 113);
    expect_text(10, 20, "  Allfiles description column offset (start) (Default is 31)  ", 3);
    // Six entries, so six Downs come round to the first one, now with its own help.
    run(to_text_options + enter + repeat(key::down, 6));
    expect_text(13, 8, "    Use Files.BBS:", 113);
    expect_text(10, 20, "      Should Tagwright get descriptions from Files.BBS?       ", 3);
}

TEST_F(OptionScreens, NumberFieldsStoreTheLowEightBitsOfWhatIsTyped) {
    struct Case {
        const char* typed;
        std::uint8_t stored;
        const char* shown;
    };
    // A "$" starts a hexadecimal number, so "$f" is 15; -1 keeps its low eight bits, 255; "1x" is
    // no number and gives 0. Letters are shown in capitals.
    const Case cases[] = {{"5", 5, "5 "}, {"-1", 255, "-1"}, {"$f", 15, "$F"}, {"1x", 0, "1X"}, {"31", 31, "31"}};
    for (const Case& c : cases) {
        // The first typed character replaces the old value instead of joining it: "5" typed over 1
        // gives 5, not 15 or 51.
        Keys edit = to_text_options + enter + Keys{key::down, key::down, key::enter} + typed(c.typed) + enter;
        run(edit);
        expect_text(32, 10, c.shown, 3);  // as typed until the screen is drawn again
        run(edit + esc + esc);
        EXPECT_EQ(saved_block().files_bbs_nameoff, c.stored) << c.typed;
        // Makes the next case start from the creation value again, not from the number this one
        // stored.
        test_support::write_file(tagwrite, program_bytes);
    }
}

TEST_F(OptionScreens, NumberEditedWithEnterAloneKeepsItsValue) {
    run(to_text_options + enter + repeat(key::up, 1) + enter + enter + esc + esc);
    EXPECT_EQ(saved_block().allfiles_descoff, 31);
    // After Esc the main menu is still on the text options, so a single Enter opens them again.
    run(to_text_options + enter + repeat(key::up, 1) + enter + enter + esc + enter);
    expect_text(31, 13, " 31 ", 3);  // drawn again from the stored value
}

TEST_F(OptionScreens, ColumnNumberConversion) {
    struct Case {
        const char* text;
        std::uint8_t value;
    };
    // Spaces are skipped before the number but spoil it after; a sign may stand before "$". Text
    // that is no complete number gives 0, as does an empty one. Larger values wrap at 256: 300 -
    // 256 = 44, and $1FF = 511 leaves 255.
    const Case cases[] = {{"7", 7},   {"31", 31},   {"", 0},    {"-1", 255}, {"$F", 15}, {"1X", 0},
                          {" 5", 5},  {"5 ", 0},    {"+3", 3},  {"$", 0},    {"-", 0},   {"-$1", 255},
                          {"300", 44}, {"$1FF", 255}, {"1-", 0}, {"$G", 0}};
    for (const Case& c : cases) EXPECT_EQ(column_number(c.text), c.value) << '"' << c.text << '"';
}

TEST_F(OptionScreens, UseFilesBbsToggles) {
    run(to_text_options + enter + enter);
    // The value is drawn with a space before it at column 31, so its first letter is at 32.
    expect_text(32, 8, "No ", 3);
    run(to_text_options + enter + enter + esc + esc);
    EXPECT_EQ(saved_block().use_files_bbs, 0);
}

TEST_F(OptionScreens, MissingAllfilesListWarnsOverTheTextOptionsScreen) {
    Keys edit = to_text_options + enter + Keys{key::down, key::enter} + typed("c:\\ra\\allfiles.txt") + enter;
    run(edit + Keys{key::up});  // a last key, so that the run stops with the screen still open
    // The warning stays up for one timed delay and is gone afterwards, so it can only be read from
    // the screen copy kept with that delay.
    ASSERT_EQ(screen_test::delays().size(), 1u);
    const std::vector<std::uint8_t>& during = screen_test::delays()[0].screen;
    EXPECT_EQ(text_in(during, 30, 8, 22), "Warning:  No such file");
    EXPECT_EQ(text_in(during, 13, 10, 18), "Files.BBS nameoff:") << "the text-options screen is under the warning";
    expect_text(13, 8, "    Use Files.BBS:", 113);
    expect_text(31, 9, " C:\\RA\\ALLFILES.TXT", 3);

    // The warning does not reject the name: it is stored all the same, in capitals.
    run(edit + esc + esc);
    ConfigBlock block = saved_block();
    EXPECT_EQ(block.allfiles_name.length, 18);
    // The length is kept apart from the characters, so the string is built from a count and not
    // from a terminating zero.
    EXPECT_EQ(std::string(block.allfiles_name.chars, 18), "C:\\RA\\ALLFILES.TXT");
}

TEST_F(OptionScreens, EmptyAllfilesNameShowsNoWarning) {
    run(to_text_options + enter + Keys{key::down, key::enter, key::enter});
    EXPECT_TRUE(screen_test::delays().empty());
}

// ---- The grid's second page: the newer kinds and the newer variants --------------

namespace {

constexpr std::uint16_t page_down = 0x5100, page_up = 0x4900;
// The labels are padded to four cells. The position is also the bit in reserved_word, except for
// the last entry, "Var:", which is position 18 but uses bit 31.
const char* const newer_labels[19] = {"PNG:", "JPG:", "LBM:", "FLI:", "MP3:", "OGG:", "FLA:", "AIF:", "AU: ", "XM: ",
                                      "S3M:", "IT: ", "MTM:", "STM:", "MID:", "ANS:", "7Z: ", "ACE:", "Var:"};

}  // namespace

// The host build has a third page, of the host-only rows; the DOS build has two.
TEST_F(OptionScreens, PageTwoShowsTheNewerKindsAndThePageKeysInTheFrame) {
    run(to_grid + enter);
    expect_text(44, 20, " PgDn 1/3 ", 12);
    std::vector<std::uint8_t> page_one = screen_test::memory();
    run(to_grid + enter + Keys{page_down});
    // The page text ends at the same column on each page: 39 + 15 and 44 + 10 both stop before 54.
    expect_text(39, 20, " PgUp PgDn 2/3 ", 12);
    expect_text(29, 18, "  <ESC> when finished", 15);
    for (int i = 0; i < 19; ++i) {
        expect_text(grid_x(i), grid_y(i), newer_labels[i], i == 0 ? 113 : 7);
        expect_text(grid_x(i) + 5, grid_y(i), "Yes", 3);
    }
    // Eight cells cover a label, the gap and a value, so any rest of page one's "ZOO: Yes" would
    // show up here.
    expect_text(grid_x(19), grid_y(19), "        ", 12);  // no twentieth entry: the box alone
    // PgUp on page one changes nothing; PgUp goes back.
    run(to_grid + enter + Keys{page_up});
    EXPECT_EQ(screen_test::memory(), page_one);
    run(to_grid + enter + Keys{page_down, page_up});
    expect_text(grid_x(19), grid_y(19), "ZOO:", 7);
    EXPECT_EQ(highlighted_extension(), 0);
}

namespace {

// "WEBP" and "Song" fill all four label cells, which leaves no room for a colon.
const char* const host_labels[17] = {"MP4:", "MKV:", "AVI:", "M4A:", "WEBP", "TIF:", "ISO:", "SID:", "NSF:",
                                     "SPC:", "VGM:", "Song", "EXE:", "TTF:", "PDF:", "Doc:", "DEB:"};

}  // namespace

TEST_F(OptionScreens, PageThreeShowsTheLinuxKindsAndSetsBitsFrom18) {
    run(to_grid + enter + Keys{page_down, page_down});
    expect_text(44, 20, " PgUp 3/3 ", 12);
    expect_text(29, 17, "Linux kinds: not on DOS", 7);
    for (int i = 0; i < 17; ++i) {
        expect_text(grid_x(i), grid_y(i), host_labels[i], i == 0 ? 113 : 7);
        expect_text(grid_x(i) + 5, grid_y(i), "Yes", 3);
    }
    expect_text(grid_x(17), grid_y(17), "        ", 12);
    // PgDn on the last page changes nothing; PgUp goes back to page two.
    std::vector<std::uint8_t> page_three = screen_test::memory();
    run(to_grid + enter + Keys{page_down, page_down, page_down});
    EXPECT_EQ(screen_test::memory(), page_three);
    run(to_grid + enter + Keys{page_down, page_down, page_up});
    expect_text(39, 20, " PgUp PgDn 2/3 ", 12);
    // Up from the first entry goes to the last, the one of the right column.
    run(to_grid + enter + Keys{page_down, page_down, key::up});
    EXPECT_EQ(highlighted_extension(), 16);

    // WEBP (bit 22) and VGM (bit 28) switched off; the other switches stay on.
    Keys script = to_grid + enter + Keys{page_down, page_down} + repeat(key::down, 4) + enter + repeat(key::down, 6) + enter;
    run(script);
    expect_text(grid_x(4) + 5, grid_y(4), "No ", 3);
    expect_text(grid_x(10) + 5, grid_y(10), "No ", 3);
    run(script + esc + esc);
    ConfigBlock block = saved_block();
    // A set bit means switched off, so a word of 0 has every kind on. This page counts from bit
    // 18: WEBP is entry 4, 18 + 4 = 22, and VGM is entry 10, 18 + 10 = 28.
    EXPECT_EQ(block.reserved_word, (1u << 22) | (1u << 28));
    EXPECT_EQ(block.spare_byte, 0);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(block.extension_enabled[i], 1) << i;

    // PDF, past reserved_word's bits, is bit 1 of spare_byte.
    Keys pdf = to_grid + enter + Keys{page_down, page_down} + repeat(key::down, 14) + enter;
    // TAGWRITE.EXE is not reset here on purpose of the last check: this run starts with WEBP and
    // VGM off, and their bits must survive a change to spare_byte.
    run(pdf + esc + esc);
    EXPECT_EQ(saved_block().spare_byte, 1u << 1);
    EXPECT_EQ(saved_block().reserved_word, (1u << 22) | (1u << 28));
}

// The right column has nine entries, so the bottom row has only entry 9. Right from 18 therefore
// goes to 9 and from there round to 0, while Left from 0 goes to 9. Down from 9 still goes to 10.
TEST_F(OptionScreens, PageTwoMovesOverItsNineteenEntries) {
    struct Case {
        int from;
        std::uint16_t key;
        int to;
    } cases[] = {
        {0, key::up, 18},    {18, key::down, 0},  {9, key::down, 10}, {0, key::right, 10}, {10, key::right, 1},
        {9, key::right, 0},  {0, key::left, 9},   {8, key::right, 18}, {18, key::right, 9}, {18, key::left, 8},
    };
    for (const Case& c : cases) {
        Keys script = to_grid + enter + Keys{page_down} + repeat(key::down, c.from);
        run(script);
        ASSERT_EQ(highlighted_extension(), c.from);
        run(script + Keys{c.key});
        EXPECT_EQ(highlighted_extension(), c.to) << c.from << " then key " << std::hex << c.key;
    }
}

TEST_F(OptionScreens, PageTwoEnterSetsTheSwitchBitsOfTheReservedWord) {
    // MP3 (bit 4), ACE (bit 17) and the newer variants (bit 31) switched off.
    Keys script = to_grid + enter + Keys{page_down} + repeat(key::down, 4) + enter + repeat(key::down, 13) + enter +
                  Keys{key::down, key::enter};
    run(script);
    expect_text(grid_x(4) + 5, grid_y(4), "No ", 3);
    expect_text(grid_x(17) + 5, grid_y(17), "No ", 3);
    expect_text(grid_x(18) + 5, grid_y(18), "No ", 3);
    run(script + esc + esc);
    ConfigBlock block = saved_block();
    // The constants are unsigned because bit 31 is the top bit of a 32-bit word.
    EXPECT_EQ(block.reserved_word, (1u << 4) | (1u << 17) | (1u << 31));
    for (int i = 0; i < 20; ++i) EXPECT_EQ(block.extension_enabled[i], 1) << i;

    // Switched back on, the word is 0 again; an old entry's switch stays apart.
    test_support::write_file(tagwrite, program_bytes);
    // The script first switches the three entries off again, then the added keys go back from 18
    // to 17 to 4 and flip each one on. Starting from the saved block instead would end with all
    // three off.
    run(script + Keys{key::enter, key::up, key::enter} + repeat(key::up, 13) + enter + esc + esc);
    EXPECT_EQ(saved_block().reserved_word, 0u);
}
