// The screen kit on the headless screen console: what each primitive leaves in
// screen memory, cell by cell.

#include <gtest/gtest.h>

#include <functional>

#include "tests/twconfig/twconfig_fixture.h"

using namespace twconfig_test;

namespace {

// Fills the screen with a pattern, so that what a primitive leaves alone shows.
void fill_pattern() {
    // Attributes run from 0x10 to 0x16 by row and characters from A to Z along both axes, so a
    // cell moved by one row or column is noticed. None of them equals the shadow's attribute 8, a
    // blank or a frame character.
    for (int y = 1; y <= 25; ++y) {
        platform::console_set_attribute(static_cast<std::uint8_t>(0x10 + y % 7));
        for (int x = 1; x <= 80; ++x) {
            char c = static_cast<char>('A' + (x + y) % 26);
            platform::console_goto(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y));
            platform::console_write(std::string_view(&c, 1));
        }
    }
}

struct Cell {
    std::uint8_t ch, attribute;
};

// What draw_box(x1, y1, x2, y2, colour, background) leaves at (x, y), given the
// pattern underneath.
Cell expected_box_cell(const std::vector<std::uint8_t>& before, int x1, int y1, int x2, int y2,
                       std::uint8_t box_attribute, int x, int y) {
    // Each cell is two bytes, character then attribute, in rows of 80: (1, 1) is at offset 0, (9,
    // 5) at (4 * 80 + 8) * 2 = 656, and the last cell at 3998.
    std::uint8_t under = before[static_cast<std::size_t>(((y - 1) * 80 + (x - 1)) * 2)];
    std::uint8_t under_attribute = before[static_cast<std::size_t>(((y - 1) * 80 + (x - 1)) * 2 + 1)];
    bool inside = x >= x1 && x <= x2 && y >= y1 && y <= y2;
    // The shadow is an L, two columns to the right and one row down. For the box 8,5 to 73,14 it
    // covers columns 10 to 75 of row 15 and columns 74 and 75 of rows 6 to 15.
    bool shadow_row = y == y2 + 1 && x >= x1 + 2 && x <= x2 + 2;
    bool shadow_columns = x >= x2 + 1 && x <= x2 + 2 && y >= y1 + 1 && y <= y2 + 1;
    // Shadow cells lie outside the box, so they must be tested before the return for outside
    // cells. They keep their character and change only the attribute.
    if (shadow_row || shadow_columns) return {under, 8};
    if (!inside) return {under, under_attribute};
    bool top = y == y1, bottom = y == y2;
    // The frame stands one column in from each side; columns x1 and x2 are blank margins in the
    // box's colour and fall through to the last return.
    if (x == x1 + 1) return {static_cast<std::uint8_t>(top ? 0xD5 : bottom ? 0xD4 : 0xB3), box_attribute};
    if (x == x2 - 1) return {static_cast<std::uint8_t>(top ? 0xB8 : bottom ? 0xBE : 0xB3), box_attribute};
    if ((top || bottom) && x > x1 + 1 && x < x2 - 1) return {0xCD, box_attribute};
    return {' ', box_attribute};
}

void expect_box(const std::vector<std::uint8_t>& before, int x1, int y1, int x2, int y2, std::uint8_t box_attribute) {
    for (int y = 1; y <= 25; ++y) {
        for (int x = 1; x <= 80; ++x) {
            Cell want = expected_box_cell(before, x1, y1, x2, y2, box_attribute, x, y);
            // The first wrong cell ends the check, which avoids up to 2000 messages. An ASSERT
            // leaves only this helper; the calling test goes on.
            ASSERT_EQ(screen_test::char_at(x, y), want.ch) << "character at (" << x << ", " << y << ")";
            ASSERT_EQ(screen_test::attribute_at(x, y), want.attribute) << "attribute at (" << x << ", " << y << ")";
        }
    }
}

}  // namespace

TEST(ScreenKit, VideoSegmentFollowsTheCrtPortInTheBiosDataArea) {
    std::uint8_t area[256];
    host_test::boot_state_bda(area);
    host_test::use_bda(area);
    area[0x63] = 0xB4;  // 03B4h: a monochrome adapter
    detect_video_segment();
    EXPECT_EQ(video_segment, 0xB000);
    // Now the port reads 03D4h, a colour adapter. Only the low byte changes; the high byte stays
    // as the boot state set it.
    area[0x63] = 0xD4;
    detect_video_segment();
    EXPECT_EQ(video_segment, 0xB800);
    // The area is a local array, so the console must let go of it before the test returns.
    host_test::use_bda(nullptr);
}

TEST(ScreenKit, MainMenuBoxHasFrameClearedInsideAndShadowOverWhatWasThere) {
    screen_test::start();
    fill_pattern();
    std::vector<std::uint8_t> before = screen_test::memory();
    draw_box(8, 5, 73, 14, 11, 0);
    expect_box(before, 8, 5, 73, 14, 11);
    // The shadow's attribute stays current after the call, so code that writes into a new box must
    // set its own colour first.
    EXPECT_EQ(platform::console_attribute(), 8);
    // The corners as placed on the main screen.
    EXPECT_EQ(screen_test::char_at(9, 5), 0xD5);
    EXPECT_EQ(screen_test::char_at(72, 5), 0xB8);
    EXPECT_EQ(screen_test::char_at(9, 14), 0xD4);
    EXPECT_EQ(screen_test::char_at(72, 14), 0xBE);
}

TEST(ScreenKit, BoxColoursCombineForegroundAndBackgroundWithoutBlink) {
    screen_test::start();
    draw_box(26, 7, 57, 9, 14, 4);
    // The attribute is background * 16 + colour: 4 * 16 + 14 = 78, or 0x4E.
    EXPECT_EQ(screen_test::attribute_at(27, 7), 0x4E);
    EXPECT_EQ(screen_test::attribute_at(26, 8), 0x4E);
    screen_test::start();
    // The colour keeps four bits (31 becomes 15) and the background three (15 becomes 7), giving
    // 0x7F. Bit 7, the blink bit, stays clear.
    draw_box(2, 2, 10, 5, 31, 15);  // out-of-range colours keep to their bits
    EXPECT_EQ(screen_test::attribute_at(3, 2), 0x7F);
}

TEST(ScreenKit, BoxesAtTheEdgesAreClippedToTheScreen) {
    struct Case {
        int x1, y1, x2, y2;
    };
    // In turn: the whole shadow falls off the screen; only one shadow column fits, at column 80;
    // the shadow's row is lost below while its columns remain; and the box itself runs past both
    // edges. Clipping cuts and doesn't shrink: in the last case no right side is drawn at column
    // 80.
    for (Case c : {Case{60, 20, 80, 25}, Case{70, 3, 79, 10}, Case{1, 22, 30, 25}, Case{75, 24, 90, 30}}) {
        // A failure inside expect_box names only the cell, so this adds which box it was.
        SCOPED_TRACE(testing::Message() << "box " << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2);
        screen_test::start();
        fill_pattern();
        std::vector<std::uint8_t> before = screen_test::memory();
        draw_box(c.x1, c.y1, c.x2, c.y2, 14, 1);
        expect_box(before, c.x1, c.y1, c.x2, c.y2, 0x1E);
    }
}

TEST(ScreenKit, ShadowKeepsCharactersAndDimsThem) {
    screen_test::start();
    fill_pattern();
    std::vector<std::uint8_t> before = screen_test::memory();
    // Both corners belong to the shadow, so 3 by 2 cells change.
    draw_shadow(5, 3, 7, 4);
    for (int y = 1; y <= 25; ++y) {
        for (int x = 1; x <= 80; ++x) {
            std::size_t at = static_cast<std::size_t>(((y - 1) * 80 + (x - 1)) * 2);
            bool shaded = x >= 5 && x <= 7 && y >= 3 && y <= 4;
            EXPECT_EQ(screen_test::char_at(x, y), before[at]);
            EXPECT_EQ(screen_test::attribute_at(x, y), shaded ? 8 : before[at + 1]);
        }
    }
}

TEST(ScreenKit, ScreenCharacterIsReadFromScreenMemory) {
    screen_test::start();
    platform::console_set_attribute(0x1F);
    // The last cell is the risky one: if writing it scrolled the screen, the character would move
    // up to row 24 and the read below would miss it.
    write_at(80, 25, "\xDB");
    write_at(1, 1, "Q");
    // A character above 0x7F must come back as an unsigned byte, not as a negative number.
    EXPECT_EQ(screen_char_at(80, 25), 0xDB);
    EXPECT_EQ(screen_char_at(1, 1), 'Q');
    EXPECT_EQ(screen_test::attribute_at(80, 25), 0x1F);
}

TEST(ScreenKit, SavedScreenComesBackWhole) {
    screen_test::start();
    fill_pattern();
    // 80 columns * 25 rows * 2 bytes; the caller supplies the buffer.
    std::uint8_t saved[4000];
    save_screen(saved);
    std::vector<std::uint8_t> before = screen_test::memory();
    draw_box(1, 1, 80, 25, 15, 2);
    // Makes sure that the box really changed the screen; otherwise the comparison after restoring
    // would prove nothing.
    EXPECT_NE(screen_test::memory(), before);
    restore_screen(saved);
    EXPECT_EQ(screen_test::memory(), before);
}

TEST(ScreenKit, CycleIndexWrapsAtBothEnds) {
    struct Case {
        std::uint8_t low, high;
        bool forward;
        std::uint8_t index, expected;
    };
    // Both limits belong to the range. The last case matters most for a byte: stepping back from 0
    // must give 19 and not wrap to 255.
    for (Case c : {Case{1, 6, true, 6, 1}, Case{1, 6, false, 1, 6}, Case{1, 6, true, 3, 4}, Case{1, 6, false, 3, 2},
                   Case{0, 19, true, 19, 0}, Case{0, 19, false, 0, 19}}) {
        std::uint8_t index = c.index;
        cycle_index(c.low, c.high, c.forward, index);
        // The casts make the values print as numbers; a uint8_t would print as a character.
        EXPECT_EQ(index, c.expected) << int(c.low) << ".." << int(c.high) << (c.forward ? " forward from " : " back from ")
                                     << int(c.index);
    }
}

TEST(ScreenKit, ToggleFlipsAnyNonZeroFlagToNoAndShowsTheNewValue) {
    struct Case {
        std::uint8_t flag, expected;
        const char* shown;
    };
    // This is a yes/no flip and not a bitwise one: 2 and 255 both become 0, and only 0 becomes 1.
    for (Case c : {Case{0, 1, "Yes"}, Case{1, 0, "No "}, Case{2, 0, "No "}, Case{255, 0, "No "}}) {
        screen_test::start();
        // Four characters where the new text takes three: the last X, at column 30, must survive.
        write_at(27, 10, "XXXX");
        platform::console_set_attribute(3);
        std::uint8_t flag = c.flag;
        toggle_at(27, 10, flag);
        EXPECT_EQ(flag, c.expected);
        expect_text(27, 10, c.shown, 3);
        EXPECT_EQ(screen_test::char_at(30, 10), 'X');
    }
}

TEST(ScreenKit, ItemColourIsBlueOnGreyWhenHighlighted) {
    select_item_colour(true);
    // 113 is 7 * 16 + 1, blue on grey; the plain 7 below is grey on black.
    EXPECT_EQ(platform::console_attribute(), 113);
    select_item_colour(false);
    EXPECT_EQ(platform::console_attribute(), 7);
}

TEST(ScreenKit, CursorShapesAreHiddenUnderlineAndTall) {
    screen_test::start();
    set_cursor_shape(2);
    // The high byte is the cursor's first scan line and the low byte its last, so 2 to 7 is the
    // tall shape. In 0x2607 below, the added 0x20 in the first byte hides the cursor.
    EXPECT_EQ(screen_test::cursor_type(), 0x0207);
    set_cursor_shape(0);
    EXPECT_EQ(screen_test::cursor_type(), 0x2607);
    set_cursor_shape(1);
    EXPECT_EQ(screen_test::cursor_type(), 0x0607);
    set_cursor_shape(3);
    EXPECT_EQ(screen_test::cursor_type(), 0x0607);
}

TEST(ScreenKit, RepeatCharWritesNothingBelowOne) {
    screen_test::start();
    platform::console_goto(5, 5);
    repeat_char(0, '#');
    // The count is signed, and a negative one must not turn into a huge unsigned number.
    repeat_char(-3, '#');
    EXPECT_EQ(screen_test::text_at(5, 5, 1), " ");
    repeat_char(3, '#');
    // The marks start at column 5, so the two calls that wrote nothing didn't move the cursor
    // either.
    EXPECT_EQ(screen_test::text_at(4, 5, 5), " ### ");
}

class Warnings : public ::testing::Test {
protected:
    test_support::TempDir dir;
    void SetUp() override {
        // The two waiting keys show whether a warning reads input; the attribute 0x17 set below
        // differs from the 3 that a shown warning leaves behind.
        screen_test::start({key::down, key::enter});
        fill_pattern();
        platform::console_set_attribute(0x17);
    }
};

TEST_F(Warnings, MissingDirectoryShowsItsBoxForOneSecondThenTheScreenAsBefore) {
    std::vector<std::uint8_t> before = screen_test::memory();
    warn_if_not_directory(test_support::dos(dir / "nowhere"));
    ASSERT_EQ(screen_test::delays().size(), 1u);
    const screen_test::Delay& shown = screen_test::delays()[0];
    EXPECT_EQ(shown.milliseconds, 1000);
    EXPECT_EQ(text_in(shown.screen, 29, 8, 26), "Warning: Invalid directory");
    EXPECT_EQ(attribute_in(shown.screen, 29, 8), 0x4E);
    EXPECT_EQ(text_in(shown.screen, 27, 7, 1), "\xD5");
    EXPECT_EQ(attribute_in(shown.screen, 27, 7), 0x4E);
    EXPECT_EQ(text_in(shown.screen, 56, 9, 1), "\xBE");
    // The frame corners at columns 27 and 56 mean a box from 26,7 to 57,9, so its shadow ends at
    // column 57 + 2 and row 9 + 1.
    EXPECT_EQ(attribute_in(shown.screen, 59, 10), 8) << "shadow";
    EXPECT_EQ(screen_test::memory(), before);
    // The cells come back, but the current attribute does not: it was 0x17 before the call.
    EXPECT_EQ(platform::console_attribute(), 3);
    EXPECT_EQ(screen_test::keys_left(), 2u) << "keys typed meanwhile wait for the next read";
}

TEST_F(Warnings, ExistingDirectoryShowsNothing) {
    std::vector<std::uint8_t> before = screen_test::memory();
    // A path may end in one backslash or two and still names the directory.
    warn_if_not_directory(test_support::dos(dir.path()) + "\\");
    warn_if_not_directory(test_support::dos(dir.path()) + "\\\\");
    EXPECT_TRUE(screen_test::delays().empty());
    EXPECT_EQ(screen_test::memory(), before);
    EXPECT_EQ(platform::console_attribute(), 0x17);
}

TEST_F(Warnings, MissingFileShowsItsOwnBoxAndKeepsTheSharedBuffer) {
    // A marker in every byte: the file warning has to keep its copy of the screen elsewhere, and
    // any use of this buffer would overwrite the marker.
    for (std::uint8_t& byte : shared_screen_buffer) byte = 0x5A;
    std::vector<std::uint8_t> before = screen_test::memory();
    warn_if_no_file(test_support::dos(dir / "EDITOR.EXE"));
    ASSERT_EQ(screen_test::delays().size(), 1u);
    const screen_test::Delay& shown = screen_test::delays()[0];
    EXPECT_EQ(shown.milliseconds, 1000);
    EXPECT_EQ(text_in(shown.screen, 30, 8, 22), "Warning:  No such file");
    EXPECT_EQ(attribute_in(shown.screen, 30, 8), 0x4E);
    EXPECT_EQ(text_in(shown.screen, 28, 7, 1), "\xD5");
    EXPECT_EQ(text_in(shown.screen, 53, 9, 1), "\xBE");
    EXPECT_EQ(screen_test::memory(), before);
    EXPECT_EQ(platform::console_attribute(), 3);
    for (std::uint8_t byte : shared_screen_buffer) ASSERT_EQ(byte, 0x5A) << "the shared buffer is not the file warning's";
}

TEST_F(Warnings, ExistingFileShowsNothingButAFolderIsNoFile) {
    test_support::write_file(dir / "EDIT.EXE", "x");
    // The name is found although its case differs, as DOS file names ignore case.
    warn_if_no_file(test_support::dos(dir / "edit.exe"));
    EXPECT_TRUE(screen_test::delays().empty());
    warn_if_no_file(test_support::dos(dir.path()));
    // The count was 0 before, so this one delay comes from the folder: a path that exists but
    // isn't a file still warns.
    EXPECT_EQ(screen_test::delays().size(), 1u);
}
