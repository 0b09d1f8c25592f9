/*
 * Checks the 255-character limit of Text and the small path, number and file helpers built on it.
 * The pure helpers are run over tables of input and expected output, with the input printed when a
 * case fails. The file helpers get DOS-style paths to real files in a temporary folder, which
 * shows that names are found in any letter case and that files and folders are told apart.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "shared/path_helpers.h"
#include "tests/support/test_support.h"

using test_support::TempDir;

namespace {

std::string s(const Text& t) { return std::string(t.view()); }

TEST(TextRule, EveryGrowthStopsAt255) {
    // 200 and 100 characters would make 300, so only the first 55 of the b's fit: index 199 is the
    // last a and index 254 the last b. Growth past the limit drops characters without an error.
    Text a(std::string(200, 'a'));
    Text joined = a + std::string(100, 'b');
    EXPECT_EQ(joined.size(), 255u);
    EXPECT_EQ(joined[199], 'a');
    EXPECT_EQ(joined[254], 'b');
    Text full(std::string(300, 'x'));
    EXPECT_EQ(full.size(), 255u);
    full.push_back('y');
    // Inserting at the front of a full text changes nothing; it does not push the last character
    // out.
    full.insert_at(0, 'y');
    EXPECT_EQ(s(full), std::string(255, 'x'));
    // Positions count from 0, and a count that runs past the end is clipped. A start beyond the
    // end gives an empty text.
    EXPECT_EQ(s(Text("abc").part(1, 10)), "bc");
    EXPECT_EQ(s(Text("abc").part(5)), "");
}

struct TextCase {
    const char* in;
    const char* out;
};

TEST(PathHelpers, AddBackslash) {
    for (TextCase c : {TextCase{"C:\\RA", "C:\\RA\\"}, {"C:\\RA\\", "C:\\RA\\"}, {"", "\\"}})
        EXPECT_EQ(s(add_backslash(c.in)), c.out) << c.in;
    // A full text has no room for the backslash and comes back unchanged, so a caller can't count
    // on one being there at 255 characters.
    Text long_path(std::string(255, 'a'));
    EXPECT_EQ(add_backslash(long_path), long_path);
}

TEST(PathHelpers, StripBackslashRemovesOnlyOne) {
    for (TextCase c : {TextCase{"C:\\RA\\", "C:\\RA"}, {"C:\\", "C:"}, {"C:\\RA", "C:\\RA"}, {"C:\\RA\\\\", "C:\\RA\\"}, {"", ""}})
        EXPECT_EQ(s(strip_backslash(c.in)), c.out) << c.in;
}

TEST(PathHelpers, DirectoryOf) {
    // The result keeps its final backslash, so a file name can be appended directly. A bare file
    // name gives an empty text, not the current folder.
    for (TextCase c : {TextCase{"C:\\UTIL\\TAGWRITE.EXE", "C:\\UTIL\\"}, {"TAGWRITE.EXE", ""}, {"C:\\UTIL\\", "C:\\UTIL\\"}})
        EXPECT_EQ(s(directory_of(c.in)), c.out) << c.in;
}

TEST(PathHelpers, UpcaseTouchesOnlyPlainLetters) {
    // "{" directly follows "z" in ASCII, so it catches a range that is one too wide. Bytes above
    // 127 must stay as they are.
    EXPECT_EQ(s(upcase_text("c:\\util\\a-z_09.\x84\x81{}")), "C:\\UTIL\\A-Z_09.\x84\x81{}");
}

TEST(PathHelpers, CountChar) {
    EXPECT_EQ(count_char("", '.'), 0);
    EXPECT_EQ(count_char("1.2.3", '.'), 2);
    EXPECT_EQ(count_char(Text(std::string(255, '.')), '.'), 255);
}

TEST(PathHelpers, IntToText) {
    struct Case {
        std::int32_t n;
        const char* text;
    };
    // The smallest value is written as a subtraction because 2147483648 does not fit an int before
    // the minus is applied.
    for (Case c : {Case{0, "0"}, {7, "7"}, {-1, "-1"}, {640, "640"}, {2147483647, "2147483647"},
                   {-2147483647 - 1, "-2147483648"}})
        EXPECT_EQ(s(int_to_text(c.n)), c.text) << c.n;
}

TEST(PathHelpers, TextToIntTakesDecimalOrDollarHexOrNothing) {
    struct Case {
        const char* text;
        std::int32_t n;
    };
    // The whole text must be a number, or the result is 0: "1X" does not give 1. Blanks are
    // accepted in front but not behind. A result of 0 therefore doesn't tell "0" from bad input.
    for (Case c : {Case{"7", 7}, {"31", 31}, {"", 0}, {"-1", -1}, {"$F", 15}, {"$ff", 255}, {"1X", 0},
                   {"  12", 12}, {"12 ", 0}, {"+5", 5}, {"-", 0}, {"$", 0}, {"$G", 0}, {"--1", 0}})
        EXPECT_EQ(text_to_int(c.text), c.n) << c.text;
}

TEST(PathHelpers, FileAndDirectoryTests) {
    TempDir dir;
    test_support::write_file(dir / "plain.txt", "x");
    test_support::write_file(dir / ".hidden", "x");
    test_support::write_file(dir / "readonly.txt", "x");
    chmod((dir / "readonly.txt").c_str(), 0444);
    mkdir((dir / "Sub").c_str(), 0755);
    Text base = test_support::dos(dir.path()) + "\\";

    EXPECT_TRUE(file_exists(base + "plain.txt"));
    EXPECT_TRUE(file_exists(base + "PLAIN.TXT"));  // names are found without regard to case
    EXPECT_TRUE(file_exists(base + ".hidden"));
    EXPECT_TRUE(file_exists(base + "readonly.txt"));
    EXPECT_FALSE(file_exists(base + "Sub"));
    EXPECT_FALSE(file_exists(base + "missing"));

    EXPECT_TRUE(directory_exists(base + "SUB"));
    EXPECT_TRUE(directory_exists(base + "sub\\"));
    EXPECT_TRUE(directory_exists(base + "sub\\\\"));
    EXPECT_FALSE(directory_exists(base + "plain.txt"));
    EXPECT_FALSE(directory_exists(base + "missing"));

    delete_if_exists(base + "PLAIN.txt");
    EXPECT_FALSE(test_support::exists(dir / "plain.txt"));
    delete_if_exists(base + "sub");  // a folder is not a file: left alone
    EXPECT_TRUE(test_support::exists(dir / "Sub"));
    delete_if_exists(base + "missing");  // nothing there: nothing happens
}

}  // namespace
