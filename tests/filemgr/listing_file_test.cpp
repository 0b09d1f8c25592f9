// How the stand-in reads and writes FILES.BBS: split as TAGWRITE's reader splits,
// entries joined by TAGWRITE's listing rules, foreign lines kept in place.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tagwrite/text_reader.h"
#include "tests/support/test_support.h"
#include "tools/filemgr/listing_file.h"

using filemgr::Description;
using test_support::TempDir;

namespace {

// TextReader opens a file, not a string, so the bytes go through a temporary one. Lines are copied
// into strings as they are read.
std::vector<std::string> read_by_tagwrite(const std::string& bytes) {
    TempDir dir;
    test_support::write_file(dir / "LIST", bytes);
    TextReader reader;
    std::vector<std::string> lines;
    // A fatal ASSERT cannot stand in a function that returns a value, so a failed open is recorded
    // here and the function goes on.
    EXPECT_TRUE(open_text_reader(reader, test_support::dos(dir / "LIST")));
    while (!source_ended(reader)) lines.emplace_back(read_line(reader, LineEnds::cr_or_lf).view());
    close_text_reader(reader);
    return lines;
}

// Entry i of descriptions belongs to entry i of the names given to parse, not to the i-th block of
// the listing.
struct Parsed {
    filemgr::Listing listing;
    std::vector<Description> descriptions;
};

// Split and parse in one step for tests that need neither the foreign text nor the names on disk.
// The tail goes into the listing, so that rendering can put it back at the end.
Parsed parse(const std::string& bytes, const std::vector<std::string>& names) {
    Parsed parsed;
    std::string tail;
    std::vector<std::string> lines = filemgr::split_lines(bytes, tail);
    parsed.listing = filemgr::parse_listing(lines, tail, names, parsed.descriptions);
    return parsed;
}

}  // namespace

// The parameter is the whole content of a listing file, as bytes.
class SplitLikeTagwrite : public ::testing::TestWithParam<std::string> {};

TEST_P(SplitLikeTagwrite, GivesTheLinesTagwritesReaderGives) {
    std::string tail;
    std::vector<std::string> lines = filemgr::split_lines(GetParam(), tail);
    std::vector<std::string> expected = read_by_tagwrite(GetParam());
    // Stops the test on unequal counts, because the loop below indexes both vectors with the same
    // i.
    ASSERT_EQ(lines.size(), expected.size());
    // split_lines may keep a line whole where TAGWRITE's reader stops at 255 characters, so just
    // the first 255 are compared. The equal counts already show that the rest of a 300-character
    // line does not become a line of its own.
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].substr(0, 255), expected[i]) << "line " << i;
}

// The values cover no bytes at all, a last line without an end, CR and LF alone, paired and in
// reverse order, Ctrl-Z at the start, inside a line and after a line end, and lines longer than
// 255 characters.
INSTANTIATE_TEST_SUITE_P(
    LineEnds, SplitLikeTagwrite,
    ::testing::Values(std::string(""), std::string("one"), std::string("one\r\ntwo\r\n"), std::string("one\ntwo\n"),
                      std::string("one\rtwo"), std::string("one\n\rtwo"), std::string("\r\n\r\n"),
                      std::string("one\x1A" "two\r\n"), std::string("one\r\n\x1A"), std::string("\x1A"),
                      std::string("a\r\r\nb\n\n"), std::string(300, 'x') + "\r\nshort\r\n" + std::string(600, 'y')));

TEST(SplitLines, KeepsWhatStandsBehindCtrlZ) {
    std::string tail;
    // The literal is broken after \x1A because B is a hex digit and would otherwise be read as
    // part of the escape.
    std::vector<std::string> lines = filemgr::split_lines("A\r\n\x1A" "B\r\n", tail);
    EXPECT_EQ(lines, std::vector<std::string>{"A"});
    // The tail begins with the Ctrl-Z itself, and its line end stays as it was: nothing behind
    // that point is split.
    EXPECT_EQ(tail, "\x1A" "B\r\n");
}

TEST(ParseListing, AnEntryOwnsItsIndentedLinesOnlyAndKnowsWhatTagwriteReadsAfterThem) {
    // One element per name, like descriptions: the text TAGWRITE would still read as part of the
    // entry after the lines the entry owns.
    std::vector<Description> foreign;
    std::string tail;
    std::vector<std::string> names{"GAME.ZIP", "TOOL.ARJ", "NEW.GIF"};
    std::vector<Description> descriptions;
    filemgr::Listing listing = filemgr::parse_listing(filemgr::split_lines(
                                                          "Our files\r\n"
                                                          "GAME.ZIP     A game\r\n"
                                                          "             for DOS\r\n"
                                                          "; uploaded by the sysop\r\n"
                                                          "             still read by TAGWRITE\r\n"
                                                          "TOOL.ARJ     Tools\r\n",
                                                          tail),
                                                      tail, names, descriptions, &foreign);
    EXPECT_EQ(descriptions[0], (Description{"A game", "for DOS"}));
    // The comment starts in column 1 and so ends the entry. The indented line under it goes with
    // the comment, not back to GAME.ZIP, though both are read as GAME.ZIP's text by TAGWRITE.
    EXPECT_EQ(foreign[0], (Description{"; uploaded by the sysop", "still read by TAGWRITE"}));
    EXPECT_EQ(descriptions[1], (Description{"Tools"}));
    EXPECT_TRUE(foreign[1].empty());
    EXPECT_TRUE(descriptions[2].empty());
    // Header, GAME.ZIP, the comment with its indented line, and TOOL.ARJ. NEW.GIF has no entry and
    // so no block. The assertion also guards the indexing below.
    ASSERT_EQ(listing.blocks.size(), 4u);
    EXPECT_EQ(listing.blocks[0].lines, std::vector<std::string>{"Our files"});
    EXPECT_EQ(listing.blocks[1].lines.size(), 2u);
    // An owner of -1 marks a block that belongs to none of the names.
    EXPECT_EQ(listing.blocks[2].owner, -1);
    EXPECT_EQ(listing.blocks[2].lines.size(), 2u);
}

TEST(ParseListing, ATabEndsANameAndAnEntryCountsWhereverItStands) {
    // TAGWRITE finds TOOL.TXT at its line although it reads that line as free text
    // of the entry above; filemgr takes the same line.
    std::vector<Description> foreign;
    std::string tail;
    std::vector<Description> descriptions;
    filemgr::parse_listing(filemgr::split_lines("GAME.ZIP     A game\r\nTOOL.TXT\tTab separated entry\r\n", tail), tail,
                           {"GAME.ZIP", "TOOL.TXT"}, descriptions, &foreign);
    // The tab counts as one character. TOOL.TXT fills columns 1 to 8, the tab is column 9 and "Tab
    // " columns 10 to 13, so the description starts at column 14 with "separated".
    EXPECT_EQ(descriptions[1], (Description{"separated entry"}));
    EXPECT_EQ(foreign[0], (Description{"TOOL.TXT\tTab separated entry"}));
}

TEST(ParseListing, OnlyTheFirstEntryOfANameCountsAndForeignEntriesStay) {
    Parsed p = parse("GONE.ZIP     not here\r\nGAME.ZIP     first\r\nGAME.ZIP     second\r\n", {"GAME.ZIP"});
    EXPECT_EQ(p.descriptions[0], (Description{"first"}));
    // Both changed and now are indexed like the names, so one element is enough although the
    // listing has three entries.
    std::vector<bool> changed{true};
    std::vector<Description> now{{"new"}};
    // The second GAME.ZIP line must not be rewritten or dropped along with the first, and
    // GONE.ZIP, which is not among the names, keeps its place.
    EXPECT_EQ(filemgr::render_listing(p.listing, {"GAME.ZIP"}, now, changed),
              "GONE.ZIP     not here\r\nGAME.ZIP     new\r\nGAME.ZIP     second\r\n");
}

TEST(ParseListing, ANameMustStandAloneToOwnALine) {
    // README is also the beginning of README.TXT and comes first in the names, so matching by
    // prefix would give it the first line.
    Parsed p = parse("README.TXT   the text\r\nREADME       the file\r\n", {"README", "README.TXT"});
    EXPECT_EQ(p.descriptions[0], (Description{"the file"}));
    EXPECT_EQ(p.descriptions[1], (Description{"the text"}));
}

TEST(EntryLines, NameInColumnOneDescriptionFromColumnFourteen) {
    // The name is padded to 13 characters, here 5 and 8 blanks. The empty middle line is written
    // as 13 blanks, so it is still indented and does not end the entry.
    EXPECT_EQ(filemgr::entry_lines("A.ZIP", {"first", "", "third"}),
              (std::vector<std::string>{"A.ZIP        first", std::string(13, ' '), std::string(13, ' ') + "third"}));
    // With no description, or a single empty line as below, the name stands without padding behind
    // it.
    EXPECT_EQ(filemgr::entry_lines("A.ZIP", {}), std::vector<std::string>{"A.ZIP"});
    EXPECT_EQ(filemgr::entry_lines("A.ZIP", {""}), std::vector<std::string>{"A.ZIP"});
}

TEST(EntryLines, ALineTooLongForOneListingLineGoesOnTheNext) {
    // The marks at both ends show a lost or moved character that a row of equal letters would
    // hide. A listing line has room for 255 - 13 = 242 characters of description, so 8 go on the
    // next.
    std::string long_line(250, 'x');
    long_line[0] = 'a';
    long_line[249] = 'z';
    std::vector<std::string> lines = filemgr::entry_lines("A.ZIP", {long_line});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), 255u);
    EXPECT_EQ(lines[1], std::string(13, ' ') + "xxxxxxxz");
    Parsed back = parse(lines[0] + "\r\n" + lines[1] + "\r\n", {"A.ZIP"});
    // as_listed gives the description as it will read back, here in two lines. A caller comparing
    // against the original line would see a change where there is none.
    EXPECT_EQ(back.descriptions[0], filemgr::as_listed("A.ZIP", {long_line}));
    EXPECT_EQ(back.descriptions[0][0] + back.descriptions[0][1], long_line);
}

TEST(RenderListing, UnchangedEntriesAndForeignLinesKeepTheirBytes) {
    // The input ends its lines with LF alone and the output with CR LF: the text of the lines is
    // kept, their ends are made uniform.
    std::string bytes = "Header\n  with small letters\nGAME.ZIP     A game\n  free text\n=====\n";
    Parsed p = parse(bytes, {"GAME.ZIP"});
    EXPECT_EQ(filemgr::render_listing(p.listing, {"GAME.ZIP"}, p.descriptions, {false}),
              "Header\r\n  with small letters\r\nGAME.ZIP     A game\r\n  free text\r\n=====\r\n");
}

TEST(RenderListing, NewEntriesGoInNameOrderOnlyAmongEntriesAlone) {
    std::vector<std::string> names{"A.ZIP", "B.ZIP", "C.ZIP", "D.ZIP", "E.ZIP"};
    std::vector<Description> now{{"ay"}, {"bee"}, {"see"}, {"dee"}, {"ee"}};
    const std::string a = "A.ZIP        ay\r\n", b = "B.ZIP        bee\r\n", c = "C.ZIP        see\r\n",
                      d = "D.ZIP        dee\r\n", e = "E.ZIP        ee\r\n";
    // Among entries alone, a new entry goes right in front of the next of the area's own, or
    // behind the last of them. C.ZIP thus lands after CC.ZIP, just before D.ZIP, although it sorts
    // before CC.ZIP, and E.ZIP stands before a trailing ZZ.ZIP or empty line. GAMES with nothing
    // behind it is a header, while README with text from column 14 is an entry.
    struct Case {
        const char* what;
        std::string before, after;
    } cases[] = {
        {"entries only: name order", b + d, a + b + c + d + e},
        // A header, a comment or free text keeps the entries under it: uploads go last.
        {"a header above", "Header\r\n" + b + d, "Header\r\n" + b + d + a + c + e},
        {"a line below the entries", b + d + "=====\r\n", b + d + "=====\r\n" + a + c + e},
        {"a comment under an entry", b + "; uploaded by the sysop, do not remove\r\n" + d,
         b + "; uploaded by the sysop, do not remove\r\n" + d + a + c + e},
        {"a title without a dot above", "Files of 1995\r\n" + b + d, "Files of 1995\r\n" + b + d + a + c + e},
        // An entry whose file is gone is still an entry: the listing stays one of
        // entries, and the new ones go in among the area's own as they always did.
        {"an entry of a gone file between", b + "CC.ZIP       gone\r\n" + d, a + b + "CC.ZIP       gone\r\n" + c + d + e},
        {"a gone file's entry with an indented line", b + "CC.ZIP       gone\r\n" + std::string(13, ' ') + "to a CD\r\n" + d,
         a + b + "CC.ZIP       gone\r\n" + std::string(13, ' ') + "to a CD\r\n" + c + d + e},
        {"an entry of a gone file last", b + d + "ZZ.ZIP       gone\r\n", a + b + c + d + e + "ZZ.ZIP       gone\r\n"},
        {"a gone long name in quotes", b + "\"old tune.xm\" gone\r\n" + d, a + b + "\"old tune.xm\" gone\r\n" + c + d + e},
        // DOS lists a name without an extension, or one that begins with a sign,
        // as any other: name in column 1, description from column 14.
        {"a gone name without an extension", b + "README       gone\r\n" + d, a + b + "README       gone\r\n" + c + d + e},
        {"a gone name that begins with a sign", b + "!INFO.TXT    gone\r\n" + d, a + b + "!INFO.TXT    gone\r\n" + c + d + e},
        {"an empty line last", b + d + "\r\n", a + b + c + d + e + "\r\n"},
        {"an empty line between", b + "\r\n" + d, a + b + "\r\n" + c + d + e},
        {"a header in capitals alone", "GAMES\r\n" + b + d, "GAMES\r\n" + b + d + a + c + e},
        {"a header of signs", "-=[ Games ]=-\r\n" + b + d, "-=[ Games ]=-\r\n" + b + d + a + c + e},
    };
    for (const Case& k : cases) {
        Parsed p = parse(k.before, names);
        // B.ZIP and D.ZIP have their entries already and are not changed; the other three are new.
        std::string out = filemgr::render_listing(p.listing, names, now, {true, false, true, false, true});
        EXPECT_EQ(out, k.after) << k.what;
        // Parsing the result again shows that no new entry was swallowed by the text above it and
        // that none took over a neighbour's lines.
        Parsed again = parse(out, names);
        for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(again.descriptions[i], now[i]) << k.what << ": " << names[i];
    }
}

TEST(EntryLines, LongNamesStandAsTheyAreAndNamesWithBlanksInQuotes) {
    struct Case {
        std::string name;
        Description description;
        std::vector<std::string> lines;
    } cases[] = {
        {"photo.jpeg", {"[640x480x16.7m]"}, {"photo.jpeg [640x480x16.7m]"}},
        {"Star Trader v2.1.zip", {"STAR TRADER v2.1", "Space trading"},
         {"\"Star Trader v2.1.zip\" STAR TRADER v2.1", std::string(13, ' ') + "Space trading"}},
        {"Caf\xC3\xA9 del Mar.zip", {}, {"\"Caf\xC3\xA9 del Mar.zip\""}},
        {"archive.tar.gz", {"", "second"}, {"archive.tar.gz", std::string(13, ' ') + "second"}},
        // A lower-case DOS name (one of a pair that differs in case) keeps the DOS layout.
        {"readme.txt", {"the readme"}, {"readme.txt   the readme"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(filemgr::entry_lines(c.name, c.description), c.lines) << c.name;
        std::string bytes;
        for (const std::string& line : c.lines) bytes += line + "\r\n";
        Parsed back = parse(bytes, {c.name});
        // Without a description the entry need only read back as empty, not as an equal vector.
        if (filemgr::is_empty(c.description)) EXPECT_TRUE(filemgr::is_empty(back.descriptions[0])) << c.name;
        else EXPECT_EQ(back.descriptions[0], filemgr::as_listed(c.name, c.description)) << c.name;
    }
}

TEST(ParseListing, AnEntryOfAnotherFileOnDiskEndsTheDescriptionAboveIt) {
    // In small letters a long name reads as free text; TAGWRITE on the host takes a
    // line that begins with the name of a file beside it as that file's entry.
    std::string bytes = "photo.jpeg [64x48x16.7m]\r\nsong.xm      XM Music Module: Tune\r\nmore about the song\r\n";
    std::vector<std::string> names{"photo.jpeg", "song.xm"};
    std::set<std::string> on_disk{"photo.jpeg", "song.xm"};
    std::vector<Description> descriptions, foreign;
    std::string tail;
    // The names on disk make the song.xm line an entry that ends the text of photo.jpeg, so
    // foreign[0] stays empty.
    filemgr::parse_listing(filemgr::split_lines(bytes, tail), tail, names, descriptions, &foreign, &on_disk);
    EXPECT_EQ(descriptions[0], (Description{"[64x48x16.7m]"}));
    EXPECT_TRUE(foreign[0].empty());
    EXPECT_EQ(descriptions[1], (Description{"XM Music Module: Tune"}));
    // This line starts in column 1, so song.xm does not own it, but it is still what TAGWRITE
    // reads after that entry.
    EXPECT_EQ(foreign[1], (Description{"more about the song"}));
}

TEST(RenderListing, AChangedEntryIsWrittenAnewAndReadsBackTheSame) {
    std::string bytes = "PIC.GIF      Nice picture\r\n             by me\r\n--- Utilities ---\r\n; uploaded by the sysop\r\n"
                        "NEXT.ZIP     next\r\n\x1Arest";
    // The names stand in another order than the entries in the file. They only give the index, and
    // the entries must keep their places.
    std::vector<std::string> names{"NEXT.ZIP", "PIC.GIF"};
    Parsed p = parse(bytes, names);
    EXPECT_EQ(p.descriptions[1], (Description{"Nice picture", "by me"}));
    // The last two lines are the delicate ones: the empty one becomes 13 blanks, and "  indented"
    // gets 13 blanks in front of its own 2. Reading back takes away 13 and no more, so both return
    // as they were.
    std::vector<Description> now{p.descriptions[0], {"[640x480x256] Nice picture", "by me", "", "  indented"}};
    std::string out = filemgr::render_listing(p.listing, names, now, {false, true});
    // Only the entry's own lines change; the header and the comment keep their bytes.
    EXPECT_EQ(out,
              "PIC.GIF      [640x480x256] Nice picture\r\n             by me\r\n             \r\n"
              "               indented\r\n--- Utilities ---\r\n; uploaded by the sysop\r\nNEXT.ZIP     next\r\n\x1Arest");
    EXPECT_EQ(parse(out, names).descriptions[1], now[1]);
}

TEST(RenderListing, AnEntryWrittenIntoAnEmptyListing) {
    // An empty listing has no block to insert beside, and the new entry becomes the whole file.
    Parsed p = parse("", {"A.ZIP"});
    EXPECT_EQ(filemgr::render_listing(p.listing, {"A.ZIP"}, {{"ay"}}, {true}), "A.ZIP        ay\r\n");
}

// An entry in another letter case is a file's only when no other file can claim
// it: none has its exact spelling on disk, and the file has no entry of its own.
TEST(ParseListing, AnEntryInAnotherCaseIsTakenOnlyWhenNothingElseClaimsIt) {
    // An exact spelling wins wherever it stands: in the fourth case the entry in capitals comes
    // first, yet the later game.zip line is taken, so a match in another case cannot be settled
    // before all lines are seen. Game.Zip could mean either of two files and goes to neither.
    struct Case {
        std::vector<std::string> names;
        std::set<std::string> on_disk;
        std::string bytes;
        std::vector<Description> expected;
    } cases[] = {
        {{"game.zip"}, {"game.zip"}, "GAME.ZIP     Old entry\r\n", {{"Old entry"}}},
        {{"game.zip", "GAME.ZIP"}, {"game.zip", "GAME.ZIP"}, "GAME.ZIP     Old entry\r\n", {{}, {"Old entry"}}},
        {{"game.zip", "GAME.ZIP"}, {"game.zip", "GAME.ZIP"}, "Game.Zip     Neither\r\n", {{}, {}}},
        {{"game.zip"}, {"game.zip"}, "GAME.ZIP     In capitals\r\ngame.zip     Own spelling\r\n", {{"Own spelling"}}},
        // Under --dos-names the walk names the file in capitals; its host spelling is no other file.
        {{"GAME.ZIP"}, {"game.zip"}, "game.zip     As on disk\r\n", {{"As on disk"}}},
    };
    for (const Case& c : cases) {
        std::string tail;
        std::vector<Description> descriptions;
        filemgr::parse_listing(filemgr::split_lines(c.bytes, tail), tail, c.names, descriptions, nullptr, &c.on_disk);
        // Whole vectors are compared, so a name without an entry must still have its empty
        // element.
        EXPECT_EQ(descriptions, c.expected) << c.bytes;
    }
}

// However long the name, an entry written for a description reads back as that
// description: a first line that does not fit after the name stands on the next.
TEST(EntryLines, ALongNamesFirstLineReadsBackWholeNeverSplitInsideItsTag) {
    // The lengths lie around the point where the first line stops fitting. A 240-character name, a
    // blank and the 13-character tag make 254 and fit; with quotes they make 256, and the tag
    // moves down whole. The longest quoted name takes 254 of the 255 characters.
    for (std::size_t length : {200u, 240u, 244u, 248u, 252u})
        for (const std::string& name : {std::string(length - 4, 'n') + ".gif", std::string(length - 5, 'n') + " .gif"})
            for (const Description& description :
                 {Description{"[640x480x256]"}, Description{"[12.0sec@22050Hz] Birds", "at dawn"}, Description{std::string(250, 'x')}}) {
                std::vector<std::string> lines = filemgr::entry_lines(name, description);
                std::string bytes;
                for (const std::string& line : lines) {
                    EXPECT_LE(line.size(), 255u) << name.size();
                    bytes += line + "\r\n";
                }
                Parsed back = parse(bytes, {name});
                // Up to 242 characters fit on one indented line and must come back unsplit. The
                // 250-character line has to be divided, so its two pieces are joined before
                // comparing.
                if (description[0].size() <= 242) EXPECT_EQ(back.descriptions[0], description) << bytes;
                else EXPECT_EQ(back.descriptions[0][0] + back.descriptions[0][1], description[0]) << bytes;
            }
}
