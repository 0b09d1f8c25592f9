// UNACE.EXE over Debian's unace, which reads ACE 1.x only. No free program makes
// ACE archives, so unace is tested on archives it must refuse, and the adapter's
// handling of its report with stand-ins for unace.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/adapters/archive_fixtures.h"
#include "tests/support/test_support.h"

namespace {

using test_support::TempDir;

const std::string ace_signature = "**ACE**";

// A main header as ACE writes it (its CRC is not made: unace must refuse either
// way), version needed to extract, then a file header of FILE_ID.DIZ and noise.
std::string ace_archive(unsigned char version) {
    std::string main = std::string("\0\0", 2) + ace_signature + static_cast<char>(version) + static_cast<char>(version) +
                       std::string(14, '\0');
    std::string bytes = std::string("\x12\x34", 2) + static_cast<char>(main.size() + 1) + '\0' + '\0' + main;
    std::string noise;
    for (int i = 0; i < 2000; ++i) noise += static_cast<char>((i * 7919 + 13) % 251);
    return bytes + "FILE_ID.DIZ" + noise;
}

std::vector<std::string> tail(const std::string& archive) {
    return {test_support::bin_dir() + "/UNACE.EXE", "e", archive, "file_id.diz", "desc.sdi"};
}

// ACE 2 (which unace 1.2 cannot read), a damaged ACE 1 archive, a missing
// archive and a folder: nothing, quietly.
TEST(UnaceAdapter, EndsQuietlyOnWhatUnaceCannotRead) {
    TempDir work;
    for (const char* folder : {"area", "ra", "tmp", "area/FOLDER.ACE"}) std::filesystem::create_directories(work / folder);
    test_support::write_file(work / "area/ACE2.ACE", ace_archive(20));
    test_support::write_file(work / "area/BROKEN.ACE", ace_archive(10));

    for (const char* name : {"ACE2.ACE", "BROKEN.ACE", "MISSING.ACE", "FOLDER.ACE"}) {
        fixtures::Outcome outcome =
            fixtures::run_in(work / "ra", tail(work / "area/" + std::string(name)), {"TMPDIR=" + (work / "tmp")});
        EXPECT_EQ(outcome.exit_code, 0) << name;
        EXPECT_EQ(outcome.output, "") << name;
        EXPECT_EQ(fixtures::names_in(work / "ra"), std::vector<std::string>()) << name;
        EXPECT_EQ(fixtures::names_in(work / "tmp"), std::vector<std::string>()) << name;
    }
}

// Stand-ins for unace: each notes its arguments, writes a FILE_ID.DIZ and a
// desc.sdi where it runs, then reports as given. Only a run that ended with
// status 0 and said nothing of a fault is taken.
struct Report {
    const char* label;
    const char* said;
    int status;
    bool taken;
};

class UnaceReport : public testing::TestWithParam<Report> {};

TEST_P(UnaceReport, TakesOnlyWhatACleanRunGave) {
    const Report& report = GetParam();
    TempDir work;
    const std::string area = work / "files area", ra = work / "ra folder";
    for (const std::string& folder : {area, ra, work / "tools"}) std::filesystem::create_directories(folder);
    test_support::write_file(work / "tools/unace", "#!/bin/sh\nfor word in \"$@\"; do echo \"[$word]\"; done > '" +
                                                       (work / "arguments") + "'\nprintf 'Ace text\\r\\n' > FILE_ID.DIZ\n" +
                                                       "printf 'sdi\\r\\n' > desc.sdi\necho '" + report.said + "'\nexit " +
                                                       std::to_string(report.status) + "\n");
    std::filesystem::permissions(work / "tools/unace", std::filesystem::perms::owner_all);
    test_support::write_file(area + "/MY GAME.ACE", ace_archive(10));

    fixtures::Outcome outcome = fixtures::run_in(ra, tail(area + "/MY GAME.ACE"), {"PATH=" + (work / "tools")});

    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_EQ(outcome.output, "");
    // The archive under the adapter's own plain name, one argument.
    EXPECT_EQ(test_support::read_file(work / "arguments"), "[e]\n[-y]\n[../archive.ace]\n");
    if (report.taken) {
        EXPECT_EQ(fixtures::names_in(ra), (std::vector<std::string>{"DESC.SDI", "FILE_ID.DIZ"}));
        EXPECT_EQ(test_support::read_file(ra + "/FILE_ID.DIZ"), "Ace text\r\n");
    } else {
        EXPECT_EQ(fixtures::names_in(ra), std::vector<std::string>());
    }
}

INSTANTIATE_TEST_SUITE_P(Reports, UnaceReport,
                         testing::Values(Report{"clean", "Extracting FILE_ID.DIZ", 0, true},
                                         Report{"crc", "CRC-check error", 0, false},
                                         Report{"status", "", 1, false},
                                         Report{"version", "Invalid archive file", 0, false}),
                         [](const testing::TestParamInfo<Report>& info) { return std::string(info.param.label); });

}  // namespace
