// The adapters on archives that the old DOS archivers made themselves
// (tests/data/archives, SOURCES.md there), each run as TAGWRITE runs it. What a
// description must hold is read from the archive's own header (its size and
// CRC) and, for the members that hold the LICENSE text, from the copy that
// STORE.ZOO keeps unpacked: never from what an adapter gave before.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/adapters/archive_fixtures.h"
#include "tests/support/test_support.h"

namespace {

using test_support::read_file;
using test_support::TempDir;
using fixtures::license_text;
using fixtures::little_endian;

using fixtures::crc16;
using fixtures::crc32;

enum class Check { nothing, crc32, crc16 };

struct RealCase {
    const char* file;
    const char* program;
    const char* command;  // the words before the archive in TAGWRITE's tail
    Check check;
    std::size_t crc_at, size_at;  // in the header of the FILE_ID.DIZ member
    bool license;                 // the member holds the LICENSE text
};

void PrintTo(const RealCase& c, std::ostream* out) { *out << c.file; }

// RAR 1.5-4.x file header: CRC at +16, unpacked size at +11. ZOO directory
// entry: CRC at +18, size at +20. ARC/PAK header: CRC at 23, size at 25.
const RealCase real_cases[] = {
    {"RAR15DZ.RAR", "RAR.EXE", "x -c-", Check::crc32, 0xE10A + 16, 0xE10A + 11, false},
    {"RAR250DZ.RAR", "RAR.EXE", "x -c-", Check::crc32, 0x14 + 16, 0x14 + 11, false},
    {"RAR29DZ.RAR", "RAR.EXE", "x -c-", Check::crc32, 0x14 + 16, 0x14 + 11, false},
    {"ZOODZ.ZOO", "ZOO.EXE", "e", Check::crc16, 0x2A + 18, 0x2A + 20, true},
    {"CRUNCHDZ.PAK", "PAK.EXE", "e", Check::crc16, 23, 25, true},
    {"CRUSHDZ.PAK", "PAK.EXE", "e", Check::crc16, 23, 25, true},
    // A FILE_ID.DIZ whose data fails its CRC.
    {"CGADZBAD.ZIP", "PKUNZIP.EXE", "", Check::nothing, 0, 0, false},
    // Distilled: no Debian archiver reads it.
    {"DISTDZ.PAK", "PAK.EXE", "e", Check::nothing, 0, 0, false},
    // The FILE_ID.DIZ lies in the folder "..", not at the top.
    {"ZOOUPDZ.ZOO", "ZOO.EXE", "e", Check::nothing, 0, 0, false},
    // No description at all.
    {"RAR2.RAR", "RAR.EXE", "x -c-", Check::nothing, 0, 0, false},
    {"RAR4.RAR", "RAR.EXE", "x -c-", Check::nothing, 0, 0, false},
    {"RAR5.RAR", "RAR.EXE", "x -c-", Check::nothing, 0, 0, false},
    {"REDUCE1.ZIP", "PKUNZIP.EXE", "", Check::nothing, 0, 0, false},
    {"CRUNCHED.PAK", "PAK.EXE", "e", Check::nothing, 0, 0, false},
    {"CRUSHED.PAK", "PAK.EXE", "e", Check::nothing, 0, 0, false},
    {"SQUASHED.PAK", "PAK.EXE", "e", Check::nothing, 0, 0, false},
    {"LICENSE.PAK", "PAK.EXE", "e", Check::nothing, 0, 0, false},
    {"DEFAULT.ZOO", "ZOO.EXE", "e", Check::nothing, 0, 0, false},
    {"HIGH_PER.ZOO", "ZOO.EXE", "e", Check::nothing, 0, 0, false},
    {"STORE.ZOO", "ZOO.EXE", "e", Check::nothing, 0, 0, false},
    {"METHOD1.ARJ", "ARJ.EXE", "e", Check::nothing, 0, 0, false},
    {"SQUASHED.ARC", "PKUNPAK.EXE", "", Check::nothing, 0, 0, false},
};

std::vector<std::string> tail(const std::string& program, const std::string& command, const std::string& archive) {
    std::vector<std::string> argv{test_support::bin_dir() + "/" + program};
    std::istringstream words(command);
    for (std::string word; words >> word;) argv.push_back(word);
    argv.insert(argv.end(), {archive, "file_id.diz", "desc.sdi"});
    return argv;
}

class RealArchive : public testing::TestWithParam<RealCase> {};

TEST_P(RealArchive, LeavesTheDescriptionByteForByteOrNothing) {
    const RealCase& c = GetParam();
    TempDir work;
    std::filesystem::create_directories(work / "ra");
    std::string archive = fixtures::real_archives() + "/" + c.file;

    fixtures::Outcome outcome = fixtures::run_in(work / "ra", tail(c.program, c.command, archive));

    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_EQ(outcome.output, "");
    if (c.check == Check::nothing) {
        EXPECT_EQ(fixtures::names_in(work / "ra"), std::vector<std::string>());
        return;
    }
    ASSERT_EQ(fixtures::names_in(work / "ra"), std::vector<std::string>{"FILE_ID.DIZ"});
    std::string header = read_file(archive), description = read_file(work / "ra/FILE_ID.DIZ");
    EXPECT_EQ(description.size(), little_endian(header, c.size_at, 4));
    if (c.check == Check::crc32) {
        EXPECT_EQ(crc32(description), little_endian(header, c.crc_at, 4));
    } else {
        EXPECT_EQ(crc16(description), little_endian(header, c.crc_at, 2));
    }
    if (c.license) {
        EXPECT_EQ(description, license_text());
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, RealArchive, testing::ValuesIn(real_cases),
                         [](const testing::TestParamInfo<RealCase>& info) {
                             std::string name = info.param.file;
                             for (char& ch : name)
                                 if (ch == '.') ch = '_';
                             return name;
                         });

// unar now and then dies of a signal on the crushed method. A unar that dies on
// its first run is run once more; one that always dies gives nothing.
TEST(RealArchiveUnar, ACrashIsTriedOnceMore) {
    struct Case {
        const char* what;
        const char* crashes;  // how many runs of unar die
        bool extracted;
    } cases[] = {{"first run dies", "1", true}, {"every run dies", "99", false}};
    for (const Case& c : cases) {
        TempDir work;
        for (const char* folder : {"ra", "bin"}) std::filesystem::create_directories(work / folder);
        std::string unar = work / "bin/unar";
        test_support::write_file(unar, "#!/bin/sh\n"
                                       "count=$(cat '" + (work / "count") + "' 2>/dev/null || echo 0)\n"
                                       "echo $((count + 1)) > '" + (work / "count") + "'\n"
                                       "[ $count -lt " + c.crashes + " ] && kill -SEGV $$\n"
                                       "exec /usr/bin/unar \"$@\"\n");
        chmod(unar.c_str(), 0755);
        std::string archive = fixtures::real_archives() + "/CRUSHDZ.PAK";

        fixtures::Outcome outcome = fixtures::run_in(work / "ra", tail("PAK.EXE", "e", archive),
                                                     {"PATH=" + (work / "bin") + ":/usr/bin:/bin"});

        EXPECT_EQ(outcome.exit_code, 0) << c.what;
        if (c.extracted) {
            EXPECT_EQ(read_file(work / "ra/FILE_ID.DIZ"), license_text()) << c.what;
            EXPECT_EQ(read_file(work / "count"), "2\n") << c.what;
        } else {
            EXPECT_EQ(fixtures::names_in(work / "ra"), std::vector<std::string>()) << c.what;
        }
    }
}

}  // namespace
