/*
 * Checks the start of a run and the keyboard side inside the test process. Splitting a path fills
 * fields of the shared run state, which are read back after each call. The placeholder tests
 * decide whether a description line is just the file name padded out. The key tests lay a 256-byte
 * array under the code as the BIOS data area, push keys or set shift flags, and look at the bytes.
 * The array has to be detached again before it goes away.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/host/host_controls.h"
#include "tagwrite/keyboard_injection.h"
#include "tagwrite/pass_protocol.h"
#include "tagwrite/run_state.h"
#include "tagwrite/startup.h"

namespace {

TEST(TargetPath, SplitsIntoItsNameParts) {
    struct Case {
        const char* path;
        const char* extension;
        // Counted from 1, so 0 can mean that there is no backslash: in C:\FILES\PIC.gif the second
        // one is character 9.
        std::uint16_t last_backslash;
        const char* name;
        const char* dir;
        // Everything up to and including the last dot, or empty without a dot. The extension does
        // not depend on the dot: it is the last three characters in capitals, which makes README
        // give DME and A.GZ give .GZ.
        const char* stem;
    };
    const Case cases[] = {
        {"C:\\FILES\\PIC.gif", "GIF", 9, "PIC.gif", "C:\\FILES\\", "C:\\FILES\\PIC."},
        {"C:\\FILES.V2\\PIC.GIF", "GIF", 12, "PIC.GIF", "C:\\FILES.V2\\", "C:\\FILES.V2\\PIC."},
        {"C:\\FILES\\README", "DME", 9, "README", "C:\\FILES\\", ""},
        {"C:\\FILES\\A.GZ", ".GZ", 9, "A.GZ", "C:\\FILES\\", "C:\\FILES\\A."},
        {"GAME.ZIP", "ZIP", 0, "GAME.ZIP", "", "GAME."},
        {"C:\\FILES\\FOO.ADS", "ADS", 9, "FOO.ADS", "C:\\FILES\\", "C:\\FILES\\FOO."},
        {"ab", "AB", 0, "ab", "", ""},  // shorter than three characters: all of it, nothing before it
        {"x", "X", 0, "x", "", ""},
        // A long name on the host: its stem runs to the last dot.
        {"C:\\FILES\\my tools.v2.lha", "LHA", 9, "my tools.v2.lha", "C:\\FILES\\", "C:\\FILES\\my tools.v2."},
    };
    for (const Case& c : cases) {
        // All cases write to the same run state, so a field that is not cleared shows up in the
        // next case: README has to empty the stem left by the path before it.
        split_target_path(c.path);
        EXPECT_EQ(run.target_path, c.path);
        EXPECT_EQ(run.target_extension, c.extension) << c.path;
        EXPECT_EQ(run.last_backslash_pos, c.last_backslash) << c.path;
        EXPECT_EQ(run.target_name, c.name) << c.path;
        EXPECT_EQ(run.target_dir, c.dir) << c.path;
        EXPECT_EQ(run.target_stem, c.stem) << c.path;
    }
}

TEST(Placeholder, IsThirteenCharactersBeginningWithTheName) {
    struct Case {
        const char* line;
        bool placeholder;
    };
    // For a name of up to twelve characters the length decides together with the beginning:
    // PIC.GIF is 7 characters and takes 6 more to reach 13. What those 6 are is not looked at, so
    // the line ending in x's passes, while case matters.
    for (Case c : {Case{"PIC.GIF      ", true}, {"PIC.GIF     ", false}, {"FOO.GIF      ", false},
                   {"pic.gif      ", false}, {"PIC.GIFxxxxxx", true}, {"", false}, {"PIC.GIF       ", false}})
        EXPECT_EQ(is_placeholder(c.line, "PIC.GIF"), c.placeholder) << '"' << c.line << '"';
    EXPECT_FALSE(is_placeholder("LONGNAME.ZIP", "LONGERNAME12.ZIP"));
}

TEST(Placeholder, ALongNameIsFollowedByOneBlank) {
    const char* name = "Star Trader v2.1.zip";
    struct Case {
        std::string line;
        bool placeholder;
    } cases[] = {
        {std::string(name) + " ", true},
        {name, false},
        {std::string(name) + "  ", false},
        {std::string(name) + "!", false},  // a description that begins with the name is kept
        {std::string(name) + " A game", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_placeholder(Text(c.line), name), c.placeholder) << '"' << c.line << '"';
    // Twelve characters are the longest padded form; thirteen take the blank.
    EXPECT_TRUE(is_placeholder("ABCDEFGH.ZIP ", "ABCDEFGH.ZIP"));
    EXPECT_TRUE(is_placeholder("ABCDEFGHI.ZIP ", "ABCDEFGHI.ZIP"));
    // This line is 13 characters long and begins with the name, so the rule for short names would
    // accept it. A name of 13 characters needs the blank as a fourteenth.
    EXPECT_FALSE(is_placeholder("ABCDEFGHI.ZIP", "ABCDEFGHI.ZIP"));
}

// Gives each test a fresh keyboard buffer in its boot state, with head and tail both at 1Eh.
class KeyRing : public ::testing::Test {
protected:
    std::uint8_t area[256];
    void SetUp() override {
        host_test::boot_state_bda(area);
        host_test::use_bda(area);
    }
    // The array is a member and dies with the fixture, so the code must let go of it first.
    void TearDown() override { host_test::use_bda(nullptr); }
    // A slot is a little-endian word with the scan code in the high byte: bytes 0D 1C read as
    // 1C0Dh, Enter.
    std::uint16_t slot(int offset) const { return static_cast<std::uint16_t>(area[offset] | area[offset + 1] << 8); }
};

TEST_F(KeyRing, PushesIntoEmptyBuffer) {
    push_key(keys::alt_b);
    push_key(keys::enter);
    push_key(hotkey_keys[3]);
    EXPECT_EQ(slot(0x1E), 0x3000);
    EXPECT_EQ(slot(0x20), 0x1C0D);
    EXPECT_EQ(slot(0x22), 0x6A00);
    // Three keys of two bytes each move the tail from 1Eh to 24h.
    EXPECT_EQ(area[0x1C], 0x24);
    EXPECT_EQ(area[0x1A], 0x1E);  // the head is never touched
}

// The slots run from 1Eh to 3Ch, so the tail goes 3A, 3C, 1E, 20.
TEST_F(KeyRing, WrapsFromTheLastSlotToTheFirst) {
    area[0x1C] = 0x3A;
    push_key(keys::down);
    EXPECT_EQ(area[0x1C], 0x3C);
    push_key(keys::capital_y);
    EXPECT_EQ(slot(0x3A), 0x5000);
    EXPECT_EQ(slot(0x3C), 0x1559);
    EXPECT_EQ(area[0x1C], 0x1E);
    push_key(keys::enter);
    EXPECT_EQ(slot(0x1E), 0x1C0D);
    EXPECT_EQ(area[0x1C], 0x20);
}

TEST_F(KeyRing, OnlyTheLowByteOfTheTailIsUsed) {
    // Read as a word the tail would be 771Eh, and the key would land far outside the array.
    area[0x1D] = 0x77;  // a high byte that must stay as it is
    push_key(keys::alt_b);
    EXPECT_EQ(area[0x1C], 0x20);
    EXPECT_EQ(area[0x1D], 0x77);
}

// The index is the hotkey number itself, from 1 to 5. Number 3 is covered by the first KeyRing
// test.
TEST(HotkeyKeys, AltF1ToAltF5) {
    EXPECT_EQ(hotkey_keys[1], 0x6800);
    EXPECT_EQ(hotkey_keys[2], 0x6900);
    EXPECT_EQ(hotkey_keys[4], 0x6B00);
    EXPECT_EQ(hotkey_keys[5], 0x6C00);
}

TEST(ShiftKeys, ReadFromTheShiftFlagsEachTime) {
    std::uint8_t area[256];
    host_test::boot_state_bda(area);
    host_test::use_bda(area);
    struct Case {
        std::uint8_t flags;
        bool ctrl, alt, shift;
    };
    for (Case c : {Case{0x00, false, false, false}, {0x04, true, false, false}, {0x08, false, true, false},
                   {0x01, false, false, true}, {0x02, false, false, true}, {0x0C, true, true, false},
                   {0x07, true, false, true}, {0xF0, false, false, false}}) {
        // The array is changed without being attached again, so a value remembered from an earlier
        // case would fail. Bits 0 and 1 are the two Shift keys, 2 is Ctrl and 3 is Alt; the upper
        // four must not count.
        area[0x17] = c.flags;
        EXPECT_EQ(ctrl_held(), c.ctrl) << int(c.flags);
        EXPECT_EQ(alt_held(), c.alt) << int(c.flags);
        EXPECT_EQ(shift_held(), c.shift) << int(c.flags);
    }
    host_test::use_bda(nullptr);
}

}  // namespace
