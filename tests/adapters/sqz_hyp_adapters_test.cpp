// SQZ.EXE and HYPER.EXE run as TAGWRITE runs them, on copies of the real
// archives whose members are renamed FILE_ID.DIZ or DESC.SDI, and a walk of a
// file area holding such archives: the descriptions come out byte for byte,
// and a damaged archive or another command leaves nothing.

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/adapters/archive_fixtures.h"
#include "tests/adapters/sqz_hyp_fixtures.h"
#include "tests/support/test_support.h"
#include "tools/adapters/request.h"

namespace {

using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

// Builds archives in memory, by renaming members of the sample archives or by assembling stored
// ones, then writes them to temporary folders and judges the adapters by the files they leave. The
// helpers return the archive as a string of bytes, which the tests hand on under file names of
// their own. Most checks start the built programs, while the command tail test calls parse_request
// directly. The walk goes through the whole chain: twsetup prepares a copy of TAGWRITE.EXE,
// filemgr walks the area with it, and the listing shows the result. An adapter that refuses an
// archive must still exit with 0 and print nothing, so a missing file is the sign of refusal.
std::string real(const std::string& file) { return test_support::read_file(fixtures::real_archives() + "/" + file); }

// LICM4.SQZ's member (method 4) and LICENSE.HYP's (compressed) as FILE_ID.DIZ;
// STORED.HYP's A as FILE_ID.DIZ and its compressed B as DESC.SDI.
std::string sqz_with_description() { return fixtures::sqz_renamed(real("LICM4.SQZ"), "FILE_ID.DIZ"); }
// The member is at offset 0 because a HYP archive opens straight with its first member header. The
// name goes in with small letters, yet the file left must be called FILE_ID.DIZ.
std::string hyp_with_description() { return fixtures::hyp_renamed(real("LICENSE.HYP"), 0, "file_id.diz"); }
std::string hyp_with_both() {
    // The inner call renames B first, while it still stands at 26. Renaming A first would lengthen
    // its name from 1 to 11 bytes and move B to 36, so the offset would point into the wrong
    // bytes.
    return fixtures::hyp_renamed(fixtures::hyp_renamed(real("STORED.HYP"), fixtures::hyp_member_b, "DESC.SDI"), 0,
                                 "FILE_ID.DIZ");
}

// The archive field holds the archive's bytes, not a path; the test writes them to disk for each
// case.
struct ProgramCase {
    const char* what;
    const char* program;
    std::vector<std::string> command;  // the words before the archive
    std::string archive;
    std::vector<std::string> names;  // what TAGWRITE asks for after the archive
    std::string file_id, desc;       // what must be left; empty: nothing
};

TEST(SqzHypAdapters, LeaveWhatTagwriteAsksForByteForByte) {
    const std::string license = fixtures::license_text();
    // Renaming also recomputes the header sum, so the header passes its check and the refusal has
    // to come from the CRC of the data.
    std::string wrong_crc = fixtures::sqz_renamed(real("WRONGCRC.SQZ"), "FILE_ID.DIZ");
    // The renamed header takes 22 + 11 = 33 bytes, so the cut leaves it whole and falls in the
    // packed data, which is then shorter than the header states.
    std::string cut_hyp = hyp_with_description().substr(0, 2000);
    const std::vector<std::string> both = {"file_id.diz", "desc.sdi"};
    // A case with both contents empty expects an empty folder, whether the archive is refused or,
    // as with DESC.SDI alone, lacks the member asked for.
    const ProgramCase cases[] = {
        {"SQZ, method 4", "SQZ.EXE", {"e"}, sqz_with_description(), both, license, ""},
        {"SQZ, command x", "SQZ.EXE", {"x"}, sqz_with_description(), both, license, ""},
        {"SQZ, DESC.SDI alone asked for", "SQZ.EXE", {"e"}, sqz_with_description(), {"desc.sdi"}, "", ""},
        {"SQZ, CRC error", "SQZ.EXE", {"e"}, wrong_crc, both, "", ""},
        {"SQZ, a HYP archive", "SQZ.EXE", {"e"}, hyp_with_description(), both, "", ""},
        {"HYP, compressed", "HYPER.EXE", {"-x"}, hyp_with_description(), both, license, ""},
        {"HYP, switch in capitals", "HYPER.EXE", {"-X"}, hyp_with_description(), both, license, ""},
        {"HYP, stored and compressed", "HYPER.EXE", {"-x"}, hyp_with_both(), both, "a\r\n", "aaaaaaaaaaaa\r\n"},
        {"HYP, cut short", "HYPER.EXE", {"-x"}, cut_hyp, both, "", ""},
        {"HYP, a command Hyper does not have", "HYPER.EXE", {"e"}, hyp_with_description(), both, "", ""},
        {"HYP, an SQZ archive", "HYPER.EXE", {"-x"}, sqz_with_description(), both, "", ""},
    };
    for (const ProgramCase& c : cases) {
        TempDir work;
        // The adapter runs inside ra and the archive stays outside it, so the folder lists only
        // what the adapter left.
        std::filesystem::create_directories(work / "ra");
        // Every case uses the same file name, so the extension cannot tell an adapter which format
        // it was given.
        write_file(work / "GAME.ARC", c.archive);
        std::vector<std::string> argv{test_support::bin_dir() + "/" + c.program};
        argv.insert(argv.end(), c.command.begin(), c.command.end());
        argv.push_back(work / "GAME.ARC");
        argv.insert(argv.end(), c.names.begin(), c.names.end());

        fixtures::Outcome outcome = fixtures::run_in(work / "ra", argv);

        EXPECT_EQ(outcome.exit_code, 0) << c.what;
        EXPECT_EQ(outcome.output, "") << c.what;
        std::vector<std::string> left;
        // The lists are compared in order, so DESC.SDI must be added before FILE_ID.DIZ.
        if (!c.desc.empty()) left.push_back("DESC.SDI");
        if (!c.file_id.empty()) left.push_back("FILE_ID.DIZ");
        EXPECT_EQ(fixtures::names_in(work / "ra"), left) << c.what;
        if (!c.file_id.empty()) {
            EXPECT_EQ(read_file(work / "ra/FILE_ID.DIZ"), c.file_id) << c.what;
        }
        if (!c.desc.empty()) {
            EXPECT_EQ(read_file(work / "ra/DESC.SDI"), c.desc) << c.what;
        }
    }
}

// The tails TAGWRITE gives: "e ARCHIVE NAMES" to SQZ.EXE, "-x ARCHIVE NAMES" to
// HYPER.EXE (Hyper's commands are switches).
TEST(SqzHypAdapters, ReadTheirCommandTails) {
    using adapters::Kind;
    // The words start after the program name. A tail that names no files, such as x A.SQZ, asks
    // for both descriptions.
    struct Case {
        Kind kind;
        std::vector<std::string> words;
        bool valid, file_id, desc;
    } cases[] = {
        {Kind::sqz, {"e", "A.SQZ", "file_id.diz", "desc.sdi"}, true, true, true},
        {Kind::sqz, {"E", "A.SQZ", "desc.sdi"}, true, false, true},
        {Kind::sqz, {"x", "A.SQZ"}, true, true, true},
        {Kind::sqz, {"-x", "A.SQZ", "file_id.diz"}, false, false, false},
        {Kind::sqz, {"l", "A.SQZ"}, false, false, false},
        {Kind::hyper, {"-x", "A.HYP", "file_id.diz", "desc.sdi"}, true, true, true},
        {Kind::hyper, {"-X", "A.HYP", "FILE_ID.DIZ"}, true, true, false},
        {Kind::hyper, {"e", "A.HYP", "file_id.diz"}, false, false, false},
        {Kind::hyper, {"-x"}, false, false, false},
    };
    for (const Case& c : cases) {
        adapters::Request request = adapters::parse_request(c.kind, c.words);
        EXPECT_EQ(request.valid, c.valid) << c.words[0];
        // An invalid tail may lack an archive, as the lone -x does, so reading words[1] below
        // would run past its end.
        if (!c.valid) continue;
        EXPECT_EQ(request.archive, c.words[1]);
        EXPECT_EQ(request.want_file_id, c.file_id) << c.words[0];
        EXPECT_EQ(request.want_desc, c.desc) << c.words[0];
    }
}

// A walk of an area on Linux: the SQZ and HYP archives get the descriptions
// they hold, and a damaged one keeps its listed description.
TEST(SqzHypAdapters, AWalkDescribesSqzAndHypArchives) {
    TempDir root;
    std::string area = root / "area", ra = root / "ra", tagwrite = root / "TAGWRITE.EXE";
    for (const std::string& folder : {area, ra}) std::filesystem::create_directories(folder);
    std::filesystem::copy_file(test_support::bin_dir() + "/TAGWRITE.EXE", tagwrite);
    // This replaces the mode copied from the built program, so the owner can read, write and run
    // the copy whatever the source allowed.
    std::filesystem::permissions(tagwrite, std::filesystem::perms::owner_all);
    test_support::RunResult setup = test_support::run(test_support::bin_dir() + "/twsetup", {"--archivers", "T:\\", tagwrite});
    ASSERT_EQ(setup.exit_code, 0) << setup.output;

    write_file(area + "/SQUEEZED.SQZ", sqz_with_description());
    // Only B is renamed, so the description stands behind the stored member A and the reader has
    // to pass over A to reach it.
    write_file(area + "/HYPER.HYP", fixtures::hyp_renamed(real("STORED.HYP"), fixtures::hyp_member_b, "FILE_ID.DIZ"));
    write_file(area + "/BROKEN.SQZ", fixtures::sqz_renamed(real("WRONGCRC.SQZ"), "FILE_ID.DIZ"));
    write_file(area + "/FILES.BBS", "BROKEN.SQZ   Kept from the listing\r\n");

    // Drive T: in the setup above is mapped here to the folder of the built programs; the letter
    // in the variable's name must match the one given to twsetup.
    test_support::RunResult walk =
        test_support::run(test_support::bin_dir() + "/filemgr", {"--ra", ra, "--tagwrite", tagwrite, area},
                          {"RA=", "TAGWRIGHT_BDA=", "TAGWRIGHT_DRIVE_T=" + test_support::bin_dir()});
    ASSERT_EQ(walk.exit_code, 0) << walk.output;

    // The LICENSE text opens with its title behind blanks.
    std::string listing = read_file(area + "/FILES.BBS");
    std::size_t squeezed = listing.find("SQUEEZED.SQZ ");
    ASSERT_NE(squeezed, std::string::npos) << listing;
    // The search is held to this archive's own line, from its name to the next line end, so a
    // title on another line does not count.
    EXPECT_NE(listing.substr(squeezed, listing.find("\r\n", squeezed) - squeezed).find(" Apache License"), std::string::npos)
        << listing;
    // Names are padded to 13 columns: HYPER.HYP has 9 letters and 4 blanks, BROKEN.SQZ 10 and 3.
    // The line ends are part of the match, so extra text behind a description would fail.
    for (const char* line : {"HYPER.HYP    aaaaaaaaaaaa\r\n", "BROKEN.SQZ   Kept from the listing\r\n"})
        EXPECT_NE(listing.find(line), std::string::npos) << line << "\n" << listing << walk.output;
}

// Stored archives of one FILE_ID.DIZ of these bytes, made here: Squeeze It with
// its CRC-32, Hyper with its checksum.
std::string stored_sqz(const std::string& data) {
    // The method byte at 0 stays zero, which means stored, so the packed size at 1 and the
    // original size at 5 must be equal.
    std::string header(18, '\0');
    fixtures::put32(header, 1, static_cast<std::uint32_t>(data.size()));
    fixtures::put32(header, 5, static_cast<std::uint32_t>(data.size()));
    header[13] = 0x20;
    fixtures::put32(header, 14,
                    static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()),
                                                     static_cast<uInt>(data.size()))));
    header += "FILE_ID.DIZ";
    // The length byte is 18 + 11 = 29, and the sum covers the name too, so both are taken after
    // the name is appended. The explicit lengths 8 and 9 keep the zero bytes inside the literals,
    // which would otherwise end the strings early. Behind the data come a block of type 3 with 5
    // bytes and the zero byte that ends the archive.
    return std::string("HLSQZ1\0\x03", 8) + static_cast<char>(header.size()) +
           static_cast<char>(fixtures::byte_sum(header)) + header + data + std::string("\x03\x05\x00HLSQZ\x00", 9);
}
std::string stored_hyp(const std::string& data) {
    std::string header(22, '\0');
    // ST marks a stored member. The four bytes replace four others, so the header stays 22 bytes
    // long and the offsets below hold.
    header.replace(0, 4, "\x1AST\x25");
    fixtures::put32(header, 4, static_cast<std::uint32_t>(data.size()));
    fixtures::put32(header, 8, static_cast<std::uint32_t>(data.size()));
    fixtures::put32(header, 16, fixtures::hyp_checksum(data));
    header[20] = 0x20;
    // This is the length of FILE_ID.DIZ and must change with the name. No end block follows the
    // data, as a HYP archive may end right behind a whole member.
    header[21] = 11;
    return header + "FILE_ID.DIZ" + data;
}

// The adapters take a description of 8 MB and give up one byte longer, as
// PKUNZIP.EXE does.
TEST(SqzHypAdapters, TakeADescriptionOfEightMbAndNoMore) {
    constexpr std::size_t eight_mb = 8u << 20;
    // The sizes are 8,388,608 and 8,388,609 bytes. Both archives are well formed with true sizes
    // and checksums, so only the limit can make an adapter refuse the larger one.
    for (std::size_t size : {eight_mb, eight_mb + 1}) {
        std::string data(size, 'x');
        for (std::size_t i = 0; i < size; i += 64) data[i] = '\n';
        struct Case {
            const char* program;
            const char* command;
            std::string archive;
        } cases[] = {{"SQZ.EXE", "e", stored_sqz(data)}, {"HYPER.EXE", "-x", stored_hyp(data)}};
        for (const Case& c : cases) {
            TempDir root, ra;
            std::string archive = root / "DESC.ARC";
            write_file(archive, c.archive);
            fixtures::Outcome outcome = fixtures::run_in(
                ra.path(), {test_support::bin_dir() + "/" + c.program, c.command, archive, "file_id.diz", "desc.sdi"});
            EXPECT_EQ(outcome.exit_code, 0) << c.program;
            if (size == eight_mb) {
                EXPECT_EQ(fixtures::names_in(ra.path()), std::vector<std::string>{"FILE_ID.DIZ"}) << c.program;
                // Comparing inside EXPECT_TRUE keeps a failure from printing two strings of 8 MB,
                // as EXPECT_EQ would.
                EXPECT_TRUE(read_file(ra / "FILE_ID.DIZ") == data) << c.program;
            } else {
                // The folder must be empty: a description cut off at the limit would fail here as
                // well.
                EXPECT_TRUE(fixtures::names_in(ra.path()).empty()) << c.program << " took " << size << " bytes";
            }
        }
    }
}

}  // namespace
