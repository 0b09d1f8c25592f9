// The adapter's own ZIP reader on archives that Debian's zip makes at test time
// and on the old DOS archivers' ZIPs: what it takes is what unzip takes, byte for
// byte; what it cannot read right it leaves to unzip; a damaged or oversized
// member gives nothing.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/adapters/archive_fixtures.h"
#include "tests/support/test_support.h"
#include "tools/adapters/zip_reader.h"

namespace {

using adapters::ZipMember;
using test_support::TempDir;

const std::string description = "A game of skill\r\nfor two players\r\n";

// Opens the archive anew for each call and closes the descriptor itself after the read, so no file
// position carries over between calls. The default limit is 8 * 1048576 = 8388608 bytes. The open
// is checked with EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
// value.
ZipMember read_member(const std::string& archive, const std::string& name, std::string& bytes,
                      std::uint64_t limit = 8u << 20) {
    int fd = open(archive.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << archive;
    ZipMember result = adapters::read_zip_member(fd, name, limit, bytes);
    close(fd);
    return result;
}

// Runs a whole command line, so pipes and redirections work. The exit code is dropped; a caller
// has to check that the command made what it needs.
std::string shell(const std::string& folder, const std::string& command) {
    return fixtures::run_in(folder, {"/bin/sh", "-c", command}).output;
}

// Turns the result into a word so that a failed comparison prints "damaged" or "absent" instead of
// a bare enum value. A new ZipMember value needs a case here, or it shows as "?".
const char* shown(ZipMember member) {
    switch (member) {
    case ZipMember::taken: return "taken";
    case ZipMember::damaged: return "damaged";
    case ZipMember::absent: return "absent";
    case ZipMember::for_unzip: return "for_unzip";
    }
    return "?";
}

// One way to make A.ZIP and the result expected from reading it. The text in "what" also becomes
// the test's name, so it must stay unique once its punctuation and blanks are underscores, and
// "empty member" is compared literally in the test body.
struct MadeCase {
    const char* what;
    const char* make;  // run in the staging folder, which holds FILE_ID.DIZ, file_id.diz (lower case) and DOCS/
    // The name asked for, which may be spelled differently from the one in the archive.
    const char* name;
    ZipMember expected;
};

// Staging: FILE_ID.DIZ and DOCS/FILE_ID.DIZ hold the description, lower/file_id.diz a second spelling.
const MadeCase made_cases[] = {
    {"deflated", "zip -q -9 ../A.ZIP FILE_ID.DIZ", "FILE_ID.DIZ", ZipMember::taken},
    {"stored", "zip -q -0 ../A.ZIP FILE_ID.DIZ", "FILE_ID.DIZ", ZipMember::taken},
    {"asked in small letters", "zip -q ../A.ZIP FILE_ID.DIZ", "file_id.diz", ZipMember::taken},
    {"written as a stream, sizes in a data descriptor", "zip -q - FILE_ID.DIZ > ../A.ZIP", "FILE_ID.DIZ",
     ZipMember::taken},
    {"with an archive comment", "echo 'a comment' | zip -q -z ../A.ZIP FILE_ID.DIZ", "FILE_ID.DIZ", ZipMember::taken},
    {"empty member", ": > EMPTY && zip -q ../A.ZIP EMPTY && printf '@ EMPTY\\n@=FILE_ID.DIZ\\n' | zipnote -w ../A.ZIP",
     "FILE_ID.DIZ", ZipMember::taken},
    {"among many members", "for i in $(seq 1 300); do echo $i > M$i.TXT; done; zip -q ../A.ZIP M*.TXT FILE_ID.DIZ",
     "FILE_ID.DIZ", ZipMember::taken},
    {"only in a folder", "zip -q -r ../A.ZIP DOCS", "FILE_ID.DIZ", ZipMember::absent},
    {"not there", "zip -q ../A.ZIP DOCS/FILE_ID.DIZ FILE_ID.DIZ", "DESC.SDI", ZipMember::absent},
    {"encrypted", "zip -q -P secret ../A.ZIP FILE_ID.DIZ", "FILE_ID.DIZ", ZipMember::for_unzip},
    // (zip stores what bzip2 would not make smaller.)
    {"bzip2", "yes 'a line of a long description' | head -n 2000 > FILE_ID.DIZ && zip -q -Z bzip2 ../A.ZIP FILE_ID.DIZ",
     "FILE_ID.DIZ", ZipMember::for_unzip},
    {"ZIP64", "zip -q -fz ../A.ZIP FILE_ID.DIZ", "FILE_ID.DIZ", ZipMember::for_unzip},
    {"two spellings", "cp lower/file_id.diz . && zip -q ../A.ZIP FILE_ID.DIZ file_id.diz", "FILE_ID.DIZ",
     ZipMember::for_unzip},
    {"a program before the archive", "zip -q ../B.ZIP FILE_ID.DIZ && (printf 'MZ stub'; cat ../B.ZIP) > ../A.ZIP",
     "FILE_ID.DIZ", ZipMember::for_unzip},
    {"cut short", "zip -q ../B.ZIP FILE_ID.DIZ && head -c 100 ../B.ZIP > ../A.ZIP", "FILE_ID.DIZ",
     ZipMember::for_unzip},
    {"a symbolic link", "mkdir L && ln -s ../FILE_ID.DIZ L/FILE_ID.DIZ && cd L && zip -q --symlinks ../../A.ZIP FILE_ID.DIZ",
     "FILE_ID.DIZ", ZipMember::for_unzip},
    {"a backslash before the name", "zip -q ../A.ZIP FILE_ID.DIZ && printf '@ FILE_ID.DIZ\\n@=DOCS\\\\FILE_ID.DIZ\\n' | "
     "zipnote -w ../A.ZIP", "FILE_ID.DIZ", ZipMember::for_unzip},
};

class ZipReaderMade : public testing::TestWithParam<MadeCase> {};

TEST_P(ZipReaderMade, TakesWhatUnzipTakesAndLeavesItTheRest) {
    const MadeCase& c = GetParam();
    TempDir work;
    std::filesystem::create_directories(work / "stage/DOCS");
    std::filesystem::create_directories(work / "stage/lower");
    test_support::write_file(work / "stage/FILE_ID.DIZ", description);
    test_support::write_file(work / "stage/DOCS/FILE_ID.DIZ", description);
    // Its text differs from the description, so picking the wrong spelling would show. It waits in
    // a folder of its own until the "two spellings" case copies it beside FILE_ID.DIZ.
    test_support::write_file(work / "stage/lower/file_id.diz", "other\r\n");
    // The commands run in the staging folder, so their ../A.ZIP lands in the work folder. A
    // command that fails shows up as the missing archive below.
    shell(work / "stage", c.make);
    ASSERT_TRUE(test_support::exists(work / "A.ZIP")) << c.what;

    // Filled beforehand to show that the reader clears the caller's string even when it takes
    // nothing.
    std::string bytes = "left over";
    ZipMember result = read_member(work / "A.ZIP", c.name, bytes);

    EXPECT_EQ(shown(result), std::string(shown(c.expected))) << c.what;
    if (result != ZipMember::taken) {
        EXPECT_EQ(bytes, "");
        return;
    }
    // unzip, asked the same way the adapter asks it, gives the same bytes.
    fixtures::Outcome unzip = fixtures::run_in(work.path(), {"unzip", "-p", "-C", "A.ZIP", c.name});
    // The output of unzip includes its standard error, so a warning from unzip fails this
    // comparison too.
    EXPECT_EQ(bytes, unzip.output);
    // Checked against the staged text as well, since the reader and unzip could agree on wrong
    // bytes. Only the "empty member" case is taken with no bytes: its FILE_ID.DIZ is the empty
    // file EMPTY, renamed by zipnote.
    EXPECT_EQ(bytes, std::string(c.what) == std::string("empty member") ? "" : description);
}

INSTANTIATE_TEST_SUITE_P(DebianZip, ZipReaderMade, testing::ValuesIn(made_cases),
                         [](const testing::TestParamInfo<MadeCase>& info) {
                             std::string name;
                             // gtest allows only letters, digits and underscores in these names,
                             // so "cut short" becomes cut_short.
                             for (const char* p = info.param.what; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// Data that fails its check gives nothing, and unzip is not asked again.
TEST(ZipReader, DamagedOrOversizedGivesNothing) {
    TempDir work;
    std::filesystem::create_directories(work / "stage");
    std::string text;
    // The lines add up to 12690 bytes, and their changing numbers keep the deflated data long
    // enough for the byte flipped below to lie inside it.
    for (int i = 0; i < 400; ++i) text += "Line " + std::to_string(i) + " of a long description\r\n";
    test_support::write_file(work / "stage/FILE_ID.DIZ", text);
    shell(work / "stage", "zip -q -X -9 ../GOOD.ZIP FILE_ID.DIZ && zip -q -X -0 ../STORED.ZIP FILE_ID.DIZ");
    std::string good = test_support::read_file(work / "GOOD.ZIP"), stored = test_support::read_file(work / "STORED.ZIP");
    // The fixed part of a local header is 30 bytes and FILE_ID.DIZ has 11 characters, so the data
    // starts at 41 in both archives. Without -X, an extra field would lie in between and the
    // flipped byte could fall into it.
    constexpr std::size_t data_at = 30 + 11;  // behind the first local header and its name (-X: no extra field)

    struct {
        const char* what;
        std::string archive;
        std::uint64_t limit;
    } cases[] = {
        {"a deflated byte flipped", good, 8u << 20},
        {"a stored byte flipped (CRC)", stored, 8u << 20},
        {"larger than the limit", good, text.size() - 1},
    };
    // The cases hold copies, so GOOD.ZIP on disk stays intact for the last check. An XOR with a
    // value other than zero is sure to change the byte, at offset 61.
    cases[0].archive[data_at + 20] ^= 0x55;
    // One changed bit in stored data leaves the sizes and headers as they were, so only the CRC
    // can reveal it.
    cases[1].archive[data_at + 20] ^= 0x01;
    for (const auto& c : cases) {
        test_support::write_file(work / "X.ZIP", c.archive);
        std::string bytes;
        EXPECT_EQ(shown(read_member(work / "X.ZIP", "FILE_ID.DIZ", bytes, c.limit)), std::string("damaged")) << c.what;
        EXPECT_EQ(bytes, "") << c.what;
    }
    std::string bytes;
    // The limit is inclusive: 12690 bytes are taken with a limit of 12690, while the case above
    // with 12689 counts as damaged.
    EXPECT_EQ(read_member(work / "GOOD.ZIP", "FILE_ID.DIZ", bytes, text.size()), ZipMember::taken);
    EXPECT_EQ(bytes, text);
}

// The old DOS archivers' ZIPs: PKZIP 2.04g's deflate (one member intact, the
// FILE_ID.DIZ with a CRC error), and PKZIP 1.0's shrink and reduce, which only
// unzip reads.
TEST(ZipReader, OldDosArchives) {
    // CGADZBAD.ZIP shows that a damaged member does not spoil its neighbour. REDUCE1.ZIP shows
    // that a name which is not there is absent, even in an archive whose other members have to go
    // to unzip.
    struct {
        const char* file;
        const char* member;
        ZipMember expected;
    } cases[] = {
        {"CGADZBAD.ZIP", "CGA_COMP.TXT", ZipMember::taken},
        {"CGADZBAD.ZIP", "FILE_ID.DIZ", ZipMember::damaged},
        {"REDUCE1.ZIP", "TECT.TXT", ZipMember::for_unzip},
        {"REDUCE1.ZIP", "TEST.EXE", ZipMember::for_unzip},
        {"REDUCE1.ZIP", "FILE_ID.DIZ", ZipMember::absent},
    };
    for (const auto& c : cases) {
        std::string archive = fixtures::real_archives() + "/" + c.file, bytes;
        ZipMember result = read_member(archive, c.member, bytes);
        EXPECT_EQ(shown(result), std::string(shown(c.expected))) << c.file << " " << c.member;
        if (result == ZipMember::taken) {
            // With -p the member goes to standard output, so nothing is written into the folder
            // the command runs in.
            EXPECT_EQ(bytes, fixtures::run_in("/", {"unzip", "-p", archive, c.member}).output) << c.member;
        }
    }
}

}  // namespace
