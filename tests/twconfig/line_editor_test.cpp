// The field editor driven by scripted keys: the text it returns and what the field
// shows while editing and after.

#include <gtest/gtest.h>

#include "tests/twconfig/twconfig_fixture.h"
#include "twconfig/line_editor.h"

using namespace twconfig_test;

namespace {

constexpr int field_x = 27, field_y = 7;

// Edits in a fresh run of the editor; insert mode as at program start unless the
// keys change it.
Text edit(std::uint8_t max_length, const Text& initial, const Keys& script, bool show_backslash = false) {
    // Stays as the result when the keys run out before edit_field returns, so a script without
    // Enter cannot pass for an edited text.
    Text result("(no Enter)");
    run_headless(script, [&] {
        // Puts the editor back in insert mode. The mode outlives a field, so a script that pressed
        // Insert would otherwise change the next case.
        line_editor_start();
        platform::console_set_attribute(3);
        result = edit_field(max_length, initial, field_x, field_y, show_backslash);
    });
    return result;
}

const Keys enter{key::enter};

struct Case {
    const char* name;
    std::uint8_t max_length;
    const char* initial;
    Keys script;
    const char* result;
};

}  // namespace

TEST(LineEditor, KeysGiveTheirTexts) {
    // The scripts rely on two rules: the cursor starts on the first character, and a printable key
    // replaces the whole value only as the very first key. So a script that types into a kept
    // value begins with End, Home, Esc or another non-printable key. Ctrl+M has the word 320D,
    // with the same low byte as Enter's 1C0D, so the editor must compare whole words. The ß stays
    // E1, as code page 437 has no capital for it.
    const Case cases[] = {
        {"Enter at once returns the text in capitals", 40, "c:\\util", enter, "C:\\UTIL"},
        {"a printable first key replaces the value", 40, "C:\\UTIL", typed("d") + enter, "D"},
        {"End first keeps the value", 40, "C:\\UTIL", Keys{key::end} + typed("x") + enter, "C:\\UTILX"},
        {"Home then typing inserts in front", 40, "ABC", Keys{key::home} + typed("z") + enter, "ZABC"},
        {"Backspace on the first character does nothing", 40, "ABC", Keys{key::backspace} + enter, "ABC"},
        {"Backspace removes the character before the cursor", 40, "ABC",
         Keys{key::end, key::backspace} + enter, "AB"},
        {"Delete removes the character under the cursor", 40, "ABC", Keys{key::del} + enter, "BC"},
        {"Delete behind the last character does nothing", 40, "ABC", Keys{key::end, key::del} + enter, "ABC"},
        {"Delete on an empty text does nothing", 40, "", Keys{key::del} + enter, ""},
        {"Right stops one cell behind the last character", 40, "AB",
         repeat(key::right, 5) + typed("c") + enter, "ABC"},
        {"Left stops at the first character", 40, "AB", Keys{key::end} + repeat(key::left, 5) + typed("c") + enter,
         "CAB"},
        {"a full field in insert mode ignores a further character", 3, "ABC",
         Keys{key::home, key::right} + typed("x") + enter, "ABC"},
        {"typing in capitals, code page 437 letters too", 40, "", typed("aäüöåæéñçz1ß") + enter,
         "A\x8E\x9A\x99\x8F\x92\x90\xA5\x80Z1\xE1"},
        {"overwrite replaces the character under the cursor", 2, "31",
         Keys{key::insert, key::right} + typed("7") + enter, "37"},
        {"overwrite behind the last character of a full field ignores the key", 2, "31",
         Keys{key::insert, key::end} + typed("7") + enter, "31"},
        {"overwrite adds behind a short text", 2, "3", Keys{key::insert, key::end} + typed("9") + enter, "39"},
        {"a longer initial text is returned whole", 2, "255", enter, "255"},
        {"a longer initial text can be shortened", 2, "255", Keys{key::end, key::backspace} + enter, "25"},
        {"a longer initial text cannot be lengthened", 2, "255", Keys{key::end} + typed("1") + enter, "255"},
        {"Esc, Tab and function keys do nothing", 40, "AB", Keys{key::esc, 0x0F09, 0x3B00} + enter, "AB"},
        {"a key after a non-printable first key no longer replaces", 40, "AB", Keys{key::esc} + typed("c") + enter,
         "CAB"},
        {"Ctrl+M is not Enter", 40, "AB", Keys{0x320D, key::end} + typed("c") + enter, "ABC"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(edit(c.max_length, c.initial, c.script).view(), std::string_view(c.result)) << c.name;
    }
}

TEST(LineEditor, FieldShowsFillCellsInBlueOnGreenWhileEditing) {
    edit(10, "c:\\ab", Keys{key::end});  // the script ends with the field open
    // Five characters and five fill cells make the width of 10; in 21 the high digit is the green
    // background and the low one the blue text.
    expect_text(field_x, field_y, "C:\\AB\xB0\xB0\xB0\xB0\xB0", 0x21);
    EXPECT_EQ(screen_test::attribute_at(field_x + 10, field_y), 7) << "the field ends at its width";
    // End puts the cursor one cell behind the last of five characters: 27 + 5 = 32.
    EXPECT_EQ(platform::console_x(), field_x + 5);
    EXPECT_EQ(screen_test::cursor_type(), 0x0607) << "insert mode shows the underline";
}

TEST(LineEditor, DeletingShowsTheFillCharacterInTheFreedCell) {
    edit(6, "ABCD", Keys{key::del});
    expect_text(field_x, field_y, "BCD\xB0\xB0\xB0", 0x21);
}

TEST(LineEditor, FirstPrintableKeyClearsTheWholeField) {
    edit(6, "ABCD", typed("x"));
    // All four old characters go, not just the one under the cursor, so five of the six cells are
    // fill.
    expect_text(field_x, field_y, "X\xB0\xB0\xB0\xB0\xB0", 0x21);
}

TEST(LineEditor, OverwriteModeShowsTheTallCursor) {
    edit(6, "AB", Keys{key::insert});
    // The two bytes are the first and last scan line of the cursor: 2 to 7 here, against 6 to 7 in
    // insert mode.
    EXPECT_EQ(screen_test::cursor_type(), 0x0207);
}

TEST(LineEditor, FinishedFieldIsRedrawnInTheCallersAttributeWithTheCursorHidden) {
    Text result = edit(8, "ab", enter);
    EXPECT_EQ(result, "AB");
    // The six cells behind AB must turn from fill characters to blanks, in the attribute 3 that
    // edit set before the field was opened.
    expect_text(field_x, field_y, "AB      ", 3);
    EXPECT_EQ(platform::console_attribute(), 3);
    // Bit 5 of the high byte hides the cursor; 2607 is the underline cursor 0607 with that bit
    // set.
    EXPECT_EQ(screen_test::cursor_type(), 0x2607);
}

TEST(LineEditor, BackslashIsShownInCyanBehindAPathButNotReturned) {
    screen_test::start();
    struct Shown {
        const char* initial;
        const char* result;
        const char* shown;
    };
    for (Shown c : {Shown{"c:\\util", "C:\\UTIL", "C:\\UTIL\\"}, Shown{"C:\\UTIL\\", "C:\\UTIL\\", "C:\\UTIL\\ "},
                    Shown{"", "", "\\ "}}) {
        Text result;
        run_headless(enter, [&] {
            line_editor_start();
            platform::console_set_attribute(0x13);
            result = edit_field(40, c.initial, field_x, field_y, true);
        });
        EXPECT_EQ(result.view(), std::string_view(c.result));
        std::string shown = c.shown;
        EXPECT_EQ(screen_test::text_at(field_x, field_y, static_cast<int>(shown.size())), shown) << c.initial;
        // The cell directly behind the returned text: for C:\UTIL, seven characters, it is column
        // 27 + 7 = 34.
        std::size_t slash = std::string(c.result).size();
        // The empty text is asked about first, because back() may not be called on an empty
        // string. It gets a backslash as well; a text that ends in one gets no second.
        bool added = std::string(c.result).empty() || std::string(c.result).back() != '\\';
        EXPECT_EQ(screen_test::attribute_at(field_x + static_cast<int>(slash), field_y), added ? (0x13 & 0xF0) | 3 : 0x13);
        EXPECT_EQ(platform::console_attribute(), 0x13);
    }
}

TEST(LineEditor, ModeChosenInOneFieldHoldsInTheNext) {
    Text first, second;
    // Home as the first key of the second field keeps ABC from being replaced whole, so y meets
    // the A under the cursor. Overwriting gives YBC; in insert mode it would have been YABC.
    run_headless(Keys{key::insert, key::home} + typed("x") + enter + Keys{key::home} + typed("y") + enter, [&] {
        line_editor_start();
        first = edit_field(40, "ABC", 1, 1, false);
        second = edit_field(40, "ABC", 1, 2, false);
    });
    EXPECT_EQ(first, "XBC");
    EXPECT_EQ(second, "YBC") << "still overwriting";
    EXPECT_FALSE(line_editor_insert_mode());
}
