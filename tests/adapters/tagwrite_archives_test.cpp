// TAGWRITE with the adapters as its archivers folder, end to end: real archives
// in a file area, the two runs as the file manager makes them, the description
// buffer's bytes and the keys left in the BIOS data area.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shared/config_block.h"
#include "tests/adapters/archive_fixtures.h"
#include "tests/support/test_support.h"

namespace {

using fixtures::Entry;
using fixtures::Maker;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

constexpr unsigned alt_b = 0x3000, down = 0x5000, enter = 0x1C0D, yes = 0x1559, alt_f3 = 0x6A00;

struct Case {
    const char* label;
    Maker maker;
    const char* file_name;
    std::vector<Entry> entries;
    const char* companion;  // .ADS beside the archive, or nullptr
    const char* exported;   // what the file manager wrote into the buffer; nullptr: the placeholder
    const char* found;      // the description file TAGWRITE reports, or nullptr
    std::string buffer;     // the buffer after pass two
    std::vector<std::uint16_t> keys;
};

const std::string long_text(3000, 'x');
const std::vector<std::uint16_t> import_keys{alt_b, down, down, down, enter, yes, down, alt_f3};
const std::vector<std::uint16_t> import_over_keys{alt_b, down, down, down, enter, yes, enter, down, alt_f3};

// PKUNZIP and ARJ are chosen by the archive's signature, PKUNPAK, RAR, ZOO and
// PAK by the extension; LHA by both, so LHA.EXE runs twice. A lone LF ends a line of an
// imported description as CR LF does.
std::vector<Case> cases() {
    return {
        {"zip_file_id_diz", Maker::zip, "GAME.ZIP",
         {{"FILE_ID.DIZ", "STAR TRADER v2.1\r\nSpace trading game\r\n\x1A", ""}, {"TRADER.DAT", long_text, ""}},
         nullptr, nullptr, "FILE_ID.DIZ", "STAR TRADER v2.1\r\nSpace trading game", import_keys},
        {"zip_over_an_existing_description", Maker::zip, "GAME.ZIP",
         {{"file_id.diz", "New text\r\n", ""}}, nullptr, "Old text\r\nsecond line\r\n", "FILE_ID.DIZ", "New text",
         import_over_keys},
        {"arj_desc_sdi_lf_lines", Maker::arj, "UTILS.ARJ",
         {{"DESC.SDI", "SYSOP UTILS\nTools for sysops\n", ""}, {"UTILS.DOC", long_text, ""}}, nullptr, nullptr,
         "DESC.SDI", "SYSOP UTILS\r\nTools for sysops", import_keys},
        {"arc_file_id_diz", Maker::arc, "OLDIES.ARC",
         {{"FILE_ID.DIZ", "OLDIES 1.0\r\nText adventures", ""}, {"OLDIES.TXT", long_text, ""}}, nullptr, nullptr,
         "FILE_ID.DIZ", "OLDIES 1.0\r\nText adventures", import_keys},
        {"lha_file_id_diz", Maker::jlha, "TOOLS.LHA",
         {{"FILE_ID.DIZ", "LH TOOLS 2.0\r\n", ""}, {"TOOLS.DOC", long_text, ""}}, nullptr, nullptr, "FILE_ID.DIZ",
         "LH TOOLS 2.0", import_keys},
        {"lha_with_ads_companion", Maker::jlha, "TOOLS.LHA", {{"FILE_ID.DIZ", "from the archive\r\n", ""}},
         "From the companion\nsecond line\n", nullptr, "FILE_ID.DIZ", "From the companion\r\nsecond line",
         import_keys},
        {"rar_file_id_diz", Maker::rar_bytes, "NEWS.RAR", {{"FILE_ID.DIZ", "NEWS 3.0\r\nRAR packed\r\n", ""}},
         nullptr, nullptr, "FILE_ID.DIZ", "NEWS 3.0\r\nRAR packed", import_keys},
        {"zip_without_description", Maker::zip, "NODESC.ZIP", {{"README.TXT", long_text, ""}}, nullptr, nullptr,
         nullptr, "", {down, alt_f3}},
        {"zoo_file_id_diz", Maker::zoo_bytes, "DOCS.ZOO", {{"FILE_ID.DIZ", "ZOO DOCS\r\n", ""}}, nullptr, nullptr,
         "FILE_ID.DIZ", "ZOO DOCS", import_keys},
        {"pak_desc_sdi", Maker::arc, "DOCS.PAK", {{"DESC.SDI", "PAK DOCS\r\n", ""}}, nullptr, nullptr, "DESC.SDI",
         "PAK DOCS", import_keys},
        // An .SDN file that is no ARJ archive goes to PAK.EXE.
        {"sdn_by_pak", Maker::arc, "DOCS.SDN", {{"FILE_ID.DIZ", "SDN DOCS\r\n", ""}}, nullptr, nullptr, "FILE_ID.DIZ",
         "SDN DOCS", import_keys},
        {"rar5_file_id_diz", Maker::rar5_bytes, "NEW5.RAR", {{"FILE_ID.DIZ", "RAR 5\r\n", ""}}, nullptr, nullptr,
         "FILE_ID.DIZ", "RAR 5", import_keys},
        // A FILE_ID.DIZ without text is no description: the buffer keeps the old
        // one and nothing is imported.
        {"zip_blank_file_id_diz_over_an_existing_description", Maker::zip, "GAME.ZIP",
         {{"FILE_ID.DIZ", " \r\n\r\n\x1a", ""}}, nullptr, "Old text\r\nsecond line\r\n", nullptr,
         "Old text\r\nsecond line\r\n", {down, alt_f3}},
    };
}

// Shell characters in the area's name: the tail passes it as one word.
class TagwriteArchives : public testing::TestWithParam<int>, protected test_support::TagwriteInstall {
protected:
    TagwriteArchives() : TagwriteInstall("area&'$%") {}

    void SetUp() override {
        // The adapters' folder is drive X, so that its path fits the 40 characters
        // of archivers_path wherever the build lies.
        ConfigBlock block = creation_config_block();
        set_config_text(block.archivers_path, Text("X:\\"));
        write_file(program, read_file(program) + test_support::config_block_bytes(block));
    }

    test_support::RunResult tagwrite(const std::string& target) {
        return TagwriteInstall::tagwrite({target, "3"}, {"TAGWRIGHT_DRIVE_X=" + test_support::bin_dir()});
    }
};

TEST_P(TagwriteArchives, ImportsTheDescriptionThroughTheAdapters) {
    const Case c = cases()[static_cast<std::size_t>(GetParam())];
    std::string target = fixtures::make_archive(c.maker, area, c.file_name, c.entries);
    if (c.companion) {
        std::string stem = std::string(c.file_name).substr(0, std::string(c.file_name).find('.') + 1);
        write_file(area + "/" + stem + "ADS", c.companion);
    }

    test_support::RunResult first = tagwrite(target);
    ASSERT_EQ(first.exit_code, 0) << first.output;
    EXPECT_EQ(waiting_keys(), (std::vector<std::uint16_t>{alt_b, enter, alt_f3}));
    ASSERT_TRUE(test_support::exists(ra + "/$IMPORT$.IMP"));

    // Alt-B, Enter: the file manager exports the file's description.
    empty_ring();
    std::string name = c.file_name;
    write_file(ra + "/RAMGRBUF.$00", c.exported ? c.exported : name + std::string(13 - name.size(), ' ') + "\r\n");
    test_support::RunResult second = tagwrite(target);

    EXPECT_EQ(second.exit_code, 0) << second.output;
    EXPECT_EQ(read_file(ra + "/RAMGRBUF.$00"), c.buffer);
    EXPECT_EQ(waiting_keys(), c.keys);
    EXPECT_EQ(test_support::names_in(ra), std::vector<std::string>{"RAMGRBUF.$00"});
    EXPECT_NE(second.output.find("Executing: X:\\"), std::string::npos) << second.output;
    if (c.found) {
        EXPECT_NE(second.output.find(std::string("Found ") + c.found + " in file "), std::string::npos)
            << second.output;
    } else {
        EXPECT_EQ(second.output.find("Found "), std::string::npos) << second.output;
    }
}

INSTANTIATE_TEST_SUITE_P(Archives, TagwriteArchives, testing::Range(0, static_cast<int>(cases().size())),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(cases()[static_cast<std::size_t>(info.param)].label);
                         });

}  // namespace
