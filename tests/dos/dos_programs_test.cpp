// The DOS programs under DOSBox. Each group of tests shares one DOSBox run (a
// batch of DOS commands over a folder mounted as C:), so that a group costs about
// a second; the group's tests then look at what the run left behind.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "shared/config_block.h"
#include "tests/dos/cases.h"
#include "tests/dos/dos_machine.h"

namespace {

using dos_test::DosBox;
using dos_test::HostBox;

std::string dos_program(const std::string& name) { return dos_test::dos_bin_dir() + "/" + name; }
std::string dos_helper(const std::string& name) { return dos_test::dos_test_bin_dir() + "/" + name; }

// The bytes a newly created block adds to TAGWRITE.EXE, built by the shared code
// on the host.
std::string new_block(const std::string& archivers) {
    ConfigBlock block = creation_config_block();
    set_config_text(block.archivers_path, Text(archivers));
    return test_support::config_block_bytes(block);
}

std::string tail_of(const std::string& bytes, std::size_t n) { return bytes.size() < n ? bytes : bytes.substr(bytes.size() - n); }

// A number after "name=" in the stand-in's log; -1 when missing.
long logged(const std::string& log, const std::string& name) {
    std::size_t at = log.find(name + "=");
    return at == std::string::npos ? -1 : std::stol(log.substr(at + name.size() + 1));
}

std::string index_name(const char* prefix, std::size_t i) { return std::string(prefix) + std::to_string(i) + ".TXT"; }

// ---- Describing files: the shared table, on DOS and on the host ----------------

struct Outcome {
    std::string keys_one, keys_two, buffer, screen, cwd;
    bool buffer_there = false;
};

struct DescribeRun {
    bool finished = false;
    std::string log;
    std::string block;     // the block at the end of C:\TW\TAGWRITE.EXE after TWPROBE APPEND
    std::string arc_log;   // what the stand-in archiver saw
    // Runs started from D:\SUB: the folder after an archiver run and after a
    // companion import, and what the stand-in editor saw.
    std::string cwd_after_archiver, cwd_after_companion, editor_log, companion_buffer;
    std::vector<Outcome> dos, host;
};

void lay_out_files(const std::vector<dos_test::DescribeCase>& cases, auto& machine) {
    machine.folder("RA");
    for (const auto& c : cases) machine.put("FILES\\" + c.file, c.content);
    machine.put("FILES\\FILES.BBS", dos_test::files_bbs());
    machine.put("ARC\\FAKE.DIZ", dos_test::fake_diz());
}

std::string pass_two_buffer(const dos_test::DescribeCase& c) {
    return c.existing.empty() ? dos_test::placeholder(c.file) : c.existing;
}

// The table on the host, each file described twice as on DOS.
std::vector<Outcome> host_outcomes(const std::vector<dos_test::DescribeCase>& cases) {
    std::vector<Outcome> outcomes;
    HostBox host;
    lay_out_files(cases, host);
    host.put("TW\\TAGWRITE.EXE", test_support::read_file(test_support::bin_dir() + "/TAGWRITE.EXE") + new_block("C:\\ARC\\"));
    chmod(host.host("TW\\TAGWRITE.EXE").c_str(), 0755);
    // The host's archiver: a script that extracts as the DOS stand-in does.
    host.put("ARC\\PKUNZIP.EXE", "#!/bin/sh\ncp \"$(dirname \"$0\")/FAKE.DIZ\" FILE_ID.DIZ\n");
    chmod(host.host("ARC\\PKUNZIP.EXE").c_str(), 0755);
    for (const auto& c : cases) {
        Outcome o;
        std::vector<std::string> arguments{"C:\\FILES\\" + c.file, "3"};
        host.run("TW\\TAGWRITE.EXE", arguments);
        o.keys_one = host.take_keys();
        host.put("RA\\RAMGRBUF.$00", pass_two_buffer(c));
        o.screen = host.run("TW\\TAGWRITE.EXE", arguments);
        o.keys_two = host.take_keys();
        o.buffer_there = host.has("RA\\RAMGRBUF.$00");
        o.buffer = host.get("RA\\RAMGRBUF.$00");
        outcomes.push_back(o);
    }
    return outcomes;
}

const DescribeRun& describe_run() {
    static DescribeRun run = [] {
        DescribeRun r;
        auto cases = dos_test::describe_cases();

        DosBox dos;
        lay_out_files(cases, dos);
        dos.install(dos_program("TAGWRITE.EXE"), "TW\\TAGWRITE.EXE");
        dos.install(dos_helper("TWPROBE.EXE"), "TW\\TWPROBE.EXE");
        dos.install(dos_helper("FAKEARC.EXE"), "ARC\\PKUNZIP.EXE");
        dos.folder("OUT");
        dos.command("@echo off");
        dos.command("set RA=C:\\RA");
        // No XMS, no EMS and a swap folder that is not there: every child runs
        // beside the whole program (the DosSwap groups swap it out).
        dos.command("set TEMP=C:\\NOWHERE");
        dos.command("C:\\TW\\TWPROBE.EXE APPEND C:\\ARC\\");
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const auto& c = cases[i];
            dos.put("IN\\" + index_name("B", i), pass_two_buffer(c));
            std::string run = "C:\\TW\\TAGWRITE.EXE C:\\FILES\\" + c.file + " 3";
            // Started from C:\FILES, which an archiver run must leave current.
            dos.command("cd \\FILES");
            dos.command(run);
            dos.command("C:\\TW\\TWPROBE.EXE RING C:\\OUT\\" + index_name("K", i));
            dos.command("C:\\TW\\TWPROBE.EXE COPY C:\\IN\\" + index_name("B", i) + " C:\\RA\\RAMGRBUF.$00");
            dos.command("cls");
            dos.command(run);
            dos.command("C:\\TW\\TWPROBE.EXE RING C:\\OUT\\" + index_name("L", i));
            dos.command("C:\\TW\\TWPROBE.EXE SCREEN C:\\OUT\\S" + std::to_string(i) + ".BIN");
            dos.command("C:\\TW\\TWPROBE.EXE COPY C:\\RA\\RAMGRBUF.$00 C:\\OUT\\" + index_name("B", i));
            dos.command("C:\\TW\\TWPROBE.EXE CWD C:\\OUT\\" + index_name("C", i));
            dos.command("cd \\");
        }
        // From another drive, with an editor set: C:\TW2\TAGWRITE.EXE must come
        // back to D:\SUB after changing to RA's drive and folder.
        dos.with_drive_d();
        dos.install(dos_program("TAGWRITE.EXE"), "TW2\\TAGWRITE.EXE");
        dos.install(dos_helper("TWPROBE.EXE"), "TW2\\TWPROBE.EXE");
        dos.install(dos_helper("FAKEARC.EXE"), "EDIT\\EDITOR.EXE");
        dos.command("C:\\TW2\\TWPROBE.EXE APPEND C:\\ARC\\ C:\\EDIT\\EDITOR.EXE");
        for (const char* file : {"GAME.ZIP", "TOOL.LHA"}) {
            std::string run = std::string("C:\\TW2\\TAGWRITE.EXE C:\\FILES\\") + file + " 3";
            std::string tag = file[0] == 'G' ? "A" : "E";
            dos.command("d:");
            dos.command("cd \\SUB");
            dos.command(run);
            dos.command("C:\\TW\\TWPROBE.EXE RING C:\\OUT\\DRIVE.TXT");
            dos.command("C:\\TW\\TWPROBE.EXE COPY C:\\IN\\PLACE" + tag + ".TXT C:\\RA\\RAMGRBUF.$00");
            dos.command(run);
            dos.command("C:\\TW\\TWPROBE.EXE RING C:\\OUT\\DRIVE.TXT");
            dos.command("C:\\TW\\TWPROBE.EXE CWD C:\\OUT\\D" + tag + ".TXT");
            dos.command("C:\\TW\\TWPROBE.EXE COPY C:\\RA\\RAMGRBUF.$00 C:\\OUT\\DB" + tag + ".TXT");
            dos.command("c:");
            dos.put("IN\\PLACE" + tag + ".TXT", dos_test::placeholder(file));
        }
        r.finished = dos.run();
        r.log = dos.log();
        r.cwd_after_archiver = dos.get("OUT\\DA.TXT");
        r.cwd_after_companion = dos.get("OUT\\DE.TXT");
        r.editor_log = dos.get("EDIT\\ARC.LOG");
        r.companion_buffer = dos.get("OUT\\DBE.TXT");
        r.block = tail_of(dos.get("TW\\TAGWRITE.EXE"), config_block_size);
        r.arc_log = dos.get("ARC\\ARC.LOG");
        for (std::size_t i = 0; i < cases.size(); ++i) {
            Outcome o;
            o.keys_one = dos.get("OUT\\" + index_name("K", i));
            o.keys_two = dos.get("OUT\\" + index_name("L", i));
            o.buffer_there = dos.has("OUT\\" + index_name("B", i));
            o.buffer = dos.get("OUT\\" + index_name("B", i));
            o.screen = dos.get("OUT\\S" + std::to_string(i) + ".BIN");
            o.cwd = dos.get("OUT\\" + index_name("C", i));
            r.dos.push_back(o);
        }

        r.host = host_outcomes(cases);
        return r;
    }();
    return run;
}

TEST(DosDescribe, TheBatchRunsToItsEnd) {
    const DescribeRun& r = describe_run();
    EXPECT_TRUE(r.finished) << r.log;
}

TEST(DosDescribe, AnAppendedBlockHasTheBytesTheHostBuilds) {
    EXPECT_EQ(describe_run().block, new_block("C:\\ARC\\"));
}

TEST(DosDescribe, PassOneLeavesAltBEnterAndTheHotkeyForEveryFile) {
    const DescribeRun& r = describe_run();
    auto cases = dos_test::describe_cases();
    ASSERT_EQ(r.dos.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(r.dos[i].keys_one, dos_test::keys_one) << cases[i].file << " on DOS";
        EXPECT_EQ(r.host[i].keys_one, dos_test::keys_one) << cases[i].file << " on the host";
    }
}

TEST(DosDescribe, HostAndDosLeaveTheSameKeysAndBufferBytes) {
    const DescribeRun& r = describe_run();
    auto cases = dos_test::describe_cases();
    ASSERT_EQ(r.dos.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(r.dos[i].keys_two, r.host[i].keys_two) << cases[i].file;
        EXPECT_EQ(r.dos[i].buffer_there, r.host[i].buffer_there) << cases[i].file;
        EXPECT_EQ(r.dos[i].buffer, r.host[i].buffer) << cases[i].file;
    }
}

TEST(DosDescribe, EachFileGetsTheExpectedKeysAndDescription) {
    const DescribeRun& r = describe_run();
    auto cases = dos_test::describe_cases();
    ASSERT_EQ(r.dos.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(r.dos[i].keys_two, cases[i].keys_two) << cases[i].file;
        EXPECT_EQ(r.dos[i].buffer, cases[i].buffer) << cases[i].file;
    }
}

TEST(DosDescribe, AnArchiverRunShowsItsLinesAndLeavesTheFolderAsItWas) {
    const DescribeRun& r = describe_run();
    auto cases = dos_test::describe_cases();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (cases[i].file != "GAME.ZIP") continue;
        const std::string& screen = r.dos[i].screen;
        EXPECT_TRUE(dos_test::screen_shows(screen, "Executing: C:\\ARC\\PKUNZIP.EXE")) << cases[i].file;
        EXPECT_TRUE(dos_test::screen_shows(screen, "Found FILE_ID.DIZ in file C:\\FILES\\GAME.ZIP")) << cases[i].file;
        EXPECT_EQ(dos_test::screen_attribute(screen, 1, 1), 14) << "the lines are yellow";
        EXPECT_EQ(r.dos[i].cwd, "C:\\FILES");
        EXPECT_NE(r.arc_log.find("tail=C:\\FILES\\GAME.ZIP file_id.diz desc.sdi\r\n"), std::string::npos) << r.arc_log;
        EXPECT_NE(r.arc_log.find("cwd=C:\\RA\r\n"), std::string::npos) << r.arc_log;
    }
}

}  // namespace

// ---- Start-up: reset, the configuration program as a child, fatal screens -----

struct StartupRun {
    bool finished = false;
    std::string log;
    bool buffer_left = false, marker_left = false;  // after the reset
    std::string keys_after_reset;
    std::string free_before;                         // hex paragraphs, before TAGWRITE starts
    std::string child_log;                           // what the child of Ctrl+Shift saw
    std::string keys_after_child;
    std::string unswapped_child_log, keys_after_unswapped_child;  // the same with no swap possible
    std::string no_ra_screen, no_block_screen, bad_hotkey_screen;
    std::string runtime;  // TWPROBE RUNTIME's answer
};

const StartupRun& startup_run() {
    static StartupRun run = [] {
        StartupRun r;
        DosBox dos;
        dos.install(dos_program("TAGWRITE.EXE"), "TW\\TAGWRITE.EXE");
        dos.install(dos_helper("TWPROBE.EXE"), "TW\\TWPROBE.EXE");
        // A folder where the configuration program is the stand-in, which reports
        // the memory its parent keeps.
        dos.install(dos_program("TAGWRITE.EXE"), "MEM\\TAGWRITE.EXE");
        dos.install(dos_helper("TWPROBE.EXE"), "MEM\\TWPROBE.EXE");
        dos.install(dos_helper("FAKEARC.EXE"), "MEM\\TWCONFIG.EXE");
        // A TAGWRITE.EXE without a block.
        dos.install(dos_program("TAGWRITE.EXE"), "NOBLOCK\\TAGWRITE.EXE");
        dos.put("FILES\\X.DAT", "x");
        dos.folder("RA");
        dos.put("RA2\\RAMGRBUF.$00", "old buffer");
        dos.put("RA2\\$IMPORT$.IMP", "");
        dos.folder("OUT");
        dos.command("@echo off");
        dos.command("C:\\TW\\TWPROBE.EXE APPEND C:\\ARC\\");
        dos.command("C:\\MEM\\TWPROBE.EXE APPEND C:\\ARC\\");
        // Ctrl+Alt: reset, without looking at the arguments.
        dos.command("set RA=C:\\RA2");
        dos.command("C:\\TW\\TWPROBE.EXE SHIFT 0C");
        dos.command("C:\\TW\\TAGWRITE.EXE");
        dos.command("C:\\TW\\TWPROBE.EXE SHIFT 00");
        dos.command("C:\\TW\\TWPROBE.EXE RING C:\\OUT\\RESET.TXT");
        // Ctrl+left Shift: the configuration program runs first, then pass one.
        dos.command("set RA=C:\\RA");
        dos.command("C:\\TW\\TWPROBE.EXE MEMORY C:\\OUT\\FREE.TXT");
        dos.command("C:\\TW\\TWPROBE.EXE SHIFT 06");
        dos.command("C:\\MEM\\TAGWRITE.EXE C:\\FILES\\X.DAT 3");
        dos.command("C:\\TW\\TWPROBE.EXE SHIFT 00");
        dos.command("C:\\TW\\TWPROBE.EXE RING C:\\OUT\\CHILD.TXT");
        // Again where no swap can be written: the child runs beside the whole
        // program, whose stack the stand-in can then look at.
        dos.command("C:\\TW\\TWPROBE.EXE COPY C:\\MEM\\ARC.LOG C:\\OUT\\SWAPPED.LOG");
        dos.command("set TEMP=C:\\NOWHERE");
        dos.command("C:\\TW\\TWPROBE.EXE SHIFT 06");
        dos.command("C:\\MEM\\TAGWRITE.EXE C:\\FILES\\X.DAT 3");
        dos.command("C:\\TW\\TWPROBE.EXE SHIFT 00");
        dos.command("C:\\TW\\TWPROBE.EXE RING C:\\OUT\\CHILD2.TXT");
        dos.command("set TEMP=");
        // The fatal screens, each closed by an Enter placed in the ring beforehand.
        dos.command("set RA=");
        dos.command("C:\\TW\\TWPROBE.EXE PUSH 1C0D");
        dos.command("C:\\TW\\TAGWRITE.EXE C:\\FILES\\X.DAT 3");
        dos.command("C:\\TW\\TWPROBE.EXE SCREEN C:\\OUT\\NORA.BIN");
        dos.command("set RA=C:\\RA");
        dos.command("C:\\TW\\TWPROBE.EXE PUSH 1C0D");
        dos.command("C:\\NOBLOCK\\TAGWRITE.EXE C:\\FILES\\X.DAT 3");
        dos.command("C:\\TW\\TWPROBE.EXE SCREEN C:\\OUT\\NOBLOCK.BIN");
        dos.command("C:\\TW\\TWPROBE.EXE PUSH 1C0D");
        dos.command("C:\\TW\\TAGWRITE.EXE C:\\FILES\\X.DAT 6");
        dos.command("C:\\TW\\TWPROBE.EXE SCREEN C:\\OUT\\HOTKEY.BIN");
        dos.command("C:\\TW\\TWPROBE.EXE RUNTIME C:\\OUT\\RUNTIME.TXT");
        r.finished = dos.run();
        r.log = dos.log();
        r.buffer_left = dos.has("RA2\\RAMGRBUF.$00");
        r.marker_left = dos.has("RA2\\$IMPORT$.IMP");
        r.keys_after_reset = dos.get("OUT\\RESET.TXT");
        r.free_before = dos.get("OUT\\FREE.TXT");
        r.child_log = dos.get("OUT\\SWAPPED.LOG");
        r.unswapped_child_log = dos.get("MEM\\ARC.LOG");
        r.keys_after_unswapped_child = dos.get("OUT\\CHILD2.TXT");
        r.keys_after_child = dos.get("OUT\\CHILD.TXT");
        r.no_ra_screen = dos.get("OUT\\NORA.BIN");
        r.no_block_screen = dos.get("OUT\\NOBLOCK.BIN");
        r.bad_hotkey_screen = dos.get("OUT\\HOTKEY.BIN");
        r.runtime = dos.get("OUT\\RUNTIME.TXT");
        return r;
    }();
    return run;
}

TEST(DosStartup, TheBatchRunsToItsEnd) {
    const StartupRun& r = startup_run();
    EXPECT_TRUE(r.finished) << r.log;
}

TEST(DosStartup, CtrlAltDeletesBufferAndMarkerAndLeavesNoKeys) {
    const StartupRun& r = startup_run();
    EXPECT_FALSE(r.buffer_left);
    EXPECT_FALSE(r.marker_left);
    EXPECT_EQ(r.keys_after_reset, "");
}

TEST(DosStartup, CtrlShiftRunsTheConfigurationProgramThenPassOne) {
    const StartupRun& r = startup_run();
    ASSERT_FALSE(r.child_log.empty()) << "the configuration program did not run";
    EXPECT_NE(r.child_log.find("tail=\r\n"), std::string::npos) << r.child_log;
    EXPECT_EQ(r.keys_after_child, dos_test::keys_one);
}

// While a child runs, TAGWRITE keeps its PSP, its resident part and its
// environment; everything else is the child's. Where no swap can be written it
// keeps its program, data and 8 KB stack as well, and the child runs all the same.
TEST(DosStartup, AChildGetsAllMemoryButWhatTagwriteKeeps) {
    const StartupRun& r = startup_run();
    long parent = logged(r.child_log, "parent"), free_in_child = logged(r.child_log, "free");
    long whole = logged(r.unswapped_child_log, "parent"), free_beside_whole = logged(r.unswapped_child_log, "free");
    long free_before = r.free_before.empty() ? -1 : std::stol(r.free_before, nullptr, 16);
    ASSERT_GT(parent, 0) << r.child_log;
    ASSERT_GT(whole, 0) << r.unswapped_child_log;
    std::printf("memory kept by TAGWRITE while a child runs: %ld bytes swapped to a file, %ld bytes unswapped; "
                "largest free block before: %ld bytes, in the child: %ld bytes swapped, %ld bytes unswapped\n",
                parent * 16, whole * 16, free_before * 16, free_in_child * 16, free_beside_whole * 16);
    EXPECT_LE(parent * 16, 8 * 1024) << "TAGWRITE keeps more than 8 KB";
    EXPECT_GT(whole * 16, 30 * 1024) << "the child should have run beside the whole program";
    EXPECT_LT(whole * 16, 62 * 1024) << "TAGWRITE keeps more than 62 KB";
    // What the swap saves goes to the child (give or take one block header).
    EXPECT_GE(free_in_child - free_beside_whole, whole - parent - 1);
    EXPECT_EQ(r.keys_after_unswapped_child, dos_test::keys_one);
}

TEST(DosStartup, TagwriteStaysWellInsideItsStack) {
    long used = logged(startup_run().unswapped_child_log, "stack");
    ASSERT_GT(used, 0) << startup_run().unswapped_child_log;
    std::printf("TAGWRITE stack used before the child: %ld of 8192 bytes\n", used);
    EXPECT_LT(used, 6 * 1024);
}

TEST(DosDescribe, RunsFromAnotherDriveComeBackToItsFolder) {
    const DescribeRun& r = describe_run();
    EXPECT_EQ(r.cwd_after_archiver, "D:\\SUB");
    EXPECT_EQ(r.cwd_after_companion, "D:\\SUB");
}

TEST(DosDescribe, ACompanionImportOpensTheBufferInTheEditor) {
    const DescribeRun& r = describe_run();
    EXPECT_NE(r.editor_log.find("tail=C:\\RA\\RAMGRBUF.$00\r\n"), std::string::npos) << r.editor_log;
    EXPECT_NE(r.editor_log.find("cwd=D:\\SUB\r\n"), std::string::npos) << r.editor_log;
    EXPECT_EQ(r.companion_buffer, "Tool line one\r\nTool line two");
}

TEST(DosDescribe, TagwriteStaysWellInsideItsStackWhileAnArchiverRuns) {
    long used = logged(describe_run().arc_log, "stack");
    ASSERT_GT(used, 0) << describe_run().arc_log;
    std::printf("TAGWRITE stack used when the archiver starts: %ld of 8192 bytes\n", used);
    EXPECT_LT(used, 6 * 1024);
}

TEST(DosStartup, TheRuntimeRoutinesCopyCompareAndDivideRight) {
    EXPECT_EQ(startup_run().runtime, "ok");
}

TEST(DosStartup, FatalScreensShowTheirMessageInBrightWhite) {
    const StartupRun& r = startup_run();
    auto rows = dos_test::screen_rows(r.no_ra_screen);
    EXPECT_EQ(rows[0].substr(0, 27), "The Tagwright 1.00 for RA 2");
    EXPECT_EQ(rows[1].substr(0, 78), std::string(77, '\xC4') + " ");
    EXPECT_EQ(rows[2].substr(0, 62), "\xFE For TAGWRIGHT to work, you must have your RA environment set");
    EXPECT_EQ(rows[3].substr(0, 18), "  Ex. SET RA=C:\\RA");
    EXPECT_EQ(rows[4].substr(0, 24), "\xFE Press <ENTER> to exit.");
    EXPECT_EQ(dos_test::screen_attribute(r.no_ra_screen, 1, 1), 15);
    EXPECT_TRUE(dos_test::screen_shows(r.no_block_screen, "\xFE Please run TWCONFIG.EXE to configure Tagwright!!!"));
    EXPECT_TRUE(dos_test::screen_shows(r.bad_hotkey_screen, "\xFE Incorrect Parameters.  Read documentation for details"));
}

// ---- TWCONFIG: the block appended and rewritten from keys in the BIOS ring -----
// The ring holds at most 15 unread keys, so each run gets its own short script.

struct ConfigurationRun {
    bool finished = false;
    std::string log;
    std::size_t plain_size = 0;                 // TAGWRITE.EXE as built
    std::string after_first, after_second;      // C:\TW\TAGWRITE.EXE after each run
    std::string keys_one, keys_two, gif_buffer; // the GIF described with that block
    std::string child_block, child_keys;        // TWCONFIG started by TAGWRITE (Ctrl+Shift)
    std::string alone_screen;                   // TWCONFIG without TAGWRITE.EXE beside it
    std::string after_screen;                   // after the second run, on a screen painted 1Fh
    std::string kit_screen;                     // a highlighted and a plain menu item
};

const ConfigurationRun& configuration_run() {
    static ConfigurationRun run = [] {
        ConfigurationRun r;
        DosBox dos;
        std::string tagwrite = test_support::read_file(dos_program("TAGWRITE.EXE"));
        r.plain_size = tagwrite.size();
        dos.install(dos_program("TAGWRITE.EXE"), "TW\\TAGWRITE.EXE");
        dos.install(dos_program("TWCONFIG.EXE"), "TW\\TWCONFIG.EXE");
        dos.install(dos_helper("TWPROBE.EXE"), "TW\\TWPROBE.EXE");
        dos.install(dos_helper("KITPROBE.EXE"), "TW\\KITPROBE.EXE");
        dos.install(dos_program("TAGWRITE.EXE"), "CHILD\\TAGWRITE.EXE");
        dos.install(dos_program("TWCONFIG.EXE"), "CHILD\\TWCONFIG.EXE");
        dos.install(dos_program("TWCONFIG.EXE"), "ALONE\\TWCONFIG.EXE");
        dos.folder("ARC");
        dos.folder("RA");
        dos.folder("OUT");
        dos.put("PICS\\PIC.GIF", dos_test::gif(640, 480, 7));
        dos.put("IN\\BUF.TXT", dos_test::placeholder("PIC.GIF"));
        dos.command("@echo off");
        dos.command("set RA=C:\\RA");
        // First run: any key past the welcome screen; Enter on the archivers path,
        // type C:\ARC, Enter; Esc saves.
        dos.command("C:\\TW\\TWPROBE.EXE PUSH 1C0D 1C0D 2E43 273A 2B5C 1E41 1352 2E43 1C0D 011B");
        dos.command("C:\\TW\\TWCONFIG.EXE");
        dos.command("C:\\TW\\TWPROBE.EXE COPY C:\\TW\\TAGWRITE.EXE C:\\OUT\\FIRST.EXE");
        // Second run: Down three times to Retrieve .ADS, Enter (No); Down, Enter
        // (Retrieve .SDA: No); Esc.
        // The screen painted white on blue first: TWCONFIG leaves it in that attribute.
        dos.command("C:\\TW\\TWPROBE.EXE PUSH 5000 5000 5000 1C0D 5000 1C0D 011B");
        dos.command("C:\\TW\\TWPROBE.EXE PAINT 1F");
        dos.command("C:\\TW\\TWCONFIG.EXE");
        dos.command("C:\\TW\\TWPROBE.EXE SCREEN C:\\OUT\\AFTER.BIN");
        dos.command("C:\\TW\\TWPROBE.EXE COPY C:\\TW\\TAGWRITE.EXE C:\\OUT\\SECOND.EXE");
        dos.command("C:\\TW\\KITPROBE.EXE");
        dos.command("C:\\TW\\TWPROBE.EXE SCREEN C:\\OUT\\KIT.BIN");
        // The GIF, described twice as RA's file manager would call for it.
        dos.command("C:\\TW\\TAGWRITE.EXE C:\\PICS\\PIC.GIF 3");
        dos.command("C:\\TW\\TWPROBE.EXE RING C:\\OUT\\KEYS1.TXT");
        dos.command("C:\\TW\\TWPROBE.EXE COPY C:\\IN\\BUF.TXT C:\\RA\\RAMGRBUF.$00");
        dos.command("C:\\TW\\TAGWRITE.EXE C:\\PICS\\PIC.GIF 3");
        dos.command("C:\\TW\\TWPROBE.EXE RING C:\\OUT\\KEYS2.TXT");
        dos.command("C:\\TW\\TWPROBE.EXE COPY C:\\RA\\RAMGRBUF.$00 C:\\OUT\\GIF.TXT");
        // Ctrl+Shift with no block yet: TAGWRITE starts TWCONFIG (welcome, Esc),
        // then goes on with the block just written.
        dos.command("C:\\TW\\TWPROBE.EXE PUSH 1C0D 011B");
        dos.command("C:\\TW\\TWPROBE.EXE SHIFT 06");
        dos.command("C:\\CHILD\\TAGWRITE.EXE C:\\PICS\\PIC.GIF 3");
        dos.command("C:\\TW\\TWPROBE.EXE SHIFT 00");
        dos.command("C:\\TW\\TWPROBE.EXE RING C:\\OUT\\CHILD.TXT");
        // Its one fatal screen stays after it ends.
        dos.command("C:\\TW\\TWPROBE.EXE PUSH 1C0D");
        dos.command("C:\\ALONE\\TWCONFIG.EXE");
        dos.command("C:\\TW\\TWPROBE.EXE SCREEN C:\\OUT\\ALONE.BIN");
        r.finished = dos.run();
        r.log = dos.log();
        r.after_first = dos.get("OUT\\FIRST.EXE");
        r.after_second = dos.get("OUT\\SECOND.EXE");
        r.keys_one = dos.get("OUT\\KEYS1.TXT");
        r.keys_two = dos.get("OUT\\KEYS2.TXT");
        r.gif_buffer = dos.get("OUT\\GIF.TXT");
        r.child_block = tail_of(dos.get("CHILD\\TAGWRITE.EXE"), config_block_size);
        r.child_keys = dos.get("OUT\\CHILD.TXT");
        r.alone_screen = dos.get("OUT\\ALONE.BIN");
        r.after_screen = dos.get("OUT\\AFTER.BIN");
        r.kit_screen = dos.get("OUT\\KIT.BIN");
        return r;
    }();
    return run;
}

TEST(DosConfiguration, TheBatchRunsToItsEnd) {
    const ConfigurationRun& r = configuration_run();
    EXPECT_TRUE(r.finished) << r.log;
}

TEST(DosConfiguration, AFirstRunAppendsTheBlockWithTheTypedPath) {
    const ConfigurationRun& r = configuration_run();
    ASSERT_EQ(r.after_first.size(), r.plain_size + config_block_size);
    EXPECT_EQ(tail_of(r.after_first, config_block_size), new_block("C:\\ARC\\"));
}

TEST(DosConfiguration, ALaterRunRewritesTheBlockInPlace) {
    const ConfigurationRun& r = configuration_run();
    ASSERT_EQ(r.after_second.size(), r.after_first.size());
    EXPECT_EQ(r.after_second.substr(0, r.plain_size), r.after_first.substr(0, r.plain_size));
    ConfigBlock block;
    decode_config_block(reinterpret_cast<const std::uint8_t*>(r.after_second.data()) + r.plain_size + config_marker_size, block);
    EXPECT_EQ(block.retrieve_ads, 0);
    EXPECT_EQ(block.retrieve_sda, 0);
    EXPECT_EQ(config_text(block.archivers_path), "C:\\ARC\\");
    EXPECT_EQ(block.use_files_bbs, 1);
}

TEST(DosConfiguration, AGifIsDescribedWithTheBlockTwconfigWrote) {
    const ConfigurationRun& r = configuration_run();
    EXPECT_EQ(r.keys_one, dos_test::keys_one);
    EXPECT_EQ(r.keys_two, dos_test::import_new);
    EXPECT_EQ(r.gif_buffer, "[640x480x256]");
}

TEST(DosConfiguration, CtrlShiftRunsTwconfigFirstAndGoesOnWithItsBlock) {
    const ConfigurationRun& r = configuration_run();
    EXPECT_EQ(r.child_block, new_block(""));
    EXPECT_EQ(r.child_keys, dos_test::keys_one);
}

TEST(DosConfiguration, WithoutTagwriteBesideItTwconfigStopsOnItsFatalScreen) {
    const ConfigurationRun& r = configuration_run();
    auto rows = dos_test::screen_rows(r.alone_screen);
    EXPECT_EQ(rows[0].substr(0, 42), "The Tagwright Configuration v1.00 for RA 2");
    EXPECT_EQ(rows[1], std::string(80, '\xC4'));
    EXPECT_EQ(rows[2].substr(0, 81 - 1).find("\xFE TAGWRITE.EXE must be in the same directory as TWCONFIG.EXE for configuration!"), 0u)
        << rows[2];
    EXPECT_EQ(dos_test::screen_attribute(r.alone_screen, 1, 1), 15);
}

TEST(DosConfiguration, LeavingClearsTheScreenInTheAttributeItFound) {
    const ConfigurationRun& r = configuration_run();
    ASSERT_EQ(r.after_screen.size(), 4000u);
    for (int y = 1; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x) ASSERT_EQ(dos_test::screen_attribute(r.after_screen, x, y), 0x1F) << x << "," << y;
    EXPECT_EQ(dos_test::screen_rows(r.after_screen)[0], std::string(80, ' '));
}

TEST(DosConfiguration, AColourDisplayHighlightsBlueOnGrey) {
    const ConfigurationRun& r = configuration_run();
    EXPECT_EQ(dos_test::screen_rows(r.kit_screen)[0].substr(0, 11), "HIGHLIGHTED");
    EXPECT_EQ(dos_test::screen_attribute(r.kit_screen, 1, 1), 0x71);
    EXPECT_EQ(dos_test::screen_attribute(r.kit_screen, 1, 2), 0x07);
}

// ---- A monochrome adapter: screen memory at B000h -------------------------------

struct MonochromeRun {
    bool finished = false;
    std::string log, tagwrite_screen, twconfig_screen, kit_screen;
};

const MonochromeRun& monochrome_run() {
    static MonochromeRun run = [] {
        MonochromeRun r;
        DosBox dos;
        dos.machine("hercules");
        dos.install(dos_program("TAGWRITE.EXE"), "TW\\TAGWRITE.EXE");
        dos.install(dos_helper("TWPROBE.EXE"), "TW\\TWPROBE.EXE");
        dos.install(dos_helper("KITPROBE.EXE"), "TW\\KITPROBE.EXE");
        dos.install(dos_program("TWCONFIG.EXE"), "ALONE\\TWCONFIG.EXE");
        dos.folder("OUT");
        dos.command("@echo off");
        dos.command("C:\\TW\\TWPROBE.EXE APPEND C:\\ARC\\");
        dos.command("set RA=C:\\RA");
        dos.command("C:\\TW\\TWPROBE.EXE PUSH 1C0D");
        dos.command("C:\\TW\\TAGWRITE.EXE C:\\FILES\\X.DAT 0");
        dos.command("C:\\TW\\TWPROBE.EXE SCREEN C:\\OUT\\TW.BIN");
        dos.command("C:\\TW\\TWPROBE.EXE PUSH 1C0D");
        dos.command("C:\\ALONE\\TWCONFIG.EXE");
        dos.command("C:\\TW\\TWPROBE.EXE SCREEN C:\\OUT\\TC.BIN");
        dos.command("C:\\TW\\KITPROBE.EXE");
        dos.command("C:\\TW\\TWPROBE.EXE SCREEN C:\\OUT\\KIT.BIN");
        r.finished = dos.run();
        r.log = dos.log();
        r.tagwrite_screen = dos.get("OUT\\TW.BIN");
        r.twconfig_screen = dos.get("OUT\\TC.BIN");
        r.kit_screen = dos.get("OUT\\KIT.BIN");
        return r;
    }();
    return run;
}

TEST(DosMonochrome, TheBatchRunsToItsEnd) {
    const MonochromeRun& r = monochrome_run();
    EXPECT_TRUE(r.finished) << r.log;
}

TEST(DosMonochrome, BothProgramsWriteIntoMonochromeScreenMemory) {
    const MonochromeRun& r = monochrome_run();
    auto tagwrite = dos_test::screen_rows(r.tagwrite_screen);
    EXPECT_EQ(tagwrite[0].substr(0, 27), "The Tagwright 1.00 for RA 2");
    EXPECT_TRUE(dos_test::screen_shows(r.tagwrite_screen, "\xFE Incorrect Parameters.  Read documentation for details"));
    auto twconfig = dos_test::screen_rows(r.twconfig_screen);
    EXPECT_EQ(twconfig[0].substr(0, 42), "The Tagwright Configuration v1.00 for RA 2");
}

// ---- Swapping TAGWRITE out while a child runs: XMS, EMS, a file ----------------
// Each kind gets a machine where it is the only one possible (TEMP names a folder
// that is not there unless the file is meant), so that TAGWRITE keeping no more
// than its resident part shows that kind was used. The stand-in archiver
// overwrites all memory it is given.

enum class SwapKind { xms, ems, file };

// The stand-in archiver's ways of breaking the swap (a file of that name beside
// it): delete the swap file, change a byte of it, stay resident.
constexpr const char* broken_swap_modes[] = {"DELSWAP", "DAMAGE", "RESIDENT"};

struct SwapRun {
    bool finished = false;
    std::string log;
    std::vector<Outcome> dos;
    std::string arc_log;                   // the stand-in archiver (GAME.ZIP's pass two)
    std::string config_log, config_keys;   // TWCONFIG's stand-in started with Ctrl+Shift
    std::string temp_after;                // the files left in C:\SWAP at the end
    // Children that break the swap, by the stand-in's mode: TAGWRITE's screen,
    // the keys left, its exit code.
    struct Broken {
        std::string screen, keys, code;
    };
    std::map<std::string, Broken> broken;
    // The swap folder on a nearly full disk: the child's log, keys and buffer.
    std::string full_log, full_keys, full_buffer;
};

SwapRun make_swap_run(SwapKind kind) {
    SwapRun r;
    auto cases = dos_test::describe_cases();
    DosBox dos;
    dos.memory_managers(kind == SwapKind::xms, kind == SwapKind::ems);
    lay_out_files(cases, dos);
    dos.install(dos_program("TAGWRITE.EXE"), "TW\\TAGWRITE.EXE");
    dos.install(dos_helper("TWPROBE.EXE"), "TW\\TWPROBE.EXE");
    dos.install(dos_helper("FAKEARC.EXE"), "ARC\\PKUNZIP.EXE");
    dos.install(dos_program("TAGWRITE.EXE"), "MEM\\TAGWRITE.EXE");
    dos.install(dos_helper("TWPROBE.EXE"), "MEM\\TWPROBE.EXE");
    dos.install(dos_helper("FAKEARC.EXE"), "MEM\\TWCONFIG.EXE");
    dos.folder("OUT");
    dos.folder("SWAP");
    dos.put("IN\\DELSWAP", "");
    dos.command("@echo off");
    dos.command("set RA=C:\\RA");
    dos.command(kind == SwapKind::file ? "set TEMP=C:\\SWAP" : "set TEMP=C:\\NOWHERE");
    dos.command("C:\\TW\\TWPROBE.EXE APPEND C:\\ARC\\");
    dos.command("C:\\MEM\\TWPROBE.EXE APPEND C:\\ARC\\");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        dos.put("IN\\" + index_name("B", i), pass_two_buffer(c));
        std::string run = "C:\\TW\\TAGWRITE.EXE C:\\FILES\\" + c.file + " 3";
        dos.command("cd \\FILES");
        dos.command(run);
        dos.command("C:\\TW\\TWPROBE.EXE RING C:\\OUT\\" + index_name("K", i));
        dos.command("C:\\TW\\TWPROBE.EXE COPY C:\\IN\\" + index_name("B", i) + " C:\\RA\\RAMGRBUF.$00");
        dos.command(run);
        dos.command("C:\\TW\\TWPROBE.EXE RING C:\\OUT\\" + index_name("L", i));
        dos.command("C:\\TW\\TWPROBE.EXE COPY C:\\RA\\RAMGRBUF.$00 C:\\OUT\\" + index_name("B", i));
        dos.command("cd \\");
        if (c.file == "GAME.ZIP") dos.command("C:\\TW\\TWPROBE.EXE COPY C:\\ARC\\ARC.LOG C:\\OUT\\ARC.LOG");
    }
    dos.command("C:\\TW\\TWPROBE.EXE SHIFT 06");
    dos.command("C:\\MEM\\TAGWRITE.EXE C:\\FILES\\GAME.ZIP 3");
    dos.command("C:\\TW\\TWPROBE.EXE SHIFT 00");
    dos.command("C:\\TW\\TWPROBE.EXE RING C:\\OUT\\CONFIG.TXT");
    if (kind == SwapKind::file) {
        dos.put("IN\\GAME.TXT", dos_test::placeholder("GAME.ZIP"));
        // A swap folder on a disk too full for the swap: the child runs beside
        // the whole program, and the half-written swap file is gone.
        dos.floppy(dos_test::nearly_full_floppy());
        dos.command("set TEMP=A:\\");
        dos.command("C:\\TW\\TAGWRITE.EXE C:\\FILES\\GAME.ZIP 3");
        dos.command("C:\\TW\\TWPROBE.EXE RING C:\\OUT\\DUMMY.TXT");
        dos.command("C:\\TW\\TWPROBE.EXE COPY C:\\IN\\GAME.TXT C:\\RA\\RAMGRBUF.$00");
        dos.command("C:\\TW\\TAGWRITE.EXE C:\\FILES\\GAME.ZIP 3");
        dos.command("C:\\TW\\TWPROBE.EXE RING C:\\OUT\\FULL.KEY");
        dos.command("C:\\TW\\TWPROBE.EXE COPY C:\\RA\\RAMGRBUF.$00 C:\\OUT\\FULL.BUF");
        dos.command("C:\\TW\\TWPROBE.EXE COPY C:\\ARC\\ARC.LOG C:\\OUT\\FULL.LOG");
        dos.command("set TEMP=C:\\SWAP");
        // Pass two of GAME.ZIP with an archiver that breaks the swap (the one
        // that stays resident last, as it keeps its memory to the end).
        for (const char* mode : broken_swap_modes) {
            std::string m = mode;
            dos.command("C:\\TW\\TWPROBE.EXE COPY C:\\IN\\DELSWAP C:\\ARC\\" + m);
            dos.command("C:\\TW\\TAGWRITE.EXE C:\\FILES\\GAME.ZIP 3");
            dos.command("C:\\TW\\TWPROBE.EXE RING C:\\OUT\\DUMMY.TXT");
            dos.command("C:\\TW\\TWPROBE.EXE COPY C:\\IN\\GAME.TXT C:\\RA\\RAMGRBUF.$00");
            dos.command("cls");
            dos.command("C:\\TW\\TAGWRITE.EXE C:\\FILES\\GAME.ZIP 3");
            dos.command("if errorlevel 255 C:\\TW\\TWPROBE.EXE COPY C:\\IN\\DELSWAP C:\\OUT\\" + m + ".255");
            dos.command("C:\\TW\\TWPROBE.EXE RING C:\\OUT\\" + m + ".KEY");
            dos.command("C:\\TW\\TWPROBE.EXE SCREEN C:\\OUT\\" + m + ".BIN");
            dos.command("del C:\\ARC\\" + m);
        }
    }
    r.finished = dos.run();
    r.log = dos.log();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Outcome o;
        o.keys_one = dos.get("OUT\\" + index_name("K", i));
        o.keys_two = dos.get("OUT\\" + index_name("L", i));
        o.buffer_there = dos.has("OUT\\" + index_name("B", i));
        o.buffer = dos.get("OUT\\" + index_name("B", i));
        r.dos.push_back(o);
    }
    r.arc_log = dos.get("OUT\\ARC.LOG");
    r.config_log = dos.get("MEM\\ARC.LOG");
    r.config_keys = dos.get("OUT\\CONFIG.TXT");
    for (const auto& entry : std::filesystem::directory_iterator(dos.host("SWAP")))
        r.temp_after += entry.path().filename().string() + " ";
    for (const char* mode : broken_swap_modes) {
        std::string m = mode;
        r.broken[m] = {dos.get("OUT\\" + m + ".BIN"), dos.get("OUT\\" + m + ".KEY"), dos.has("OUT\\" + m + ".255") ? "255" : "below 255"};
    }
    r.full_log = dos.get("OUT\\FULL.LOG");
    r.full_keys = dos.get("OUT\\FULL.KEY");
    r.full_buffer = dos.get("OUT\\FULL.BUF");
    return r;
}

const SwapRun& swap_run(SwapKind kind) {
    static std::map<SwapKind, SwapRun> runs;
    auto found = runs.find(kind);
    if (found == runs.end()) found = runs.emplace(kind, make_swap_run(kind)).first;
    return found->second;
}

const std::vector<Outcome>& table_on_host() {
    static std::vector<Outcome> outcomes = host_outcomes(dos_test::describe_cases());
    return outcomes;
}

const char* kind_name(SwapKind kind) { return kind == SwapKind::xms ? "XMS" : kind == SwapKind::ems ? "EMS" : "a file"; }

void expect_table_as_on_host(SwapKind kind) {
    const SwapRun& r = swap_run(kind);
    ASSERT_TRUE(r.finished) << r.log;
    auto cases = dos_test::describe_cases();
    const auto& host = table_on_host();
    ASSERT_EQ(r.dos.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(r.dos[i].keys_one, dos_test::keys_one) << cases[i].file;
        EXPECT_EQ(r.dos[i].keys_two, host[i].keys_two) << cases[i].file;
        EXPECT_EQ(r.dos[i].keys_two, cases[i].keys_two) << cases[i].file;
        EXPECT_EQ(r.dos[i].buffer_there, host[i].buffer_there) << cases[i].file;
        EXPECT_EQ(r.dos[i].buffer, host[i].buffer) << cases[i].file;
    }
}

// The archiver's and TWCONFIG's start both leave TAGWRITE at most 8 KB.
void expect_small_while_child_runs(SwapKind kind) {
    const SwapRun& r = swap_run(kind);
    long archiver_parent = logged(r.arc_log, "parent"), config_parent = logged(r.config_log, "parent");
    ASSERT_GT(archiver_parent, 0) << r.arc_log;
    ASSERT_GT(config_parent, 0) << r.config_log;
    std::printf("swapped to %s: TAGWRITE keeps %ld bytes while the archiver runs (largest free block in it %ld bytes), "
                "%ld bytes while TWCONFIG runs\n",
                kind_name(kind), archiver_parent * 16, logged(r.arc_log, "free") * 16, config_parent * 16);
    EXPECT_LE(archiver_parent * 16, 8 * 1024);
    EXPECT_LE(config_parent * 16, 8 * 1024);
    EXPECT_EQ(r.config_keys, dos_test::keys_one);
    EXPECT_EQ(logged(r.arc_log, "swapfiles"), kind == SwapKind::file ? 1 : 0) << r.arc_log;
    // Ctrl-Break and critical error go to handlers that stay while the rest is out.
    EXPECT_NE(r.arc_log.find("handlers=inside\r\n"), std::string::npos) << r.arc_log;
    EXPECT_NE(r.config_log.find("handlers=inside\r\n"), std::string::npos) << r.config_log;
    EXPECT_EQ(r.temp_after, "") << "a swap file was left behind";
}

TEST(DosSwapXms, TheTableComesOutAsOnTheHost) { expect_table_as_on_host(SwapKind::xms); }
TEST(DosSwapXms, TagwriteKeepsAtMost8KbWhileAChildRuns) { expect_small_while_child_runs(SwapKind::xms); }
TEST(DosSwapEms, TheTableComesOutAsOnTheHost) { expect_table_as_on_host(SwapKind::ems); }
TEST(DosSwapEms, TagwriteKeepsAtMost8KbWhileAChildRuns) { expect_small_while_child_runs(SwapKind::ems); }
TEST(DosSwapFile, TheTableComesOutAsOnTheHost) { expect_table_as_on_host(SwapKind::file); }
TEST(DosSwapFile, TagwriteKeepsAtMost8KbWhileAChildRuns) { expect_small_while_child_runs(SwapKind::file); }

// A swap that cannot be read back, or memory that cannot be had back, ends
// TAGWRITE before it runs on: its message, exit code 255, no keys.
TEST(DosSwapFile, ABrokenSwapStopsTagwriteWithItsMessageAndNoKeys) {
    const SwapRun& r = swap_run(SwapKind::file);
    ASSERT_TRUE(r.finished) << r.log;
    const std::map<std::string, std::string> messages = {
        {"DELSWAP", "TAGWRITE cannot read its swapped-out memory back and stops."},
        {"DAMAGE", "TAGWRITE cannot read its swapped-out memory back and stops."},
        {"RESIDENT", "TAGWRITE cannot get its memory back after the program it started and stops."},
    };
    for (const char* mode : broken_swap_modes) {
        ASSERT_EQ(r.broken.count(mode), 1u) << mode;
        const auto& b = r.broken.at(mode);
        EXPECT_TRUE(dos_test::screen_shows(b.screen, "Executing: C:\\ARC\\PKUNZIP.EXE")) << mode;
        EXPECT_TRUE(dos_test::screen_shows(b.screen, messages.at(mode))) << mode;
        EXPECT_FALSE(dos_test::screen_shows(b.screen, "Found FILE_ID.DIZ")) << mode;
        EXPECT_EQ(b.keys, "") << mode;
        EXPECT_EQ(b.code, "255") << mode;
    }
    EXPECT_EQ(r.temp_after, "") << "a swap file was left behind";
}

TEST(DosSwapFile, OnAFullDiskTheChildRunsBesideTheWholeProgram) {
    const SwapRun& r = swap_run(SwapKind::file);
    ASSERT_TRUE(r.finished) << r.log;
    long parent = logged(r.full_log, "parent");
    EXPECT_GT(parent * 16, 30 * 1024) << r.full_log;
    EXPECT_EQ(logged(r.full_log, "swapfiles"), 1) << "only FILL.BIN: the half-written swap is deleted\n" << r.full_log;
    auto cases = dos_test::describe_cases();
    auto game = std::find_if(cases.begin(), cases.end(), [](const auto& c) { return c.file == "GAME.ZIP"; });
    ASSERT_NE(game, cases.end());
    EXPECT_EQ(r.full_keys, game->keys_two);
    EXPECT_EQ(r.full_buffer, game->buffer);
}

TEST(DosMonochrome, TheHighlightIsReverseVideo) {
    const MonochromeRun& r = monochrome_run();
    EXPECT_EQ(dos_test::screen_rows(r.kit_screen)[0].substr(0, 11), "HIGHLIGHTED");
    EXPECT_EQ(dos_test::screen_attribute(r.kit_screen, 1, 1), 0x70) << "black on light grey";
    EXPECT_EQ(dos_test::screen_attribute(r.kit_screen, 1, 2), 0x07);
}
