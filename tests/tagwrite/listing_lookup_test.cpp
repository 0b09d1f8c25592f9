/*
 * Runs the description lookup on listing files in a temporary area and checks what lands in the
 * description buffer. Each test names a target with split_target_path, writes a listing, calls
 * lookup_listings or search_listing and reads the buffer back. The buffer and
 * run.description_written outlive a call, so a test that expects no match has to reset both first.
 * The order of sources is covered too: the allfiles listing is used when FILES.BBS gave no match
 * or is switched off.
 */
#include <gtest/gtest.h>

#include <string>

#include "tagwrite/listing_lookup.h"
#include "tests/tagwrite/describe_area.h"

namespace {

using describe_area::Area;
using test_support::dos;
using test_support::exists;
using test_support::write_file;

class Lookup : public Area {
protected:
    std::string allfiles = dir / "ALLFILES.TXT";
    void SetUp() override {
        Area::SetUp();
        // With this text in place beforehand, a lookup that finds nothing can be told from one
        // that writes an empty description.
        write_file(buffer, "untouched");
    }
};

struct Case {
    const char* what;
    const char* name;
    std::string listing;
    const char* buffer;  // nullptr: no match
};

TEST_F(Lookup, FilesBbsLineRules) {
    const Case cases[] = {
        {"entry, indented line, next entry", "GAME.ZIP",
         "GAME.ZIP     A fine game\r\n             with two levels\r\nNEXT.ZIP     Something else\r\n",
         "A fine game\r\nwith two levels"},
        {"small letters from column 1 are free text", "GAME.ZIP",
         "GAME.ZIP     A fine game\r\n   written by me   \r\nNEXT.ZIP     x\r\n", "A fine game\r\nwritten by me"},
        {"a next entry in small letters is free text", "GAME.ZIP",
         "GAME.ZIP     A fine game\r\nnext.zip     Something else\r\n", "A fine game\r\nnext.zip     Something else"},
        {"two dots in columns 1-12 are free text", "GAME.ZIP", "GAME.ZIP     A fine game\r\n1.2.3 RELEASE\r\n",
         "A fine game\r\n1.2.3 RELEASE"},
        {"a non-blank before column 14 is free text", "GAME.ZIP", "GAME.ZIP     A fine game\r\nBY SOMEONE  *MORE\r\n",
         "A fine game\r\nBY SOMEONE  *MORE"},
        {"a name must stand alone", "README", "README.TXT   The notes\r\nREADME       Mine\r\n", "Mine"},
        {"a TAB ends a name", "TOOL.TXT", "TOOL.TXT\tTab separated entry\r\n", "separated entry"},
        {"letter case counts", "GAME.ZIP", "game.zip     A fine game\r\n", nullptr},
        {"the entry is the last line", "GAME.ZIP", "OTHER.ZIP    x\r\nGAME.ZIP     Last one", "Last one"},
        {"entry shorter than the description column", "GAME.ZIP", "GAME.ZIP\r\n             continued\r\n",
         "\r\ncontinued"},
        {"text from the column is not trimmed", "GAME.ZIP", "GAME.ZIP       spaced  \r\n", "  spaced  "},
        {"the first matching line wins", "GAME.ZIP", "GAME.ZIP     first\r\nGAME.ZIP     second\r\n", "first"},
        {"an empty line ends the description", "GAME.ZIP", "GAME.ZIP     A\r\n\r\n             B\r\n", "A"},
        {"lines ending in LF alone", "GAME.ZIP", "HEADER\nGAME.ZIP     A\n             B\nNEXT.ZIP     C\n", "A\r\nB"},
        {"Ctrl-Z ends the listing", "GAME.ZIP", "X\r\n\x1aGAME.ZIP     hidden\r\n", nullptr},
        {"empty listing", "GAME.ZIP", "", nullptr},
        {"only a Ctrl-Z", "GAME.ZIP", "\x1a", nullptr},
    };
    for (const Case& c : cases) {
        // lookup_listings takes no arguments and searches for the name set here, so the split has
        // to come first.
        split_target_path(dos(files + "/" + c.name));
        write_file(files + "/FILES.BBS", c.listing);
        // The row before may have matched. "letter case counts" follows a TAB row that wrote text
        // and set the flag, so without these two resets it would see that row's results.
        write_file(buffer, "untouched");
        run.description_written = false;
        lookup_listings();
        EXPECT_EQ(buffer_bytes(), c.buffer ? c.buffer : "untouched") << c.what;
        EXPECT_EQ(run.description_written, c.buffer != nullptr) << c.what;
    }
}

TEST_F(Lookup, AllfilesOnlyWhenFilesBbsGaveNothing) {
    set_config_text(run.config.allfiles_name, dos(allfiles));
    // Eight characters of name and 22 blanks put the text at column 31; the 30 blanks of the
    // second line lead to the same column.
    std::string in_allfiles = std::string("GAME.ZIP") + std::string(22, ' ') + "From allfiles\r\n" + std::string(30, ' ') +
                              "more from allfiles\r\n";
    write_file(allfiles, in_allfiles);
    split_target_path(dos(files + "/GAME.ZIP"));

    // The buffer is not reset between these rows, and the first two expect the same text, so the
    // flag cleared before each call is what shows that the second one wrote. The third row shows
    // that an empty description still counts as a match and keeps allfiles out.
    struct {
        const char* what;
        const char* files_bbs;  // nullptr: no FILES.BBS
        bool use_files_bbs;
        const char* buffer;
    } cases[] = {
        {"no FILES.BBS", nullptr, true, "From allfiles\r\nmore from allfiles"},
        {"not in FILES.BBS", "OTHER.ZIP    x\r\n", true, "From allfiles\r\nmore from allfiles"},
        {"FILES.BBS match, even an empty one", "GAME.ZIP\r\n", true, ""},
        {"FILES.BBS switched off", "GAME.ZIP     From FILES.BBS\r\n", false, "From allfiles\r\nmore from allfiles"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(files + "/FILES.BBS");
        if (c.files_bbs) write_file(files + "/FILES.BBS", c.files_bbs);
        run.config.use_files_bbs = c.use_files_bbs;
        run.description_written = false;
        lookup_listings();
        EXPECT_EQ(buffer_bytes(), c.buffer) << c.what;
        EXPECT_TRUE(run.description_written) << c.what;
    }

    set_config_text(run.config.allfiles_name, dos(dir / "MISSING.TXT"));
    std::filesystem::remove(files + "/FILES.BBS");
    write_file(buffer, "untouched");
    run.description_written = false;
    lookup_listings();
    EXPECT_EQ(buffer_bytes(), "untouched");
    EXPECT_FALSE(run.description_written);
}

TEST_F(Lookup, ConfiguredColumnsIncludingZero) {
    split_target_path(dos(files + "/GAME.ZIP"));
    // In the first row 4 blanks, 8 characters of name and 7 blanks make 19, so the text starts at
    // column 20. Columns of 0 act as 1, and with the description at column 1 the entry text
    // includes the name itself.
    struct {
        std::uint16_t name, description;
        std::string listing;
        const char* buffer;
    } cases[] = {
        {5, 20, "    GAME.ZIP       Shifted\r\n                   again\r\n", "Shifted\r\nagain"},
        {0, 0, "GAME.ZIP x\r\n", "GAME.ZIP x"},
        {1, 1, "GAME.ZIP\r\n             indented\r\nNEXT", "GAME.ZIP\r\n             indented"},
    };
    for (const auto& c : cases) {
        write_file(dir / "L", c.listing);
        run.description_written = false;
        EXPECT_TRUE(search_listing(dos(dir / "L"), c.name, c.description));
        EXPECT_EQ(buffer_bytes(), c.buffer);
    }
}

// A directory in the buffer's place makes opening it for writing fail. The search still reports
// its match, while the flag reports the write.
TEST_F(Lookup, MatchWithoutAWritableBufferIsNotWritten) {
    split_target_path(dos(files + "/GAME.ZIP"));
    write_file(files + "/FILES.BBS", "GAME.ZIP     A fine game\r\n");
    std::filesystem::remove(buffer);
    std::filesystem::create_directory(buffer);
    EXPECT_TRUE(search_listing(dos(files + "/FILES.BBS"), 1, 14));
    EXPECT_FALSE(run.description_written);
}

TEST_F(Lookup, LongListingFindsAnEntryNearItsEnd) {
    std::string listing;
    for (int i = 0; i < 50000; ++i) {
        std::string name = "F" + std::to_string(i) + ".ZIP";
        // Padding to 13 characters puts the text at column 14. The longest name, F49999.ZIP, has
        // 10 characters, so the unsigned subtraction cannot wrap.
        listing += name + std::string(13 - name.size(), ' ') + "File number " + std::to_string(i) + "\r\n";
    }
    write_file(files + "/FILES.BBS", listing);
    split_target_path(dos(files + "/F49998.ZIP"));
    lookup_listings();
    EXPECT_EQ(buffer_bytes(), "File number 49998");
}

}  // namespace
