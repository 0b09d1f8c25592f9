// The adapters' readers of what others wrote: lsar's JSON listing and the
// checks that RAR headers keep.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/adapters/archive_fixtures.h"
#include "tests/support/test_support.h"
#include "tools/adapters/lsar_listing.h"
#include "tools/adapters/rar_check.h"

namespace {

using adapters::ListedEntry;

// The shape lsar gives: keys in any order, solid objects nested inside entries
// (with numbers of their own), escapes in names.
TEST(LsarListing, ReadsNameIndexAndKindOfEachEntry) {
    const std::string json = R"({
  "lsarFormatVersion": 2,
  "lsarContents": [
    {
      "XADSolidObject": [ { "Parts": [ { "CRC32": 0, "Offset": 55 } ], "XADIndex": 77, "Version": 15 } ],
      "XADIndex": 0,
      "XADFileName": "EXE",
      "XADIsDirectory": 1
    },
    {
      "XADFileName": "FILE\u005fID.DIZ",
      "RARCRC32": 3484486088,
      "XADIndex": 1
    },
    { "XADIndex": 2, "XADIsLink": 1, "XADFileName": "a \"quoted\" \\ name" },
    { "XADFileName": "\u0444ile.txt", "XADIndex": 3 },
    { "XADFileName": "NO_INDEX.TXT" }
  ]
})";
    std::vector<ListedEntry> entries = adapters::lsar_entries(json);
    ASSERT_EQ(entries.size(), 4u);
    struct Expected {
        std::string name;
        long long index;
        bool directory, link;
    } expected[] = {{"EXE", 0, true, false},
                    {"FILE_ID.DIZ", 1, false, false},
                    {"a \"quoted\" \\ name", 2, false, true},
                    {"\x01ile.txt", 3, false, false}};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].name, expected[i].name) << i;
        EXPECT_EQ(entries[i].index, expected[i].index) << i;
        EXPECT_EQ(entries[i].directory, expected[i].directory) << i;
        EXPECT_EQ(entries[i].link, expected[i].link) << i;
    }
    // A listing cut short gives what was whole.
    EXPECT_EQ(adapters::lsar_entries(json.substr(0, json.find("\"a \\\""))).size(), 2u);
}

// The CRC-32 that a RAR 2.0 and a RAR 5 header keep, held against a file.
TEST(RarCheck, HoldsAnExtractedFileAgainstTheHeadersCrc) {
    test_support::TempDir dir;
    const std::string text = "FILE_ID text\r\n";
    std::vector<fixtures::Entry> entries{{"README.TXT", "other", ""}, {"FILE_ID.DIZ", text, ""}};
    test_support::write_file(dir / "right", text);
    test_support::write_file(dir / "wrong", "FILE_ID texT\r\n");
    struct Case {
        const char* label;
        fixtures::Maker maker;
        adapters::RarFormat format;
    } cases[] = {{"rar 2.0", fixtures::Maker::rar_bytes, adapters::RarFormat::rar4},
                 {"rar 5", fixtures::Maker::rar5_bytes, adapters::RarFormat::rar5}};
    for (const Case& c : cases) {
        std::string archive = fixtures::make_archive(c.maker, dir.path(), "A.RAR", entries);
        EXPECT_EQ(adapters::rar_format(archive), c.format) << c.label;
        EXPECT_TRUE(adapters::matches_rar_crc(archive, "FILE_ID.DIZ", dir / "right")) << c.label;
        EXPECT_FALSE(adapters::matches_rar_crc(archive, "FILE_ID.DIZ", dir / "wrong")) << c.label;
        EXPECT_FALSE(adapters::matches_rar_crc(archive, "file_id.diz", dir / "right")) << c.label << ": no such entry";
        // A header cut off in the middle names no CRC at all.
        std::string bytes = test_support::read_file(archive);
        test_support::write_file(archive, bytes.substr(0, bytes.find("FILE_ID.DIZ") - 3));
        EXPECT_FALSE(adapters::matches_rar_crc(archive, "FILE_ID.DIZ", dir / "right")) << c.label;
    }
    test_support::write_file(dir / "NOT.RAR", "PK\x03\x04 not a RAR archive");
    EXPECT_EQ(adapters::rar_format(dir / "NOT.RAR"), adapters::RarFormat::other);
    EXPECT_FALSE(adapters::matches_rar_crc(dir / "NOT.RAR", "FILE_ID.DIZ", dir / "right"));
}

}  // namespace
