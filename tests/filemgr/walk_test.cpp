// Whole walks of a file area: filemgr with the real TAGWRITE (configured by
// twsetup), test archivers that are small shell scripts named like the DOS ones,
// and stand-ins for TAGWRITE that leave broken key scripts.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_support.h"

using test_support::RunResult;
using test_support::TempDir;
using test_support::read_file;
using test_support::write_file;

namespace {

std::string le16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)}; }
std::string le32(unsigned v) { return le16(v & 0xFFFF) + le16(v >> 16); }

std::string gif_640x480x256() { return "GIF89a" + le16(640) + le16(480) + std::string("\xF7\x00\x00", 3) + std::string(16, '\0'); }

std::string wav_10s_22050() {
    return "RIFF" + le32(220500) + "WAVE" + "fmt " + le32(16) + le16(1) + le16(1) + le32(22050) + le32(22050) + le16(1) +
           le16(8) + "data" + le32(220500 - 36);
}

std::string module_titled(const std::string& title) {
    std::string bytes = title;
    bytes.resize(20, '\0');
    return bytes + std::string(1060, 'm') + "M.K." + std::string(36, 'm');  // a module's signature at 1080
}

// An "archive": a first line that carries the signature, then the FILE_ID.DIZ the
// test archiver extracts from it.
std::string archive(const std::string& signature, const std::string& diz) { return signature + "xxxxxxxx\n" + diz; }

void make_executable(const std::string& path, const std::string& script) {
    write_file(path, script);
    chmod(path.c_str(), 0755);
}

// A test archiver: records its command line and folder, and leaves as
// FILE_ID.DIZ what follows the archive's first line.
std::string test_archiver(const std::string& log) {
    return "#!/bin/sh\n"
           "echo \"$(basename \"$0\") $* in $(pwd)\" >> '" + log + "'\n"
           "for word in \"$@\"; do case \"$word\" in */*) archive=\"$word\";; esac; done\n"
           "tail -n +2 \"$archive\" > ../diz.part\n"
           "if [ -s ../diz.part ]; then mv ../diz.part FILE_ID.DIZ; else rm -f ../diz.part; fi\n";
}

// A stand-in for TAGWRITE that leaves the same keys after every run.
std::string tagwrite_leaving(const std::vector<unsigned>& keys) {
    std::string bytes = le16(0x1E) + le16(0x1E + 2 * static_cast<unsigned>(keys.size()));
    for (unsigned key : keys) bytes += le16(key);
    std::string octal;
    for (char c : bytes) {
        char text[8];
        std::snprintf(text, sizeof text, "\\%03o", static_cast<unsigned char>(c));
        octal += text;
    }
    return "#!/bin/sh\nprintf '" + octal + "' | dd of=\"$TAGWRIGHT_BDA\" bs=1 seek=26 conv=notrunc 2>/dev/null\n";
}

constexpr unsigned alt_b = 0x3000, down = 0x5000, enter = 0x1C0D, y = 0x1559, alt_f3 = 0x6A00;

class Walk : public ::testing::Test {
protected:
    TempDir root;
    std::string bin = root / "bin", arc = root / "arc", area = root / "area", ra = root / "ra";
    std::string tagwrite = bin + "/TAGWRITE.EXE";
    std::string log = root / "archivers.log";

    void SetUp() override {
        for (const std::string& folder : {bin, arc, area, ra}) std::filesystem::create_directory(folder);
        std::filesystem::copy_file(test_support::bin_dir() + "/TAGWRITE.EXE", tagwrite);
        chmod(tagwrite.c_str(), 0755);
        for (const char* name : {"PKUNZIP.EXE", "ARJ.EXE", "LHA.EXE"}) make_executable(arc + "/" + name, test_archiver(log));
    }

    RunResult twsetup(std::vector<std::string> settings) {
        settings.push_back(tagwrite);
        return test_support::run(test_support::bin_dir() + "/twsetup", settings);
    }

    void configure() {
        RunResult set = twsetup({"--archivers", arc});
        ASSERT_EQ(set.exit_code, 0) << set.output;
    }

    RunResult filemgr(std::vector<std::string> options = {}) {
        options.insert(options.begin(), {"--verbose", "--ra", ra, "--tagwrite", tagwrite});
        options.push_back(area);
        return test_support::run(test_support::bin_dir() + "/filemgr", options, {"RA=", "TAGWRIGHT_BDA="});
    }

    std::string listing() { return read_file(area + "/FILES.BBS"); }
};

}  // namespace

TEST_F(Walk, DescribesAWholeAreaFromEverySource) {
    configure();
    write_file(area + "/game.zip", archive("PK\x03\x04", "Great game\r\nfor DOS\r\n"));
    write_file(area + "/TOOLS.ARJ", archive("\x60\xEA", "Handy tools\nsecond\n"));
    write_file(area + "/EMPTY.ZIP", archive("PK\x03\x04", ""));
    write_file(area + "/DEMO.LHA", archive("AA-lh5-", ""));
    write_file(area + "/DEMO.ADS", "Demo program\nfor DOS\n");
    write_file(area + "/PIC.GIF", gif_640x480x256());
    write_file(area + "/NEW.GIF", gif_640x480x256());
    write_file(area + "/BEEP.WAV", wav_10s_22050());
    write_file(area + "/SONG.MOD", module_titled("Space debris"));
    write_file(area + "/README.TXT", "read me\r\n");
    write_file(area + "/NOTES.TXT", "notes\r\n");
    write_file(area + "/Long name.txt", "left out\r\n");
    write_file(area + "/mixed.txt", "left out\r\n");
    write_file(area + "/MIXED.TXT", "left out\r\n");
    write_file(area + "/FILES.BBS",
               "Test area\r\n"
               "=====\r\n"
               "GAME.ZIP     old game text\r\n"
               "GONE.ZIP     a file no longer here\r\n"
               "PIC.GIF      Nice picture\r\n"
               "             by me\r\n"
               "README.TXT   Read me first\r\n");

    RunResult walk = filemgr();
    ASSERT_EQ(walk.exit_code, 0) << walk.output;
    EXPECT_EQ(listing(),
              "Test area\r\n"
              "=====\r\n"
              "BEEP.WAV     [10.0sec@22050Hz]\r\n"
              "DEMO.ADS     Description of DEMO.LHA\r\n"
              "DEMO.LHA     Demo program\r\n"
              "             for DOS\r\n"
              "GAME.ZIP     Great game\r\n"
              "             for DOS\r\n"
              "GONE.ZIP     a file no longer here\r\n"
              "NEW.GIF      [640x480x256]\r\n"
              "PIC.GIF      [640x480x256] Nice picture\r\n"
              "             by me\r\n"
              "README.TXT   Read me first\r\n"
              "SONG.MOD     IBM/Amiga Music Module: Space debris\r\n"
              "TOOLS.ARJ    Handy tools\r\n"
              "             second\r\n");

    // Placeholder files get the 8-key import, described ones the 9-key one.
    EXPECT_NE(walk.output.find("BEEP.WAV: Alt-B, Down, Down, Down, Enter, Y, Down, Alt-F3\n"), std::string::npos) << walk.output;
    EXPECT_NE(walk.output.find("PIC.GIF: Alt-B, Down, Down, Down, Enter, Y, Enter, Down, Alt-F3\n"), std::string::npos);
    EXPECT_NE(walk.output.find("GAME.ZIP: Alt-B, Down, Down, Down, Enter, Y, Enter, Down, Alt-F3\n"), std::string::npos);
    EXPECT_NE(walk.output.find("NOTES.TXT: Down, Alt-F3\n"), std::string::npos);
    EXPECT_NE(walk.output.find("BEEP.WAV: Alt-B, Enter, Alt-F3\n"), std::string::npos);
    // Names as DOS shows them, in name order.
    EXPECT_LT(walk.output.find("1/11 BEEP.WAV"), walk.output.find("5/11 GAME.ZIP"));
    EXPECT_NE(walk.output.find("11/11 TOOLS.ARJ: archive"), std::string::npos);
    for (const char* line : {"  archive    2\n", "  companion  2\n", "  picture    2\n", "  sound      1\n", "  module     1\n",
                             "  listing    1\n", "  unchanged  2\n", "  left out   3\n", "    Long name.txt does not fit 8.3\n",
                             "    MIXED.TXT differs from another name only in letter case\n",
                             "    mixed.txt differs from another name only in letter case\n"})
        EXPECT_NE(walk.output.find(line), std::string::npos) << line << walk.output;
    // The archivers ran in RA's folder and were asked for the description files.
    std::string calls = read_file(log);
    EXPECT_NE(calls.find("ARJ.EXE e " + area + "/TOOLS.ARJ file_id.diz desc.sdi in " + ra), std::string::npos) << calls;
    // Nothing of the protocol is left in RA's folder.
    EXPECT_TRUE(std::filesystem::is_empty(ra));

    // A second walk over the same area changes nothing.
    std::string after_first = listing();
    RunResult again = filemgr();
    ASSERT_EQ(again.exit_code, 0) << again.output;
    EXPECT_EQ(listing(), after_first);
    EXPECT_NE(again.output.find("FILES.BBS: nothing to change"), std::string::npos) << again.output;
}

TEST_F(Walk, WritesAFilesBbsWhereThereWasNone) {
    configure();
    write_file(area + "/PIC.GIF", gif_640x480x256());
    write_file(area + "/PLAIN.TXT", "text\r\n");
    RunResult walk = filemgr();
    ASSERT_EQ(walk.exit_code, 0) << walk.output;
    EXPECT_EQ(listing(), "PIC.GIF      [640x480x256]\r\n");
}

TEST_F(Walk, ALongDescriptionLineContinuesAndReadsBackUnchanged) {
    configure();
    std::string long_line = "Start" + std::string(240, '-') + "End";
    write_file(area + "/BIG.ZIP", archive("PK\x03\x04", long_line + "\r\n"));
    RunResult walk = filemgr();
    ASSERT_EQ(walk.exit_code, 0) << walk.output;
    EXPECT_EQ(listing(), "BIG.ZIP      " + long_line.substr(0, 242) + "\r\n" + std::string(13, ' ') + long_line.substr(242) + "\r\n");
    std::string first = listing();
    ASSERT_EQ(filemgr().exit_code, 0);
    EXPECT_EQ(listing(), first);
}

TEST_F(Walk, ADryRunPrintsDescriptionsHarmlesslyAndWritesNothing) {
    configure();
    write_file(area + "/NEW.GIF", gif_640x480x256());
    write_file(area + "/RED.TXT", "x");
    std::string bbs = "RED.TXT      \x1b[31mred\x1b[0m \x82t\x82\r\n";
    write_file(area + "/FILES.BBS", bbs);
    RunResult walk = filemgr({"--dry-run"});
    ASSERT_EQ(walk.exit_code, 0) << walk.output;
    EXPECT_EQ(listing(), bbs);
    EXPECT_NE(walk.output.find("NEW.GIF      [640x480x256]\n"), std::string::npos) << walk.output;
    EXPECT_NE(walk.output.find("RED.TXT      \u2190[31mred\u2190[0m \u00e9t\u00e9\n"), std::string::npos) << walk.output;
    EXPECT_EQ(walk.output.find('\x1b'), std::string::npos);
}

TEST_F(Walk, AnUnconfiguredTagwriteStopsTheWalkWithAdvice) {
    write_file(area + "/GAME.ZIP", archive("PK\x03\x04", "Great game\r\n"));
    std::string bbs = "GAME.ZIP     old\r\n";
    write_file(area + "/FILES.BBS", bbs);
    RunResult walk = filemgr();
    EXPECT_EQ(walk.exit_code, 1);
    EXPECT_NE(walk.output.find("GAME.ZIP: TAGWRITE left no keys at all"), std::string::npos) << walk.output;
    EXPECT_NE(walk.output.find("Run TWCONFIG"), std::string::npos) << walk.output;
    EXPECT_EQ(listing(), bbs);
}

TEST_F(Walk, ABrokenKeyScriptIsAProtocolErrorNamingFileAndKeys) {
    make_executable(tagwrite, tagwrite_leaving({alt_b, down, alt_f3}));
    write_file(area + "/GAME.ZIP", "x");
    std::string bbs = "GAME.ZIP     old\r\n";
    write_file(area + "/FILES.BBS", bbs);
    RunResult walk = filemgr();
    EXPECT_EQ(walk.exit_code, 1);
    EXPECT_NE(walk.output.find("GAME.ZIP: protocol error: unexpected Alt-B as the first key; TAGWRITE left Alt-B, Down, Alt-F3"),
              std::string::npos)
        << walk.output;
    EXPECT_EQ(listing(), bbs);
}

TEST_F(Walk, KeysWithoutAHotkeyAtTheEndAreAProtocolError) {
    make_executable(tagwrite, tagwrite_leaving({alt_b, enter}));
    write_file(area + "/GAME.ZIP", "x");
    RunResult walk = filemgr();
    EXPECT_EQ(walk.exit_code, 1);
    EXPECT_NE(walk.output.find("no hotkey Alt-F3 at the end"), std::string::npos) << walk.output;
    EXPECT_FALSE(test_support::exists(area + "/FILES.BBS"));
}

TEST_F(Walk, TheImportOfADescribedFileNeedsTheExtraEnter) {
    make_executable(tagwrite, tagwrite_leaving({alt_b, down, down, down, enter, y, down, alt_f3}));
    write_file(area + "/GAME.ZIP", "x");
    std::string bbs = "GAME.ZIP     old\r\n";
    write_file(area + "/FILES.BBS", bbs);
    RunResult walk = filemgr();
    EXPECT_EQ(walk.exit_code, 1);
    EXPECT_NE(walk.output.find("GAME.ZIP: protocol error: the file had a description, so the import needs Enter after Y"),
              std::string::npos)
        << walk.output;
    EXPECT_EQ(listing(), bbs);
}

TEST_F(Walk, TheImportOfAPlaceholderTakesNoExtraEnter) {
    make_executable(tagwrite, tagwrite_leaving({alt_b, down, down, down, enter, y, enter, down, alt_f3}));
    write_file(area + "/GAME.ZIP", "x");
    RunResult walk = filemgr();
    EXPECT_EQ(walk.exit_code, 1);
    EXPECT_NE(walk.output.find("the file had no description (the placeholder was exported), so the import takes no Enter after Y"),
              std::string::npos)
        << walk.output;
}

TEST_F(Walk, AFileThatNeverGetsPastPassOneStopsTheWalk) {
    make_executable(tagwrite, tagwrite_leaving({alt_b, enter, alt_f3}));
    write_file(area + "/GAME.ZIP", "x");
    std::string bbs = "GAME.ZIP     old\r\n";
    write_file(area + "/FILES.BBS", bbs);
    RunResult walk = filemgr();
    EXPECT_EQ(walk.exit_code, 1);
    EXPECT_NE(walk.output.find("GAME.ZIP: TAGWRITE was started 3 times for this file"), std::string::npos) << walk.output;
    EXPECT_NE(walk.output.find("Is that folder writable?"), std::string::npos);
    EXPECT_EQ(listing(), bbs);
}

TEST_F(Walk, AReadOnlyRaFolderStopsTheWalk) {
    configure();
    write_file(area + "/GAME.ZIP", archive("PK\x03\x04", "Great game\r\n"));
    std::string bbs = "GAME.ZIP     old\r\n";
    write_file(area + "/FILES.BBS", bbs);
    std::vector<std::string> command{test_support::bin_dir() + "/filemgr", "--ra", ra, "--tagwrite", tagwrite, area};
    chmod(root.path().c_str(), 0755);
    chmod(area.c_str(), 0777);
    chmod(ra.c_str(), 0555);
    if (geteuid() == 0) {
        // Root writes anywhere; the walk runs as nobody instead.
        if (test_support::run("/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "/bin/true"}).exit_code != 0)
            GTEST_SKIP() << "cannot run as another user here";
        command.insert(command.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups"});
        RunResult walk = test_support::run("/usr/bin/setpriv", command, {"RA=", "TAGWRIGHT_BDA="});
        EXPECT_EQ(walk.exit_code, 1) << walk.output;
        EXPECT_NE(walk.output.find("RA's folder must be writable"), std::string::npos) << walk.output;
    } else {
        std::string program = command.front();
        command.erase(command.begin());
        RunResult walk = test_support::run(program, command, {"RA=", "TAGWRIGHT_BDA="});
        EXPECT_EQ(walk.exit_code, 1) << walk.output;
        EXPECT_NE(walk.output.find("RA's folder must be writable"), std::string::npos) << walk.output;
    }
    EXPECT_EQ(listing(), bbs);
    chmod(ra.c_str(), 0755);
}

TEST_F(Walk, CtrlCWritesWhatWasObtainedSoFar) {
    configure();
    std::string flag = root / "slow.started";
    make_executable(arc + "/PKUNZIP.EXE",
                    test_archiver(log) + "case \"$archive\" in *SLOW*) touch '" + flag + "'; sleep 2;; esac\n");
    write_file(area + "/FAST.ZIP", archive("PK\x03\x04", "Fast one\r\n"));
    write_file(area + "/SLOW.ZIP", archive("PK\x03\x04", "Slow one\r\n"));
    std::string output = root / "output";
    pid_t child = fork();
    if (child == 0) {
        unsetenv("RA");
        unsetenv("TAGWRIGHT_BDA");
        if (!freopen("/dev/null", "rb", stdin) || !freopen(output.c_str(), "wb", stdout)) _exit(126);
        dup2(fileno(stdout), STDERR_FILENO);
        std::string program = test_support::bin_dir() + "/filemgr";
        execl(program.c_str(), program.c_str(), "--ra", ra.c_str(), "--tagwrite", tagwrite.c_str(), area.c_str(), nullptr);
        _exit(127);
    }
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!test_support::exists(flag) && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(test_support::exists(flag));
    kill(child, SIGINT);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130) << read_file(output);
    EXPECT_EQ(listing(), "FAST.ZIP     Fast one\r\n");
    EXPECT_NE(read_file(output).find("stopped: interrupted"), std::string::npos) << read_file(output);
}

TEST_F(Walk, ShowPrintsTheListingAsText) {
    write_file(area + "/FILES.BBS", "A.ZIP        caf\x82\r\nB.ZIP        \x1b[2J\r\n");
    RunResult shown = test_support::run(test_support::bin_dir() + "/filemgr", {"--show", area});
    EXPECT_EQ(shown.exit_code, 0);
    EXPECT_EQ(shown.output, "A.ZIP        caf\u00e9\nB.ZIP        \u2190[2J\n");
}

TEST(Twsetup, AppendsOnceThenRewritesInPlace) {
    TempDir dir;
    std::string exe = dir / "TAGWRITE.EXE";
    write_file(exe, std::string(1000, 'p'));
    std::string twsetup = test_support::bin_dir() + "/twsetup";
    RunResult first = test_support::run(twsetup, {"--archivers", "C:/ARC", "--disable", "zip,gif", "--show", exe});
    ASSERT_EQ(first.exit_code, 0) << first.output;
    EXPECT_EQ(read_file(exe).size(), 1000u + 167u);
    EXPECT_NE(first.output.find("archivers_path     C:\\ARC\\\n"), std::string::npos) << first.output;
    EXPECT_NE(first.output.find("extensions on      ARC ARJ BMP DWC HYP"), std::string::npos) << first.output;
    RunResult second = test_support::run(twsetup, {"--files-bbs", "no", "--show", exe});
    ASSERT_EQ(second.exit_code, 0) << second.output;
    EXPECT_EQ(read_file(exe).size(), 1000u + 167u);
    EXPECT_NE(second.output.find("archivers_path     C:\\ARC\\\n"), std::string::npos) << second.output;
    EXPECT_NE(second.output.find("use_files_bbs      no\n"), std::string::npos);
    std::string bytes = read_file(exe);
    EXPECT_EQ(bytes.substr(1000, 11), "\x0aTaGwRiGhT.");
    EXPECT_EQ(bytes.back(), '\x1a');
}

TEST(Twsetup, RefusesWhatTheBlockCannotHold) {
    TempDir dir;
    std::string exe = dir / "TAGWRITE.EXE";
    write_file(exe, "p");
    std::string twsetup = test_support::bin_dir() + "/twsetup";
    RunResult too_long = test_support::run(twsetup, {"--archivers", "/" + std::string(45, 'a'), exe});
    EXPECT_EQ(too_long.exit_code, 2);
    EXPECT_NE(too_long.output.find("longer than 40 characters"), std::string::npos) << too_long.output;
    EXPECT_EQ(read_file(exe), "p");
    write_file(dir / "OTHER.EXE", "p");
    EXPECT_EQ(test_support::run(twsetup, {dir / "OTHER.EXE"}).exit_code, 2);
}

TEST_F(Walk, DescribesTheSampleAreaThroughTheRealAdapters) {
    for (const char* tool : {"zip", "arj", "arc", "jlha", "convert", "sox", "unzip", "nomarch", "lhasa"})
        if (test_support::run("/bin/sh", {"-c", std::string("command -v ") + tool}).exit_code != 0)
            GTEST_SKIP() << tool << " is missing; tools/setup.sh installs it";
    std::filesystem::remove(area);
    RunResult made = test_support::run(test_support::bin_dir() + "/make_sample_area", {area});
    ASSERT_EQ(made.exit_code, 0) << made.output;
    // The adapters' folder is reached as a drive, as the README shows.
    ASSERT_EQ(twsetup({"--archivers", "T:\\"}).exit_code, 0);
    std::vector<std::string> environment{"RA=", "TAGWRIGHT_BDA=", "TAGWRIGHT_DRIVE_T=" + test_support::bin_dir()};
    std::vector<std::string> command{"--ra", ra, "--tagwrite", tagwrite, area};
    RunResult walk = test_support::run(test_support::bin_dir() + "/filemgr", command, environment);
    ASSERT_EQ(walk.exit_code, 0) << walk.output;
    for (const char* line : {"BANNER.TGA: picture", "BBSLIST.TXT: listing", "BEEP.VOC: sound", "CHIME.WAV: sound",
                             "GAME.ZIP: archive", "LOGO.GIF: picture", "NEWUSER.DOC: listing", "NODESC.ZIP: unchanged",
                             "OLDIES.ARC: archive", "PHOTO.BMP: picture", "README.1ST: listing", "SCREEN.PCX: picture",
                             "TOOLS.ADS: companion", "TOOLS.LHA: companion", "TUNE.MOD: module", "16/16 UTILS.ARJ: archive"})
        EXPECT_NE(walk.output.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << walk.output;
    std::string bbs = listing();
    for (const char* entry : {"GAME.ZIP     STAR TRADER v2.1 - Space trading game\r\n"
                              "             Trade, fight and explore 50 star systems.\r\n",
                              "OLDIES.ARC   OLDIES 1.0 - Classic text adventures\r\n"
                              "             Three games from the early days.\r\n",
                              "UTILS.ARJ    SYSOP UTILS 1.3 - Tools for RA sysops\r\n"
                              "             Nodelist compiler, user editor and more.\r\n",
                              "TOOLS.LHA    LH TOOLS 2.0 - Packing helpers for DOS\r\n",
                              "PHOTO.BMP    [320x200x256] Sunset over the harbour\r\n", "LOGO.GIF     [640x480x256]\r\n",
                              "TUNE.MOD     IBM/Amiga Music Module: Tagwright Tune\r\n",
                              "README.1ST   Read this first: how this sample area came about\r\n"
                              "             It shows every source of description Tagwright knows.\r\n"})
        EXPECT_NE(bbs.find(entry), std::string::npos) << entry << "\n" << bbs;
    EXPECT_EQ(bbs.find("NODESC.ZIP"), std::string::npos);

    RunResult again = test_support::run(test_support::bin_dir() + "/filemgr", command, environment);
    ASSERT_EQ(again.exit_code, 0) << again.output;
    EXPECT_EQ(listing(), bbs);
}
