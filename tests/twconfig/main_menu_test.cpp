// TWCONFIG's whole run on the headless screen: start checks, welcome, the main
// screen and menu, and the block that TAGWRITE.EXE holds afterwards.

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/twconfig/twconfig_fixture.h"

using namespace twconfig_test;

namespace {

// Leaves the welcome screen. Scripts for a TAGWRITE.EXE without a block begin with it; once a
// block is there, no welcome comes and the key would reach the menu.
const Keys any_key{key_words::small_a};
const Keys esc{key::esc};
const Keys enter{key::enter};

const char* const main_help[6] = {
    "The location of your archiving programs  (ex: C:\\UTIL\\ARCHIVE)",
    "     Path and name of external editor  (BLANK to disable)     ",
    "      Press <ENTER> to change AllFiles/Files.BBS options      ",
    "     Should Tagwright import .ADS files for .LHA files?      ",
    "     Should Tagwright import .SDA files for .SDN files?      ",
    "              Press <ENTER> to choose extensions              ",
};

const char* const main_labels[6] = {"Archivers path:", "   Editor name:", "  Text options:",
                                    " Retrieve .ADS:", " Retrieve .SDA:", "    Extensions:"};

std::string repeated(int count, char c) { return std::string(static_cast<std::size_t>(count), c); }

// A help text as the help row shows it: blanks behind it up to column 71.
std::string help_row(const char* text) {
    // The row has 62 cells, columns 10 to 71. A longer text would make the count negative, and the
    // cast in repeated would turn that into a huge length.
    std::string row = text;
    return row + repeated(62 - static_cast<int>(row.size()), ' ');
}

class MainMenu : public ProgramTest {
protected:
    // The record bytes of a block.
    static std::string record_of(const ConfigBlock& block) {
        return test_support::config_block_bytes(block).substr(config_marker_size, config_record_size);
    }
};

}  // namespace

TEST_F(MainMenu, FirstRunShowsTheWelcomeScreenOnce) {
    // With no keys the run stops at the welcome screen, which is what the checks look at;
    // TAGWRITE.EXE must still be untouched at that point.
    run({});
    expect_text(1, 1, repeated(80, ' '), 15);
    EXPECT_EQ(screen_test::text_at(1, 2, 7), "Welcome");
    EXPECT_NE(screen_test::text_at(1, 2, 80).find("Tagwright"), std::string::npos);
    expect_text(1, 3, repeated(80, ' '), 15);
    expect_text(1, 4, "PLEASE  read the documentation  before using this program.  It explains many", 15);
    expect_text(1, 5, "options you won't be able to configure correctly without reading it.  If you", 15);
    expect_text(1, 6, "haven't already, it may be 5-10 of the most exciting minutes of your life!!!", 15);
    expect_text(1, 7, "It's quite small, and a bit humorous.  This screen will be shown  only once.", 15);
    EXPECT_EQ(test_support::read_file(tagwrite), program_bytes);
}

TEST_F(MainMenu, MainScreenAfterTheWelcomeKey) {
    run(any_key);
    // Title row and bottom row: lines in blue, texts in white.
    expect_text(1, 1, repeated(27, '\xC4') + "\xB4", 1);
    // 23 characters from column 29 reach column 51, so the right part of the line starts at 52 and
    // its 28 line characters end at column 80. In the bottom row 21 characters from 30 reach 50.
    expect_text(29, 1, " Tagwright Setup v1.00 ", 15);
    expect_text(52, 1, "\xC3" + repeated(28, '\xC4'), 1);
    expect_text(1, 25, repeated(28, '\xC4') + "\xB4", 1);
    expect_text(30, 25, " <ESC> when finished ", 15);
    expect_text(51, 25, "\xC3" + repeated(29, '\xC4'), 1);
    // Background, boxes and shadows.
    expect_text(1, 2, repeated(80, '\xB1'), 7);
    expect_text(1, 24, repeated(80, '\xB1'), 7);
    expect_text(9, 5, "\xD5" + repeated(62, '\xCD') + "\xB8", 11);
    expect_text(9, 14, "\xD4" + repeated(62, '\xCD') + "\xBE", 11);
    expect_text(10, 15, repeated(66, '\xB1'), 8);
    expect_text(9, 19, "\xD5", 13);
    expect_text(9, 21, "\xD4", 13);
    expect_text(10, 22, repeated(66, '\xB1'), 8);
    // The entries: the first highlighted, values in cyan.
    expect_text(11, 7, main_labels[0], 113);
    // Entry n stands in row n + 6, so the second is in row 8. Labels are 15 characters from column
    // 11, which leaves column 26 for the values.
    for (int n = 2; n <= 6; ++n) expect_text(11, n + 6, main_labels[n - 1], 7);
    expect_text(26, 7, " ", 3);
    expect_text(27, 7, " ", 11);
    expect_text(26, 10, " Yes", 3);
    expect_text(26, 11, " Yes", 3);
    expect_text(10, 20, help_row(main_help[0]), 3);
    EXPECT_EQ(screen_test::cursor_type(), 0x2607);
}

TEST_F(MainMenu, EscOnTheFirstRunAppendsTheCreationBlock) {
    run(any_key + esc);
    // The block is added behind the program's own bytes, which must stay as they were.
    EXPECT_EQ(test_support::read_file(tagwrite), program_bytes + creation_block_bytes());
    // The run ends on a screen cleared in the attribute it had at start (not the
    // cyan of the values last written), with the underline cursor back.
    ASSERT_NE(platform::console_start_attribute(), 3);
    for (int y = 1; y <= 25; ++y) expect_text(1, y, repeated(80, ' '), platform::console_start_attribute());
    EXPECT_EQ(platform::console_attribute(), platform::console_start_attribute());
    EXPECT_EQ(screen_test::cursor_type(), 0x0607);
}

TEST_F(MainMenu, OnAMonochromeDisplayTheMenuAndGridHighlightIsReverseVideo) {
    struct Case {
        std::uint8_t crt_port_low;  // 03D4h colour, 03B4h monochrome
        std::uint8_t highlight;
    };
    for (const Case& c : {Case{0xB4, 0x70}, Case{0xD4, 113}}) {
        std::uint8_t area[256];
        host_test::boot_state_bda(area);
        // Offset 63h of the BIOS data area is the low byte of the display controller's port
        // address, and the highlight has to follow from it.
        area[0x63] = c.crt_port_low;
        host_test::use_bda(area);
        // Without Esc nothing is saved, so the second run below is a first run again and needs
        // any_key too.
        run(any_key + Keys{key::down});
        expect_text(11, 7, main_labels[0], 7);
        expect_text(11, 8, main_labels[1], c.highlight);
        // The extension grid: ARC highlighted first.
        run(any_key + Keys{key::up, key::enter});
        expect_text(29, 6, "ARC:", c.highlight);
        expect_text(29, 7, "ARJ:", 7);
        // The area is local to this pass of the loop and has to be given up before the pass ends.
        host_test::use_bda(nullptr);
    }
}

TEST_F(MainMenu, LaterRunShowsNoWelcomeAndRewritesTheBlockInPlace) {
    ConfigBlock block = creation_config_block();
    block.files_bbs_nameoff = 9;
    block.spare_byte = 0x77;  // carried through
    give_block(block);
    run({});
    expect_text(29, 1, " Tagwright Setup v1.00 ", 15);
    run(Keys{key::down, key::down, key::down, key::enter} + esc);
    std::string after = test_support::read_file(tagwrite);
    // One block behind the program, not two: the save replaced the one that was there.
    ASSERT_EQ(after.size(), program_bytes.size() + config_block_size);
    // Three times Down leads to Retrieve .ADS, and Enter turned it from Yes to No; the rest of the
    // record must come back as it was given.
    block.retrieve_ads = 0;
    EXPECT_EQ(record(), record_of(block));
}

TEST_F(MainMenu, ArchiversPathIsStoredInCapitalsWithBackslashAndWarnedAbout) {
    run(any_key + enter + typed("c:\\util\\archive") + enter + esc);
    EXPECT_EQ(config_text(saved_block().archivers_path), "C:\\UTIL\\ARCHIVE\\");
    // The warning is gone again by the end of the run, so it is read from the copy of the screen
    // kept with the delay.
    ASSERT_EQ(screen_test::delays().size(), 1u);
    const std::vector<std::uint8_t>& during = screen_test::delays()[0].screen;
    EXPECT_EQ(text_in(during, 29, 8, 26), "Warning: Invalid directory");
    EXPECT_EQ(attribute_in(during, 29, 8), 0x4E);
}

TEST_F(MainMenu, WarningLeavesTheMainScreenExactlyAsItWas) {
    const Keys script = any_key + enter + typed("c:\\util\\archive") + enter;
    // Where C:\UTIL\ARCHIVE exists no warning comes: that screen is the one to get back.
    ASSERT_EQ(system(("mkdir -p " + dir / "UTIL/ARCHIVE").c_str()), 0);
    // Makes drive C the temporary folder, so that C:\UTIL\ARCHIVE is the folder just made. It is
    // unset before the second run, which needs the path to be missing.
    setenv("TAGWRIGHT_DRIVE_C", dir.path().c_str(), 1);
    run(script);
    unsetenv("TAGWRIGHT_DRIVE_C");
    ASSERT_TRUE(screen_test::delays().empty());
    std::vector<std::uint8_t> without_warning = screen_test::memory();

    // Bytes without a block make the next run a first run, as the any_key in the script expects.
    test_support::write_file(tagwrite, program_bytes);
    run(script);
    ASSERT_EQ(screen_test::delays().size(), 1u);
    EXPECT_EQ(screen_test::memory(), without_warning);
    // A blank and 15 characters fill columns 26 to 41, so the added backslash is at 42.
    expect_text(26, 7, " C:\\UTIL\\ARCHIVE", 3);
    expect_text(42, 7, "\\", 3);
    expect_text(11, 7, main_labels[0], 113);
    expect_text(10, 20, help_row(main_help[0]), 3);
}

TEST_F(MainMenu, ExistingArchiversFolderGivesNoWarning) {
    std::string folder = dir / "ARC";
    ASSERT_EQ(system(("mkdir " + folder).c_str()), 0);
    setenv("TAGWRIGHT_DRIVE_Q", dir.path().c_str(), 1);
    run(any_key + enter + typed("q:\\arc") + enter + esc);
    unsetenv("TAGWRIGHT_DRIVE_Q");
    EXPECT_EQ(config_text(saved_block().archivers_path), "Q:\\ARC\\");
    EXPECT_TRUE(screen_test::delays().empty());
}

TEST_F(MainMenu, FortyCharacterPathHasNoRoomForTheBackslash) {
    // 3 + 37 characters fill the 40 of the field, and the path is kept whole rather than shortened
    // to fit a backslash.
    std::string path = "C:\\" + repeated(37, 'A');
    run(any_key + enter + typed(path) + enter + esc);
    EXPECT_EQ(config_text(saved_block().archivers_path), path);
}

TEST_F(MainMenu, EmptyArchiversPathIsStoredAsALoneBackslash) {
    // The first run starts with an empty path, on which Backspace changes nothing, so Enter
    // returns an empty text.
    run(any_key + enter + Keys{key::backspace} + enter + esc);
    EXPECT_EQ(config_text(saved_block().archivers_path), "\\");
}

TEST_F(MainMenu, EditorNameEmptyGivesNoWarningAMissingFileDoes) {
    run(any_key + Keys{key::down} + enter + enter + esc);
    EXPECT_TRUE(screen_test::delays().empty());
    EXPECT_EQ(config_text(saved_block().editor_name), "");

    test_support::write_file(tagwrite, program_bytes);
    const Keys edit_missing = any_key + Keys{key::down} + enter + typed("c:\\edit\\qe.exe") + enter;
    // Ends with the main screen open so that the row can be looked at. The later run, with Esc
    // added, is the one that saves.
    run(edit_missing);
    ASSERT_EQ(screen_test::delays().size(), 1u);
    EXPECT_EQ(text_in(screen_test::delays()[0].screen, 30, 8, 22), "Warning:  No such file");
    expect_text(26, 8, " C:\\EDIT\\QE.EXE ", 3);  // shown without a backslash
    run(edit_missing + esc);
    EXPECT_EQ(config_text(saved_block().editor_name), "C:\\EDIT\\QE.EXE");
}

TEST_F(MainMenu, UpFromTheFirstEntryHighlightsTheLast) {
    run(any_key + Keys{key::up});
    expect_text(11, 12, main_labels[5], 113);
    expect_text(11, 7, main_labels[0], 7);
    expect_text(10, 20, help_row(main_help[5]), 3);
}

TEST_F(MainMenu, DownWalksEveryEntryWithItsHelpAndWraps) {
    for (int presses = 1; presses <= 6; ++presses) {
        SCOPED_TRACE(presses);
        run(any_key + repeat(key::down, presses));
        // One press leads to entry 2, five to entry 6, and the sixth, 6 % 6 + 1 = 1, back to the
        // first.
        int n = presses % 6 + 1;
        for (int m = 1; m <= 6; ++m) expect_text(11, m + 6, main_labels[m - 1], m == n ? 113 : 7);
        expect_text(10, 20, help_row(main_help[n - 1]), 3);
    }
}

TEST_F(MainMenu, RetrieveEntriesToggle) {
    // .ADS once, .SDA three times.
    const Keys toggles = any_key + Keys{key::down, key::down, key::down, key::enter, key::down, key::enter, key::enter, key::enter};
    // Three presses take .SDA from Yes to No, Yes and No again, which tells a toggle from an entry
    // that can just be set to No.
    run(toggles);
    expect_text(26, 10, " No ", 3);
    expect_text(26, 11, " No ", 3);
    run(toggles + esc);
    EXPECT_EQ(saved_block().retrieve_ads, 0);
    EXPECT_EQ(saved_block().retrieve_sda, 0);
}

TEST_F(MainMenu, DamagedTextFieldIsShownAndSavedAsItsFirstFortyCharacters) {
    ConfigBlock block = creation_config_block();
    // The length byte claims 200 characters where the field holds 40; the program must go by the
    // field and write 40 back.
    block.editor_name.length = 200;
    for (int i = 0; i < 40; ++i) block.editor_name.chars[i] = static_cast<char>('A' + i % 26);
    give_block(block);
    run(esc);
    ConfigBlock saved = saved_block();
    std::string forty(block.editor_name.chars, 40);
    EXPECT_EQ(saved.editor_name.length, 40);
    EXPECT_EQ(std::string(saved.editor_name.chars, 40), forty);
    run({});
    expect_text(27, 8, forty, 3);
}

TEST_F(MainMenu, MissingTagwriteEndsOnTheFatalScreenAndWritesNothing) {
    std::remove(tagwrite.c_str());
    // The fatal screen reads a line up to Enter, shown in row 5 as typed. Esc is there to be left
    // over: one key still waiting shows that nothing read on.
    run(typed("ok") + enter + esc);
    EXPECT_EQ(screen_test::keys_left(), 1u) << "the line ended with Enter and the program with it";
    expect_text(1, 1, "The Tagwright Configuration v1.00 for RA 2", 15);
    expect_text(1, 2, repeated(80, '\xC4'), 15);
    expect_text(1, 3, "\xFE TAGWRITE.EXE must be in the same directory as TWCONFIG.EXE for configuration!", 15);
    expect_text(1, 4, "\xFE Press <ENTER> to exit.", 15);
    EXPECT_EQ(screen_test::text_at(1, 5, 3), "ok ");
    EXPECT_FALSE(test_support::exists(tagwrite));
}
