// A whole walk of a file area with filemgr, the real TAGWRITE and the adapters,
// over archives made by the old DOS archivers: RAR 2.0, ZOO, PAK (also under
// the .SDN extension), and ZIP archives whose FILE_ID.DIZ holds no text.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/adapters/archive_fixtures.h"
#include "tests/support/test_support.h"

namespace {

using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

// The listing line that begins with name, without its line end; "" when none.
std::string entry_line(const std::string& listing, const std::string& name) {
    std::size_t at = 0;
    while (at < listing.size()) {
        std::size_t end = listing.find("\r\n", at);
        if (end == std::string::npos) end = listing.size();
        std::string line = listing.substr(at, end - at);
        if (line.compare(0, name.size() + 1, name + " ") == 0) return line;
        at = end + 2;
    }
    return "";
}

// The first line of a text that holds more than blanks, without the blanks around it.
std::string first_words(const std::string& text) {
    std::size_t start = text.find_first_not_of(" \r\n");
    std::size_t end = text.find_first_of("\r\n", start);
    std::string line = text.substr(start, end - start);
    return line.substr(0, line.find_last_not_of(' ') + 1);
}

TEST(WalkRealArchives, ImportsOldRarZooAndPakAndKeepsListingsOverEmptyDescriptions) {
    for (const char* tool : {"zip", "unzip", "unar", "lsar", "nomarch", "unrar-free"})
        if (test_support::run("/bin/sh", {"-c", std::string("command -v ") + tool}).exit_code != 0)
            GTEST_SKIP() << tool << " is missing; tools/setup.sh installs it";
    TempDir root;
    std::string area = root / "area", ra = root / "ra", tagwrite = root / "TAGWRITE.EXE";
    for (const std::string& folder : {area, ra}) std::filesystem::create_directories(folder);
    std::filesystem::copy_file(test_support::bin_dir() + "/TAGWRITE.EXE", tagwrite);
    std::filesystem::permissions(tagwrite, std::filesystem::perms::owner_all);
    // The adapters' folder is reached as a drive, as the README shows.
    test_support::RunResult setup = test_support::run(test_support::bin_dir() + "/twsetup", {"--archivers", "T:\\", tagwrite});
    ASSERT_EQ(setup.exit_code, 0) << setup.output;

    const std::string real = fixtures::real_archives();
    std::filesystem::copy_file(real + "/RAR250DZ.RAR", area + "/NEWS.RAR");
    std::filesystem::copy_file(real + "/ZOODZ.ZOO", area + "/LICENSE.ZOO");
    std::filesystem::copy_file(real + "/CRUSHDZ.PAK", area + "/CRUSHED.PAK");
    std::filesystem::copy_file(real + "/CRUNCHDZ.PAK", area + "/PAKDOC.SDN");
    fixtures::make_archive(fixtures::Maker::rar5_bytes, area, "NEW5.RAR", {{"FILE_ID.DIZ", "RAR 5 release\r\n", ""}});
    fixtures::make_archive(fixtures::Maker::zip, area, "EMPTY.ZIP",
                           {{"FILE_ID.DIZ", "", ""}, {"README.TXT", "read me\r\n", ""}});
    fixtures::make_archive(fixtures::Maker::zip, area, "BLANK.ZIP",
                           {{"FILE_ID.DIZ", " \r\n\r\n\x1a", ""}, {"DESC.SDI", "From DESC.SDI\r\n", ""}});
    write_file(area + "/FILES.BBS",
               "NEWS.RAR     old news text\r\n"
               "EMPTY.ZIP    Kept from the listing\r\n"
               "             and its second line\r\n");

    std::vector<std::string> environment{"RA=", "TAGWRIGHT_BDA=", "TAGWRIGHT_DRIVE_T=" + test_support::bin_dir()};
    test_support::RunResult walk = test_support::run(test_support::bin_dir() + "/filemgr",
                                                     {"--ra", ra, "--tagwrite", tagwrite, area}, environment);
    ASSERT_EQ(walk.exit_code, 0) << walk.output;

    std::string listing = read_file(area + "/FILES.BBS");
    std::string license = first_words(fixtures::license_text());
    struct Expected {
        const char* name;
        std::string words;  // the first line of its description holds these
    } expected[] = {
        {"NEWS.RAR", "Lorem ipsum dolor sit amet"},  // the member's text begins so
        {"LICENSE.ZOO", license},
        {"CRUSHED.PAK", license},
        {"PAKDOC.SDN", license},
        {"NEW5.RAR", "RAR 5 release"},
        {"BLANK.ZIP", "From DESC.SDI"},
    };
    for (const Expected& e : expected)
        EXPECT_NE(entry_line(listing, e.name).find(e.words), std::string::npos) << e.name << "\n" << listing << walk.output;
    EXPECT_EQ(listing.find("old news text"), std::string::npos) << listing;
    EXPECT_NE(listing.find("EMPTY.ZIP    Kept from the listing\r\n             and its second line\r\n"), std::string::npos)
        << listing;
}

}  // namespace
