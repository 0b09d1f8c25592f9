// Replacing files on the host: links, modes, owners, stale temporary files, a
// file-size limit, and two writers of one file.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/file_replace.h"
#include "platform/platform.h"
#include "shared/path_helpers.h"
#include "tests/support/test_support.h"

using test_support::dos;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

namespace {

using test_support::names_in;

// Runs body in a child process and gives its exit code (-signal when killed).
template <typename Body>
int in_child(Body body) {
    pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

TEST(FileReplace, NewContentModeAndOwnerKeptAndNothingElseLeft) {
    TempDir dir;
    write_file(dir / "FILES.BBS", "old");
    ASSERT_EQ(chmod((dir / "FILES.BBS").c_str(), 0640), 0);
    bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown((dir / "FILES.BBS").c_str(), 65534, 65534), 0);
    }
    std::string error;
    ASSERT_TRUE(host_files::replace_file(dir / "FILES.BBS", "new bytes", error)) << error;
    struct stat st;
    ASSERT_EQ(stat((dir / "FILES.BBS").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 65534u);  // root can keep any owner
    }
    EXPECT_EQ(read_file(dir / "FILES.BBS"), "new bytes");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"FILES.BBS"});
}

// A FILES.BBS linked to a shared listing stays linked: the listing is replaced.
TEST(FileReplace, ALinkedFileIsReplacedAndTheLinkStays) {
    TempDir dir;
    std::filesystem::create_directories(dir / "shared");
    std::filesystem::create_directories(dir / "area");
    write_file(dir / "shared/LISTING", "old");
    ASSERT_EQ(chmod((dir / "shared/LISTING").c_str(), 0604), 0);
    std::filesystem::create_symlink("../shared/LISTING", dir / "area/FILES.BBS");
    std::string error;
    ASSERT_TRUE(host_files::replace_file(dir / "area/FILES.BBS", "new", error)) << error;
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "area/FILES.BBS"));
    EXPECT_EQ(read_file(dir / "shared/LISTING"), "new");
    struct stat st;
    ASSERT_EQ(stat((dir / "shared/LISTING").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(names_in(dir / "area"), std::vector<std::string>{"FILES.BBS"});
    EXPECT_EQ(names_in(dir / "shared"), std::vector<std::string>{"LISTING"});

    // Output into a folder others can write replaces a link rather than following it.
    ASSERT_TRUE(host_files::replace_file(dir / "area/FILES.BBS", "own", error, host_files::AtLink::replace_link));
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "area/FILES.BBS"));
    EXPECT_EQ(read_file(dir / "shared/LISTING"), "new");
}

// A caller that read the file under its lock names what it read; a file put in
// its place by anyone who ignores the lock is left alone, and so is a gap.
TEST(FileReplace, OnlyTheFileTheCallerReadIsReplaced) {
    struct Case {
        const char* what;
        bool exists_at_read, renamed_over_after_read, exists_at_write;
        bool written;
    };
    for (Case c : {Case{"the file read", true, false, true, true}, Case{"none read, none there", false, false, false, true},
                   Case{"another file renamed into place", true, true, true, false},
                   Case{"a file where none was read", false, false, true, false},
                   Case{"the file read, gone since", true, false, false, false}}) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::string path = dir / "FILES.BBS";
        if (c.exists_at_read) write_file(path, "read");
        host_files::FileIdentity read{};
        if (c.exists_at_read) {
            ASSERT_TRUE(host_files::identity_of(path, read));
        }
        if (c.renamed_over_after_read) {
            write_file(dir / "other", "other");
            std::filesystem::rename(dir / "other", path);
        } else if (c.exists_at_write && !c.exists_at_read) {
            write_file(path, "other");
        } else if (!c.exists_at_write) {
            std::filesystem::remove(path);
        }
        std::string error, before = c.exists_at_write ? read_file(path) : "";
        EXPECT_EQ(host_files::replace_file(path, "new", error, host_files::AtLink::replace_target,
                                           host_files::Durability::flushed, &read),
                  c.written) << error;
        if (c.written) {
            EXPECT_EQ(read_file(path), "new");
        } else {
            EXPECT_NE(error.find(path + ": leads to another file than the one just read"), std::string::npos) << error;
            EXPECT_EQ(test_support::exists(path), c.exists_at_write);
            EXPECT_EQ(c.exists_at_write ? read_file(path) : "", before);
        }
        EXPECT_EQ(names_in(dir.path()), c.written || c.exists_at_write ? std::vector<std::string>{"FILES.BBS"}
                                                                         : std::vector<std::string>{});
    }
}

TEST(FileReplace, WhatIsNoPlainFileIsRefusedAndLeftAlone) {
    TempDir dir;
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    std::filesystem::create_directories(dir / "folder");
    std::filesystem::create_symlink(dir / "missing", dir / "dangling");
    std::filesystem::create_symlink("/dev/null", dir / "device");
    for (const char* name : {"fifo", "folder", "dangling", "device"}) {
        std::string error;
        EXPECT_FALSE(host_files::replace_file(dir / name, "x", error)) << name;
        EXPECT_NE(error.find(dir / name), std::string::npos) << error;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"dangling", "device", "fifo", "folder"}));
}

// The old rewrite wrote through a fixed name beside the file; a link standing
// there must never carry the program into the file it names.
TEST(FileReplace, ALinkAtAnyTemporaryNameIsNeverWrittenThrough) {
    TempDir dir;
    write_file(dir / "secret", "keep me");
    write_file(dir / "TAGWRITE.EXE", "program");
    for (const char* name : {"TAGWRITE.EXE.tw-new", ".TAGWRITE.EXE.tw-tmp", "TAGWRITE.EXE.tmp"})
        std::filesystem::create_symlink(dir / "secret", dir / name);
    ASSERT_TRUE(platform::rewrite_file_bytes(dos(dir / "TAGWRITE.EXE"), 7, "+block", 6));
    EXPECT_EQ(read_file(dir / "TAGWRITE.EXE"), "program+block");
    EXPECT_EQ(read_file(dir / "secret"), "keep me");
}

TEST(FileReplace, TemporaryFilesOfAKilledRunGoAtTheNextWrite) {
    TempDir dir;
    write_file(dir / "FILES.BBS", "old");
    write_file(dir / ".FILES.BBS.k3j4h5g6.tw-tmp", "left by a killed run");
    write_file(dir / ".OTHER.BBS.k3j4h5g6.tw-tmp", "another file's writer");
    std::string error;
    ASSERT_TRUE(host_files::replace_file(dir / "FILES.BBS", "new", error)) << error;
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{".OTHER.BBS.k3j4h5g6.tw-tmp", "FILES.BBS"}));
    EXPECT_TRUE(host_files::is_temporary_name(".FILES.BBS.k3j4h5g6.tw-tmp"));
    for (const char* area_name : {"FILES.BBS", "TW-TMP.ZIP", "X.TW-TMP", ".tw-tmp"})
        EXPECT_FALSE(host_files::is_temporary_name(area_name)) << area_name;
}

// Under a too-small file-size limit the write fails with a message; the program
// is not killed and the old file stays whole.
TEST(FileReplace, AFileSizeLimitIsAWriteError) {
    TempDir dir;
    std::string old(100000, 'o');
    write_file(dir / "TAGWRITE.EXE", old);
    int code = in_child([&] {
        struct rlimit limit = {50000, 50000};
        setrlimit(RLIMIT_FSIZE, &limit);
        bool written = platform::rewrite_file_bytes(dos(dir / "TAGWRITE.EXE"), 100000, "block", 5);
        std::string error;
        bool replaced = host_files::replace_file(dir / "TAGWRITE.EXE", std::string(60000, 'n'), error);
        return !written && !replaced && error.find("ulimit -f") != std::string::npos ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(read_file(dir / "TAGWRITE.EXE"), old);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"TAGWRITE.EXE"});
}

// Two processes each add one to a counter 60 times under the lock: no change is
// lost, including the first ones that create the file.
TEST(FileReplace, WritersOfOneFileTakeTurnsUnderTheLock) {
    TempDir dir;
    std::string counter = dir / "COUNTER";
    auto add_ones = [&] {
        for (int i = 0; i < 60; ++i) {
            host_files::FileLock lock(counter);
            if (!lock.held()) return 1;
            std::string text = std::filesystem::exists(counter) ? read_file(counter) : "0";
            std::string error;
            // The write takes the lock again: held by this process, it is shared.
            if (!host_files::replace_file(counter, std::to_string(std::stoi(text) + 1), error)) return 2;
        }
        return 0;
    };
    pid_t first = fork();
    if (first == 0) _exit(add_ones());
    int mine = add_ones();
    int status = 0;
    waitpid(first, &status, 0);
    EXPECT_EQ(mine, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(read_file(counter), "120");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"COUNTER"});
}

TEST(FileReplace, ALockHeldElsewhereIsReportedWhenNotWaiting) {
    TempDir dir;
    write_file(dir / "FILES.BBS", "x");
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    pid_t holder = fork();
    if (holder == 0) {
        host_files::FileLock lock(dir / "FILES.BBS");
        (void)!write(pipe_ends[1], "L", 1);
        sleep(5);
        _exit(0);
    }
    char c;
    ASSERT_EQ(read(pipe_ends[0], &c, 1), 1);
    host_files::FileLock second(dir / "FILES.BBS", host_files::FileLock::Wait::not_at_all);
    EXPECT_FALSE(second.held());
    EXPECT_TRUE(second.busy());
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    host_files::FileLock third(dir / "FILES.BBS", host_files::FileLock::Wait::not_at_all);
    EXPECT_TRUE(third.held());  // a killed holder's lock is gone with it
    close(pipe_ends[0]);
    close(pipe_ends[1]);
}

// One rule for "a file that can be read": a plain file, through links; never a
// FIFO (no waiting for a writer), a folder, or a device that never ends.
TEST(HostFiles, OnlyPlainFilesAreFilesToReadAndTheyAgree) {
    TempDir dir;
    write_file(dir / "real", "x");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    std::filesystem::create_directories(dir / "folder");
    std::filesystem::create_symlink(dir / "real", dir / "to_real");
    std::filesystem::create_symlink("/dev/zero", dir / "to_zero");
    std::filesystem::create_symlink(dir / "fifo", dir / "to_fifo");
    struct Case {
        const char* name;
        bool readable;
    };
    for (Case c : {Case{"real", true}, Case{"to_real", true}, Case{"fifo", false}, Case{"folder", false},
                   Case{"to_zero", false}, Case{"to_fifo", false}, Case{"missing", false}}) {
        platform::File file = platform::open_read(dos(dir / c.name));
        EXPECT_EQ(file != platform::no_file, c.readable) << c.name;
        platform::file_close(file);
        EXPECT_EQ(file_exists(dos(dir / c.name)), c.readable) << c.name;
    }
}

}  // namespace
