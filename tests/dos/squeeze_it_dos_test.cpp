// The DOS TAGWRITE.EXE under DOSBox describes SQZ archives through the real
// Squeeze It (tests/data/archivers/SQZ.EXE) as its archiver; the same archives,
// made by that Squeeze It in the same run, are then described by the host
// TAGWRITE.EXE through the Linux SQZ.EXE adapter. Both must leave the same keys
// and the same buffer bytes: the description as it went into the archive.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "shared/config_block.h"
#include "tests/dos/cases.h"
#include "tests/dos/dos_machine.h"

namespace {

using dos_test::DosBox;
using dos_test::HostBox;

// Long enough, and repetitive enough, that Squeeze It packs it with the method asked for.
const std::string diz =
    "MEGA TOOLS 3.1 - the tools a sysop needs\r\n"
    "for a file area: the tools sort, pack,\r\n"
    "test and describe the files of the area,\r\n"
    "the tools tag the files of the area, and\r\n"
    "the tools list the files of the area.\r\n"
    "Shareware. Registered copies get more.\r\n";
const std::string sdi = "Mega Tools 3.1, the tools of a sysop\r\n";

std::string big_text() {
    std::string text;
    for (int line = 0; line < 1500; ++line)
        text += "line " + std::to_string(line) + " of the text that goes with the tools, " +
                std::to_string(line * 7919 % 1000) + "\r\n";
    return text;
}

struct SqzCase {
    std::string archive;   // in C:\FILES
    int method;            // SQZ's /m
    std::string members;   // in the order packed, from C:\SRC
    std::string packed;    // the member whose header must show the method
    std::string buffer;    // what TAGWRITE leaves in RAMGRBUF.$00 (empty: none)
};

std::string without_last_line_end(const std::string& text) { return text.substr(0, text.size() - 2); }

std::vector<SqzCase> sqz_cases() {
    return {
        {"FIRST.SQZ", 1, "FILE_ID.DIZ BIG.TXT", "FILE_ID.DIZ", without_last_line_end(diz)},
        {"MIDDLE.SQZ", 2, "BIG.TXT FILE_ID.DIZ SMALL.TXT", "FILE_ID.DIZ", without_last_line_end(diz)},
        {"LAST.SQZ", 3, "BIG.TXT SMALL.TXT DESC.SDI FILE_ID.DIZ", "FILE_ID.DIZ", without_last_line_end(diz)},
        {"ONLYSDI.SQZ", 4, "BIG.TXT DESC.SDI", "BIG.TXT", without_last_line_end(sdi)},
        {"STORED.SQZ", 0, "SMALL.TXT FILE_ID.DIZ", "FILE_ID.DIZ", without_last_line_end(diz)},
        // Nothing to describe it: TAGWRITE leaves no buffer behind, on DOS as on Linux.
        {"NODIZ.SQZ", 4, "BIG.TXT SMALL.TXT", "BIG.TXT", ""},
    };
}

std::string new_block(const std::string& archivers) {
    ConfigBlock block = creation_config_block();
    set_config_text(block.archivers_path, Text(archivers));
    return test_support::config_block_bytes(block);
}

struct Described {
    std::string keys_two, buffer;
};

struct SqzRun {
    bool finished = false;
    std::string log;
    std::vector<std::string> archives;  // as Squeeze It made them
    std::vector<Described> dos, host;
};

const SqzRun& sqz_run() {
    static SqzRun run = [] {
        SqzRun r;
        const auto cases = sqz_cases();
        DosBox dos;
        dos.folder("RA");
        dos.folder("FILES");
        dos.folder("OUT");
        dos.put("SRC\\FILE_ID.DIZ", diz);
        dos.put("SRC\\DESC.SDI", sdi);
        dos.put("SRC\\BIG.TXT", big_text());
        dos.put("SRC\\SMALL.TXT", "tiny\r\n");
        dos.put("ARC\\SQZ.EXE", test_support::read_file(TAGWRIGHT_SOURCE "/tests/data/archivers/SQZ.EXE"));
        dos.install(dos_test::dos_bin_dir() + "/TAGWRITE.EXE", "TW\\TAGWRITE.EXE");
        dos.install(dos_test::dos_test_bin_dir() + "/TWPROBE.EXE", "TW\\TWPROBE.EXE");
        dos.command("@echo off");
        dos.command("set RA=C:\\RA");
        dos.command("set TEMP=C:\\NOWHERE");
        dos.command("C:\\TW\\TWPROBE.EXE APPEND C:\\ARC\\");
        dos.command("cd \\SRC");
        for (const SqzCase& c : cases) {
            dos.command("C:\\ARC\\SQZ.EXE a /m" + std::to_string(c.method) + " " + c.archive + " " + c.members + " > NUL");
            dos.command("copy " + c.archive + " C:\\FILES > NUL");
        }
        for (std::size_t i = 0; i < cases.size(); ++i) {
            std::string run = "C:\\TW\\TAGWRITE.EXE C:\\FILES\\" + cases[i].archive + " 3";
            std::string n = std::to_string(i);
            dos.put("IN\\B" + n + ".TXT", dos_test::placeholder(cases[i].archive));
            dos.command("cd \\FILES");
            dos.command(run);
            dos.command("C:\\TW\\TWPROBE.EXE RING C:\\OUT\\K" + n + ".TXT");
            dos.command("C:\\TW\\TWPROBE.EXE COPY C:\\IN\\B" + n + ".TXT C:\\RA\\RAMGRBUF.$00");
            dos.command(run);
            dos.command("C:\\TW\\TWPROBE.EXE RING C:\\OUT\\L" + n + ".TXT");
            dos.command("C:\\TW\\TWPROBE.EXE COPY C:\\RA\\RAMGRBUF.$00 C:\\OUT\\B" + n + ".TXT");
            dos.command("cd \\");
        }
        r.finished = dos.run(240);
        r.log = dos.log();
        for (std::size_t i = 0; i < cases.size(); ++i) {
            std::string n = std::to_string(i);
            r.archives.push_back(dos.get("FILES\\" + cases[i].archive));
            r.dos.push_back({dos.get("OUT\\L" + n + ".TXT"), dos.get("OUT\\B" + n + ".TXT")});
        }

        // The host: the same archives, the Linux adapter as C:\ARC\SQZ.EXE.
        HostBox host;
        host.folder("RA");
        host.put("TW\\TAGWRITE.EXE",
                 test_support::read_file(test_support::bin_dir() + "/TAGWRITE.EXE") + new_block("C:\\ARC\\"));
        chmod(host.host("TW\\TAGWRITE.EXE").c_str(), 0755);
        host.put("ARC\\SQZ.EXE", test_support::read_file(test_support::bin_dir() + "/SQZ.EXE"));
        chmod(host.host("ARC\\SQZ.EXE").c_str(), 0755);
        for (std::size_t i = 0; i < cases.size(); ++i) {
            host.put("FILES\\" + cases[i].archive, r.archives[i]);
            std::vector<std::string> arguments{"C:\\FILES\\" + cases[i].archive, "3"};
            host.run("TW\\TAGWRITE.EXE", arguments);
            host.take_keys();
            host.put("RA\\RAMGRBUF.$00", dos_test::placeholder(cases[i].archive));
            host.run("TW\\TAGWRITE.EXE", arguments);
            r.host.push_back({host.take_keys(), host.get("RA\\RAMGRBUF.$00")});
        }
        return r;
    }();
    return run;
}

TEST(DosSqueezeIt, TheBatchRunsToItsEnd) {
    const SqzRun& r = sqz_run();
    EXPECT_TRUE(r.finished) << r.log;
}

// Else the cases would not cover what they say: each archive holds its
// members in the order given, packed by the method asked for.
TEST(DosSqueezeIt, SqueezeItPackedEachArchiveAsAskedFor) {
    const SqzRun& r = sqz_run();
    const auto cases = sqz_cases();
    ASSERT_EQ(r.archives.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string& packed = r.archives[i];
        ASSERT_EQ(packed.rfind("HLSQZ1", 0), 0u) << cases[i].archive;
        std::size_t at = packed.find(cases[i].packed);
        ASSERT_NE(at, std::string::npos) << cases[i].archive;
        // The name ends the member header; the method stands 18 bytes before it.
        EXPECT_EQ(packed[at - 18] & 0x0F, cases[i].method) << cases[i].archive << " " << cases[i].packed;
    }
}

TEST(DosSqueezeIt, DosWithTheRealSqueezeItAndLinuxWithTheAdapterLeaveTheSameDescription) {
    const SqzRun& r = sqz_run();
    const auto cases = sqz_cases();
    ASSERT_EQ(r.dos.size(), cases.size());
    ASSERT_EQ(r.host.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        bool described = !cases[i].buffer.empty();
        EXPECT_EQ(r.dos[i].buffer, cases[i].buffer) << cases[i].archive << " on DOS";
        EXPECT_EQ(r.host[i].buffer, cases[i].buffer) << cases[i].archive << " on Linux";
        EXPECT_EQ(r.dos[i].keys_two, described ? dos_test::import_new : dos_test::next_file) << cases[i].archive;
        EXPECT_EQ(r.host[i].keys_two, r.dos[i].keys_two) << cases[i].archive;
    }
}

}  // namespace
