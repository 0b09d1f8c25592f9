// twsetup as scripts run it: refusals, showing without writing, two runs at once,
// runs killed mid-write, a file-size limit, and an install folder too long for
// TAGWRITE to find itself.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "shared/config_block.h"
#include "tests/support/test_support.h"

using test_support::read_file;
using test_support::RunResult;
using test_support::TempDir;
using test_support::write_file;

extern char** environ;

namespace {

std::string twsetup_program() { return test_support::bin_dir() + "/twsetup"; }

RunResult twsetup(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {}) {
    return test_support::run(twsetup_program(), arguments, environment);
}

using test_support::names_in;

// Names a killed writer may leave, which the next writer of the file removes.
bool left_by_a_killed_run(const std::string& name) {
    return name.starts_with(".TAGWRITE.EXE.") && name.ends_with(".tw-tmp");
}

// Starts twsetup with its output thrown away; the caller waits for it.
pid_t start_twsetup(const std::vector<std::string>& arguments) {
    std::vector<std::string> words{twsetup_program()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int wait_for(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string random_bytes(std::size_t count, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(count, '\0');
    for (char& c : bytes) c = static_cast<char>(generator());
    return bytes;
}

std::string line_of(const std::string& output, const std::string& label) {
    std::size_t at = output.find(label);
    if (at == std::string::npos) return "";
    std::size_t end = output.find('\n', at);
    return output.substr(at, end - at);
}

class Twsetup : public ::testing::Test {
protected:
    TempDir dir;
    std::string exe = dir / "TAGWRITE.EXE";
};

// Showing reads only: a file without a block stays without one, a file with one
// keeps its bytes and its inode.
TEST_F(Twsetup, ShowNeverWrites) {
    write_file(exe, "program");
    RunResult none = twsetup({"--show", exe});
    EXPECT_EQ(none.exit_code, 1);
    EXPECT_NE(none.output.find("no configuration block"), std::string::npos) << none.output;
    EXPECT_EQ(read_file(exe), "program");

    test_support::append_config_block_to(exe);
    std::string before = read_file(exe);
    struct stat old_st, new_st;
    ASSERT_EQ(stat(exe.c_str(), &old_st), 0);
    RunResult shown = twsetup({"--show", exe});
    EXPECT_EQ(shown.exit_code, 0) << shown.output;
    EXPECT_NE(shown.output.find("use_files_bbs      yes"), std::string::npos) << shown.output;
    ASSERT_EQ(stat(exe.c_str(), &new_st), 0);
    EXPECT_EQ(new_st.st_ino, old_st.st_ino);
    EXPECT_EQ(read_file(exe), before);
}

// Bytes a damaged or hand-made block holds never reach the terminal raw.
TEST_F(Twsetup, ShowEscapesControlAndNonAsciiBytes) {
    write_file(exe, "program");
    ConfigBlock block = creation_config_block();
    set_config_text(block.editor_name, Text(std::string_view("ED\x01\x1B[2J\xE9", 8)));
    test_support::append_config_block_to(exe, block);
    RunResult shown = twsetup({"--show", exe});
    ASSERT_EQ(shown.exit_code, 0) << shown.output;
    EXPECT_EQ(line_of(shown.output, "editor_name"), "editor_name        ED\\x01\\x1B[2J\\xE9");
    EXPECT_EQ(shown.output.find('\x1B'), std::string::npos);
}

// The archivers' folder is a prefix: it must end in a backslash within 40
// characters. What cannot is refused and nothing is written.
TEST_F(Twsetup, ArchiversFolderMustEndInABackslashWithin40Characters) {
    struct Case {
        std::string given;
        std::string stored;  // empty: refused
    };
    const Case cases[] = {
        {"", ""},
        {"C:\\" + std::string(37, 'A'), ""},                                 // 40, no room left
        {"C:\\" + std::string(36, 'A') + "\\", "C:\\" + std::string(36, 'A') + "\\"},  // 40 with it
        {"C:\\" + std::string(36, 'A'), "C:\\" + std::string(36, 'A') + "\\"},        // 39: it is added
        {"C:/ARC", "C:\\ARC\\"},
    };
    for (const Case& c : cases) {
        write_file(exe, "program");
        RunResult result = twsetup({"--archivers", c.given, "--show", exe});
        if (c.stored.empty()) {
            EXPECT_EQ(result.exit_code, 2) << c.given;
            EXPECT_NE(result.output.find("--archivers"), std::string::npos) << result.output;
            EXPECT_EQ(read_file(exe), "program") << c.given;
        } else {
            EXPECT_EQ(result.exit_code, 0) << c.given << ": " << result.output;
            EXPECT_EQ(line_of(result.output, "archivers_path"), "archivers_path     " + c.stored);
        }
    }
}

// Two runs at once, again and again: each that reports success has its setting in
// the file; one that could not write says so. Never a success that was undone.
TEST_F(Twsetup, TwoRunsAtOnceNeverReportAFalseSuccess) {
    write_file(exe, random_bytes(1 << 20, 1));
    ASSERT_EQ(twsetup({exe}).exit_code, 0);
    int both = 0;
    for (int round = 0; round < 30; ++round) {
        std::string editor = "E" + std::to_string(round) + ".EXE", allfiles = "A" + std::to_string(round) + ".LST";
        pid_t first = start_twsetup({"--editor", editor, exe});
        pid_t second = start_twsetup({"--allfiles", allfiles, exe});
        int first_code = wait_for(first), second_code = wait_for(second);
        RunResult shown = twsetup({"--show", exe});
        ASSERT_EQ(shown.exit_code, 0) << shown.output;
        if (first_code == 0) {
            EXPECT_EQ(line_of(shown.output, "editor_name"), "editor_name        " + editor) << round;
        }
        if (second_code == 0) {
            EXPECT_EQ(line_of(shown.output, "allfiles_name"), "allfiles_name      " + allfiles) << round;
        }
        both += first_code == 0 && second_code == 0;
    }
    EXPECT_EQ(both, 30);  // taking turns, both get through
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"TAGWRITE.EXE"});
}

// A run killed at any moment leaves the old file or the new one, whole; what a
// killed run leaves beside it is named so that nothing takes it for an area file,
// and the next run removes it.
TEST_F(Twsetup, ARunKilledAnywhereLeavesTheOldOrTheNewFileWhole) {
    const std::string program = random_bytes(4 << 20, 2);
    write_file(exe, program);
    ASSERT_EQ(twsetup({exe}).exit_code, 0);
    const std::string old_bytes = read_file(exe);
    auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(wait_for(start_twsetup({"--editor", "NEW.EXE", exe})), 0);
    // Moments are drawn from the whole length of a run and a little beyond.
    auto whole_run = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    const std::string new_bytes = read_file(exe);
    ASSERT_NE(old_bytes, new_bytes);

    std::mt19937 generator(3);
    std::uniform_int_distribution<long> moment(0, whole_run.count() * 5 / 4);
    int old_seen = 0, new_seen = 0;
    for (int round = 0; round < 40; ++round) {
        write_file(exe, old_bytes);
        pid_t run = start_twsetup({"--editor", "NEW.EXE", exe});
        usleep(static_cast<useconds_t>(moment(generator)));
        kill(run, SIGKILL);
        wait_for(run);
        std::string now = read_file(exe);
        ASSERT_TRUE(now == old_bytes || now == new_bytes) << "round " << round << ": " << now.size() << " bytes";
        (now == old_bytes ? old_seen : new_seen)++;
        for (const std::string& name : names_in(dir.path()))
            EXPECT_TRUE(name == "TAGWRITE.EXE" || left_by_a_killed_run(name)) << name;
    }
    ASSERT_EQ(twsetup({"--editor", "NEW.EXE", exe}).exit_code, 0);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"TAGWRITE.EXE"});
    RecordProperty("old_then_new", std::to_string(old_seen) + "/" + std::to_string(new_seen));
}

// Under a file-size limit too small for TAGWRITE.EXE the write is an error with a
// message, not a silent death by SIGXFSZ; the old file stays whole.
TEST_F(Twsetup, AFileSizeLimitIsReportedAndTheOldFileKept) {
    write_file(exe, random_bytes(200000, 4));
    ASSERT_EQ(twsetup({exe}).exit_code, 0);
    std::string before = read_file(exe);
    RunResult limited = test_support::run("/bin/sh", {"-c", "ulimit -f 20; exec \"$0\" --editor X.EXE \"$1\"",
                                                      twsetup_program(), exe});
    EXPECT_EQ(limited.exit_code, 1) << limited.output;
    EXPECT_NE(limited.output.find("ulimit -f"), std::string::npos) << limited.output;
    EXPECT_EQ(read_file(exe), before);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"TAGWRITE.EXE"});
}

// TAGWRITE finds its block through its own path of at most 128 characters. A
// longer install folder is refused up front with the way out (a drive letter);
// TAGWRITE itself there says what is wrong instead of "not configured".
TEST_F(Twsetup, AnInstallFolderTooLongForTagwriteIsRefusedUpFront) {
    std::string folder = dir / (std::string(60, 'a') + "/" + std::string(60, 'b'));  // well over 116
    std::filesystem::create_directories(folder);
    std::string program = folder + "/TAGWRITE.EXE";
    std::filesystem::copy_file(test_support::bin_dir() + "/TAGWRITE.EXE", program);
    std::string before = read_file(program);

    RunResult refused = twsetup({program});
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_NE(refused.output.find("drive letter"), std::string::npos) << refused.output;
    EXPECT_EQ(read_file(program), before);

    std::string drive = "TAGWRIGHT_DRIVE_X=" + folder;
    RunResult mapped = twsetup({program}, {drive});
    ASSERT_EQ(mapped.exit_code, 0) << mapped.output;

    std::string ra = dir / "ra", area = dir / "area";
    std::filesystem::create_directories(ra);
    std::filesystem::create_directories(area);
    write_file(area + "/PIC.GIF", "picture");
    std::vector<std::string> environment{"RA=" + ra, "TAGWRIGHT_BDA=" + (dir / "bda")};
    RunResult long_run = test_support::run(program, {area + "/PIC.GIF", "3"}, environment);
    EXPECT_NE(long_run.output.find("passes 128 characters"), std::string::npos) << long_run.output;
    EXPECT_EQ(long_run.output.find("TWCONFIG"), std::string::npos) << long_run.output;
    EXPECT_FALSE(test_support::exists(ra + "/$IMPORT$.IMP"));

    environment.push_back(drive);
    RunResult through_drive = test_support::run(program, {area + "/PIC.GIF", "3"}, environment);
    EXPECT_EQ(through_drive.exit_code, 0) << through_drive.output;
    EXPECT_TRUE(test_support::exists(ra + "/$IMPORT$.IMP")) << through_drive.output;
}

}  // namespace
