#include <gtest/gtest.h>

#include "tagwrite/listing_rules.h"

namespace {

constexpr ListingColumns bbs{1, 14};
constexpr ListingColumns allfiles{1, 31};

TEST(ListingRules, NameMatchesFromTheNameColumn) {
    struct Case {
        const char* line;
        const char* name;
        ListingColumns columns;
        bool matches;
    } cases[] = {
        {"GAME.ZIP     A game", "GAME.ZIP", bbs, true},
        {"game.zip     A game", "GAME.ZIP", bbs, false},  // letter case counts
        {"README.TXT   Notes", "README", bbs, false},     // a name must stand alone
        {"TOOL.TXT\tTab separated", "TOOL.TXT", bbs, true},  // a TAB ends a name as a blank does
        {"TOOL.TXTX    x", "TOOL.TXT", bbs, false},
        {"GAME.ZI", "GAME.ZIP", bbs, false},              // too short to hold the name
        {"GAME.ZIP", "GAME.ZIP", bbs, true},               // the line may end with the name
        {"  GAME.ZIP   x", "GAME.ZIP", {3, 14}, true},
        {"  GAME.ZIP   x", "GAME.ZIP", bbs, false},
        {"GAME.ZIP", "GAME.ZIP", {0, 14}, true},  // column 0 reads as 1
        {"anything", "", bbs, false},             // the empty name matches nothing
        {"", "", bbs, false},
        // Long names on the host: bare, or quoted when they hold a blank.
        {"\"Star Trader v2.1.zip\" STAR TRADER", "Star Trader v2.1.zip", bbs, true},
        {"\"Star Trader v2.1.zip\"", "Star Trader v2.1.zip", bbs, true},
        {"\"Star Trader v2.1.zip\"x", "Star Trader v2.1.zip", bbs, false},
        {"\"Star Trader v2.1.zip STAR", "Star Trader v2.1.zip", bbs, false},  // no closing quote
        {"Star Trader v2.1.zip STAR", "Star Trader v2.1.zip", bbs, true},
        {"\"Star Trader v2.1.zip\" x", "Star Trader", bbs, false},
        {"photo.jpeg [640x480x16.7m]", "photo.jpeg", bbs, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(listing_line_matches(c.line, c.name, c.columns), c.matches) << c.line << " / " << c.name;
}

TEST(ListingRules, EntryTextRunsFromTheDescriptionColumnUntrimmed) {
    EXPECT_EQ(listing_entry_text("GAME.ZIP     A game  ", "GAME.ZIP", bbs), "A game  ");
    EXPECT_EQ(listing_entry_text("GAME.ZIP", "GAME.ZIP", bbs), "");
    EXPECT_EQ(listing_entry_text("GAME.ZIP     ", "GAME.ZIP", bbs), "");
    EXPECT_EQ(listing_entry_text("ABC", "", {1, 0}), "ABC");
    EXPECT_EQ(listing_entry_text("ABC", "", {1, 1}), "ABC");
}

TEST(ListingRules, ALongOrQuotedNamesDescriptionFollowsItsBlanks) {
    struct Case {
        const char* line;
        const char* name;
        const char* text;
    } cases[] = {
        {"photo.jpeg [640x480x16.7m]", "photo.jpeg", "[640x480x16.7m]"},
        {"photo.jpeg      aligned  ", "photo.jpeg", "aligned  "},
        {"\"Star Trader v2.1.zip\" STAR TRADER", "Star Trader v2.1.zip", "STAR TRADER"},
        {"\"GAME.ZIP\"\tA game", "GAME.ZIP", "A game"},  // quoted, a DOS name reads the same way
        {"photo.jpeg", "photo.jpeg", ""},
        {"a_very_long_name.zip", "a_very_long_name.zip", ""},
        // A DOS name keeps its column, whatever stands before it.
        {"GAME.ZIP Great game", "GAME.ZIP", "t game"},
    };
    for (const Case& c : cases) EXPECT_EQ(listing_entry_text(c.line, c.name, bbs), c.text) << c.line;
}

TEST(ListingRules, LeadingNameIsWhatAnEntryWouldBeginWith) {
    struct Case {
        const char* line;
        ListingColumns columns;
        const char* name;
    } cases[] = {
        {"song.xm XM Music Module", bbs, "song.xm"},
        {"\"Star Trader v2.1.zip\" x", bbs, "Star Trader v2.1.zip"},
        {"\"unclosed quote", bbs, ""},
        {"  ABC.ZIP x", {3, 14}, "ABC.ZIP"},
        {"../FILES.BBS x", bbs, ""},  // a path is no name beside the target
        {".. and more", bbs, ""},
        {"", bbs, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(leading_name(c.line, c.columns), c.name) << c.line;
}

TEST(ListingRules, ContinuationKinds) {
    using K = ContinuationKind;
    struct Case {
        const char* line;
        ListingColumns columns;
        K kind;
        const char* text;
    } cases[] = {
        {"             more text", bbs, K::indented, "more text"},
        {"  small letters from the start  ", bbs, K::free_text, "small letters from the start"},
        {"next.zip     the next entry in small letters", bbs, K::free_text, "next.zip     the next entry in small letters"},
        {"NEXT.ZIP     the next entry", bbs, K::none, ""},
        {"1.2.3 VERSION NOTES", bbs, K::free_text, "1.2.3 VERSION NOTES"},
        {"V1.2 NOTES", bbs, K::none, ""},                         // one dot is not enough
        {"ABCDEFGHIJ   ..", bbs, K::none, ""},                    // the dots lie past column 12
        {"ABCDEFGHIJKLMNO", bbs, K::free_text, "ABCDEFGHIJKLMNO"},  // column 13 is not blank
        {"XYZ          TEXT", bbs, K::none, ""},
        {"             ", bbs, K::indented, ""},                  // a line of blanks
        {"   ", bbs, K::indented, ""},                            // short: missing columns count as blanks
        {"", bbs, K::none, ""},                                   // no characters at all ends it
        {"                              From column 31", allfiles, K::indented, "From column 31"},
        {"             text in the name column 14", allfiles, K::indented, "column 14"},  // small letters outside the window
        {"ABC", {1, 1}, K::none, ""},                             // no column before column 1
        {"             x", {1, 1}, K::indented, "             x"},
        {"                    x", {0, 0}, K::indented, "                    x"},  // columns of 0 read as 1
        {"AB  lower", {5, 20}, K::free_text, "AB  lower"},         // small letter inside the window from column 5
        {"ABCD              X", {5, 20}, K::free_text, "ABCD              X"},  // column 19 is not blank
        {"ABCDEFGH", {5, 20}, K::none, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(classify_continuation(c.line, c.columns), c.kind) << '"' << c.line << '"';
        EXPECT_EQ(continuation_text(c.line, c.kind, c.columns), c.text) << '"' << c.line << '"';
    }
}

}  // namespace
