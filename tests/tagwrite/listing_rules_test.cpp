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
    };
    for (const Case& c : cases)
        EXPECT_EQ(listing_line_matches(c.line, c.name, c.columns), c.matches) << c.line << " / " << c.name;
}

TEST(ListingRules, EntryTextRunsFromTheDescriptionColumnUntrimmed) {
    EXPECT_EQ(listing_entry_text("GAME.ZIP     A game  ", bbs), "A game  ");
    EXPECT_EQ(listing_entry_text("GAME.ZIP", bbs), "");
    EXPECT_EQ(listing_entry_text("GAME.ZIP     ", bbs), "");
    EXPECT_EQ(listing_entry_text("ABC", {1, 0}), "ABC");
    EXPECT_EQ(listing_entry_text("ABC", {1, 1}), "ABC");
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
