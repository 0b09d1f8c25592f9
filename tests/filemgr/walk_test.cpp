// Whole walks of a file area: filemgr with the real TAGWRITE (configured by
// twsetup), test archivers that are small shell scripts named like the DOS ones,
// and stand-ins for TAGWRITE that leave broken key scripts.

#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <chrono>
#include <functional>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/file_replace.h"
#include "tests/support/test_support.h"
#include "tests/tagwrite/host_kind_fixtures.h"

using test_support::RunResult;
using test_support::TempDir;
using test_support::read_file;
using test_support::write_file;

namespace {

// Builds file areas in throwaway folders, runs the built filemgr, twsetup and make_sample_area
// programs on them as child processes, and checks exit codes, printed lines and the bytes of
// FILES.BBS. The first helpers make short file contents that carry a signature and the fields a
// description is taken from, and shell scripts that play archivers or TAGWRITE. The Walk fixture
// gives its tests a root with their own TAGWRITE.EXE, archivers, area and RA folder; SetUp leaves
// that TAGWRITE unconfigured, so a test that needs it to work configures it first. Tests that
// catch a walk halfway have an archiver touch a flag file, wait for it, and then send a signal or
// start another walk. Many tests walk twice, because a listing filemgr wrote has to read back
// without a change.
std::string le16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)}; }
// Low half first, then the high half: 220500 is 0x00035D54 and becomes the bytes 54 5D 03 00.
std::string le32(unsigned v) { return le16(v & 0xFFFF) + le16(v >> 16); }

// The explicit length 3 keeps the two NULs, at which a plain literal would end. In 0xF7 the top
// bit announces a colour table and the low three bits, 7, give its size as 2^(7+1) = 256 colours.
// The table itself is not there, only 16 zero bytes, so the tag [640x480x256] has to come from the
// header fields.
std::string gif_640x480x256() { return "GIF89a" + le16(640) + le16(480) + std::string("\xF7\x00\x00", 3) + std::string(16, '\0'); }

std::string wav_10s_22050() {
    // One channel of 8 bits at 22050 Hz is 22050 bytes a second. The data chunk claims 220500 - 36
    // = 220464 bytes, 9.998 seconds, which the tag shows as 10.0sec. No samples follow, so the
    // length can only come from the headers.
    return "RIFF" + le32(220500) + "WAVE" + "fmt " + le32(16) + le16(1) + le16(1) + le32(22050) + le32(22050) + le16(1) +
           le16(8) + "data" + le32(220500 - 36);
}

std::string module_titled(const std::string& title) {
    std::string bytes = title;
    // The title field has to be exactly 20 bytes, padded with NULs or cut, because 20 + 1060 is
    // what puts the signature at 1080. "Space debris" has 12 characters and gets eight NULs.
    bytes.resize(20, '\0');
    return bytes + std::string(1060, 'm') + "M.K." + std::string(36, 'm');  // a module's signature at 1080
}

// An "archive": a first line that carries the signature, then the FILE_ID.DIZ the
// test archiver extracts from it.
std::string archive(const std::string& signature, const std::string& diz) { return signature + "xxxxxxxx\n" + diz; }

// Also called for a path that already holds a program: slow_pkunzip replaces an archiver this way,
// and several tests replace TAGWRITE itself.
void make_executable(const std::string& path, const std::string& script) {
    write_file(path, script);
    chmod(path.c_str(), 0755);
}

// A test archiver: records its command line and folder, and leaves as
// FILE_ID.DIZ what follows the archive's first line.
std::string test_archiver(const std::string& log) {
    // The loop takes the last word with a slash in it as the archive, so switches and the names of
    // wanted files are passed over. The text is extracted to diz.part first and renamed only when
    // it is not empty: an archive without a description leaves no FILE_ID.DIZ at all, not an empty
    // one. The shell variable archive stays set afterwards, which the lines slow_pkunzip appends
    // rely on.
    return "#!/bin/sh\n"
           "echo \"$(basename \"$0\") $* in $(pwd)\" >> '" + log + "'\n"
           "for word in \"$@\"; do case \"$word\" in */*) archive=\"$word\";; esac; done\n"
           "tail -n +2 \"$archive\" > diz.part\n"
           "if [ -s diz.part ]; then mv diz.part FILE_ID.DIZ; else rm -f diz.part; fi\n";
}

// A stand-in for TAGWRITE that leaves the same keys after every run.
std::string tagwrite_leaving(const std::vector<unsigned>& keys) {
    // The first two words are the head and the tail of the BIOS keyboard buffer, as offsets in the
    // BIOS data area, where the buffer starts at 0x1E. The tail points behind the last key: three
    // keys of two bytes give 0x1E + 6 = 0x24.
    std::string bytes = le16(0x1E) + le16(0x1E + 2 * static_cast<unsigned>(keys.size()));
    for (unsigned key : keys) bytes += le16(key);
    std::string octal;
    // The bytes go into the script as octal escapes because a shell string cannot hold a NUL. The
    // key 0x3000 becomes \000\060. The cast to unsigned char keeps a byte above 0x7F from being
    // sign-extended to more than three digits.
    for (char c : bytes) {
        char text[8];
        std::snprintf(text, sizeof text, "\\%03o", static_cast<unsigned char>(c));
        octal += text;
    }
    // Byte 26 is 0x1A, where the buffer's head is kept; the tail at 0x1C and the keys from 0x1E
    // follow without a gap. conv=notrunc leaves the rest of the data area in place. The buffer has
    // room for 15 keys, and the longest script used here has nine.
    return "#!/bin/sh\nprintf '" + octal + "' | dd of=\"$TAGWRIGHT_BDA\" bs=1 seek=26 conv=notrunc 2>/dev/null\n";
}

// Keys as the BIOS stores them: the scan code in the high byte, the ASCII character in the low
// one. Enter ends in 0x0D and Y in 0x59, while the Alt combinations, Down and Alt-F3 have no
// character and end in 00.
constexpr unsigned alt_b = 0x3000, down = 0x5000, enter = 0x1C0D, y = 0x1559, alt_f3 = 0x6A00;

// A kernel older than pidfds (before Linux 5.3), as a seccomp filter in the
// child makes it: pidfd_open and pidfd_send_signal fail with ENOSYS.
bool forbid_pidfds() {
    // The jump counts are relative to the next instruction: from the first comparison 2 leads to
    // the last line, from the second 1 does, and both return ENOSYS. A call that matches neither
    // falls through to the line that allows it. An instruction put in between would need these
    // counts changed.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_pidfd_open, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_pidfd_send_signal, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
    };
    sock_fprog program_of_filter{static_cast<unsigned short>(std::size(filter)), filter};
    // The order matters: without privileges a process may install a filter only once it has given
    // up gaining new ones. The filter stays in force across execv, so filemgr and whatever it
    // starts run under it too. False means that the kernel refused one of the two steps.
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program_of_filter) == 0;
}

// Starts filemgr with these arguments without waiting, without RA and a BIOS
// data area of the caller's, its output to the file output. Without pidfds, a
// child that cannot have the filter ends with exit code 125.
pid_t spawn_filemgr(const std::string& output, std::vector<std::string> arguments, bool without_pidfds = false) {
    // The path is made before the fork. The arguments are taken by value because execv wants
    // writable char pointers, and argv points into these strings until the program is replaced.
    std::string program = test_support::bin_dir() + "/filemgr";
    std::fflush(stdout);  // or the child's freopen would print it once more
    pid_t child = fork();
    if (child == 0) {
        unsetenv("RA");
        unsetenv("TAGWRIGHT_BDA");
        // The child leaves with _exit, so that it neither flushes the buffers it copied nor runs
        // the test program's exit handlers. Its own codes tell the failures apart: 126 for the
        // redirection, 125 for the filter, 127 when the program could not be started.
        if (!freopen("/dev/null", "rb", stdin) || !freopen(output.c_str(), "wb", stdout)) _exit(126);
        // Both streams share one open file and one position, so error messages and ordinary lines
        // stand in the output in the order they were written and neither overwrites the other.
        dup2(fileno(stdout), STDERR_FILENO);
        if (without_pidfds && !forbid_pidfds()) _exit(125);
        std::vector<char*> argv{program.data()};
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return child;
}

// Gives a test the folders bin, arc, area and ra below one temporary root. configure() points
// TAGWRITE at arc, filemgr() walks area and waits for the end, start_filemgr() does so without
// waiting and leaves it to the caller to collect the child with exit_code_of.
class Walk : public ::testing::Test {
protected:
    TempDir root;
    // The members are initialised in the order they are declared: root has to come before these
    // paths and bin before tagwrite. The log lies directly in root, so it appears neither in the
    // walked area nor in the RA folder that one test expects to be empty.
    std::string bin = root / "bin", arc = root / "arc", area = root / "area", ra = root / "ra";
    std::string tagwrite = bin + "/TAGWRITE.EXE";
    std::string log = root / "archivers.log";

    void SetUp() override {
        for (const std::string& folder : {bin, arc, area, ra}) std::filesystem::create_directory(folder);
        // twsetup writes its settings into the program file itself, so the fixture works on a copy
        // and the built TAGWRITE.EXE stays unconfigured for the other tests.
        std::filesystem::copy_file(test_support::bin_dir() + "/TAGWRITE.EXE", tagwrite);
        chmod(tagwrite.c_str(), 0755);
        for (const char* name : {"PKUNZIP.EXE", "ARJ.EXE", "LHA.EXE"}) make_executable(arc + "/" + name, test_archiver(log));
    }

    // The program to be set up goes last, behind the settings. The result is handed back
    // unchecked, because the caller knows which exit code it expects.
    RunResult twsetup(std::vector<std::string> settings) {
        settings.push_back(tagwrite);
        return test_support::run(test_support::bin_dir() + "/twsetup", settings);
    }

    // The ASSERT leaves only this function. After a failed setup the test that called it goes on,
    // and its later failures follow from the one reported here.
    void configure() {
        RunResult set = twsetup({"--archivers", arc});
        ASSERT_EQ(set.exit_code, 0) << set.output;
    }

    RunResult filemgr(std::vector<std::string> options = {}) {
        // The fixed options go in front of the caller's and the area goes last. --verbose is what
        // makes the keys and TAGWRITE's own screen part of the output, so tests on quiet walks
        // build their command themselves. The two environment entries keep a value set on the
        // tester's machine from steering the walk.
        options.insert(options.begin(), {"--verbose", "--ra", ra, "--tagwrite", tagwrite});
        options.push_back(area);
        return test_support::run(test_support::bin_dir() + "/filemgr", options, {"RA=", "TAGWRIGHT_BDA="});
    }

    std::string listing() { return read_file(area + "/FILES.BBS"); }

    // Starts filemgr without waiting; its output goes to the file output.
    pid_t start_filemgr(const std::string& output, std::vector<std::string> options = {}) {
        // Without --verbose, unlike filemgr(). The child inherits this process's environment apart
        // from RA and TAGWRIGHT_BDA, which is how the TMPDIR that one test sets reaches it.
        options.insert(options.begin(), {"--ra", ra, "--tagwrite", tagwrite});
        options.push_back(area);
        return spawn_filemgr(output, options);
    }

    // Polls every 10 milliseconds up to a deadline on the steady clock, which a change of the
    // system time does not move. The last look after the loop decides, so a file that appears just
    // as the time runs out still counts. The flag files waited for are empty, so their existence
    // is the whole message.
    static bool wait_for(const std::string& path, int seconds = 30) {
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!test_support::exists(path) && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return test_support::exists(path);
    }

    // Blocks until the child ends and follows the shell's habit for one that a signal killed:
    // SIGKILL is 9 and gives 137. For SIGINT this makes 130, the code filemgr also uses when it
    // stops in good order, so after a SIGINT the listing and the message have to show which of the
    // two it was.
    static int exit_code_of(pid_t child) {
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // The archiver for ZIP files touches flag, then runs the shell command then.
    void slow_pkunzip(const std::string& flag, const std::string& then) {
        // The added lines run after the ordinary extraction, so FILE_ID.DIZ is already in place
        // when the flag appears. Only an archive with SLOW in its path is affected; the others
        // pass at full speed. The command is pasted in as shell code, in front of the ;; that ends
        // the case.
        make_executable(arc + "/PKUNZIP.EXE",
                        test_archiver(log) + "case \"$archive\" in *SLOW*) touch '" + flag + "'; " + then + ";; esac\n");
    }
};

}  // namespace

// Of the 14 files written, 11 are walked: the summary's 2 archives, 2 companions, 2 pictures, 1
// sound, 1 module, 1 listing and 2 unchanged. The other three are left out under --dos-names, one
// for its length and two because they differ only in case.
TEST_F(Walk, DescribesAWholeAreaFromEverySource) {
    configure();
    write_file(area + "/game.zip", archive("PK\x03\x04", "Great game\r\nfor DOS\r\n"));
    write_file(area + "/TOOLS.ARJ", archive("\x60\xEA", "Handy tools\nsecond\n"));
    // The signature is right but there is no text after it, so the archiver leaves no FILE_ID.DIZ.
    // With no entry to fall back on, the file counts as unchanged and gets no line in the listing.
    write_file(area + "/EMPTY.ZIP", archive("PK\x03\x04", ""));
    // This archive has no description of its own either, so its text comes from DEMO.ADS beside
    // it. The companion file gets a line that points back to the archive, and both are counted as
    // companions.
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

    RunResult walk = filemgr({"--dos-names"});
    ASSERT_EQ(walk.exit_code, 0) << walk.output;
    // Under a header new entries go after the last line, in name order.
    EXPECT_EQ(listing(),
              "Test area\r\n"
              "=====\r\n"
              "GAME.ZIP     Great game\r\n"
              "             for DOS\r\n"
              "GONE.ZIP     a file no longer here\r\n"
              "PIC.GIF      [640x480x256] Nice picture\r\n"
              "             by me\r\n"
              "README.TXT   Read me first\r\n"
              "BEEP.WAV     [10.0sec@22050Hz]\r\n"
              "DEMO.ADS     Description of DEMO.LHA\r\n"
              "DEMO.LHA     Demo program\r\n"
              "             for DOS\r\n"
              "NEW.GIF      [640x480x256]\r\n"
              "SONG.MOD     IBM/Amiga Music Module: Space debris\r\n"
              "TOOLS.ARJ    Handy tools\r\n"
              "             second\r\n");

    // Placeholder files get the 8-key import, described ones the 9-key one.
    EXPECT_NE(walk.output.find("BEEP.WAV: Alt-B, Down, Down, Down, Enter, Y, Down, Alt-F3\n"), std::string::npos) << walk.output;
    // The difference between the two imports is the Enter after Y, eight keys against nine.
    // PIC.GIF and GAME.ZIP had a description in the listing, so theirs is the longer one.
    EXPECT_NE(walk.output.find("PIC.GIF: Alt-B, Down, Down, Down, Enter, Y, Enter, Down, Alt-F3\n"), std::string::npos);
    EXPECT_NE(walk.output.find("GAME.ZIP: Alt-B, Down, Down, Down, Enter, Y, Enter, Down, Alt-F3\n"), std::string::npos);
    // NOTES.TXT has neither a source nor an entry: nothing is imported, and the keys only move on
    // to the next file and press the hotkey.
    EXPECT_NE(walk.output.find("NOTES.TXT: Down, Alt-F3\n"), std::string::npos);
    // The same file appears above with its import. TAGWRITE is run more than once for a file: this
    // first script exports the current description and calls TAGWRITE again with Alt-F3, and a
    // later run leaves the import.
    EXPECT_NE(walk.output.find("BEEP.WAV: Alt-B, Enter, Alt-F3\n"), std::string::npos);
    // Names as DOS shows them, in name order.
    EXPECT_LT(walk.output.find("1/11 BEEP.WAV"), walk.output.find("5/11 GAME.ZIP"));
    EXPECT_NE(walk.output.find("11/11 TOOLS.ARJ: archive"), std::string::npos);
    // In the pair that differs only in case neither name is preferred: both are left out and both
    // are named with the reason.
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
    // The second walk starts from entries that hold the tags and texts of the first. It would
    // differ if a tag were put in front of itself once more, or if a text were written in another
    // form than it is read in.
    RunResult again = filemgr({"--dos-names"});
    ASSERT_EQ(again.exit_code, 0) << again.output;
    EXPECT_EQ(listing(), after_first);
    EXPECT_NE(again.output.find("FILES.BBS: nothing to change"), std::string::npos) << again.output;
}

// Without an old listing the new file holds only the entries that were found: PLAIN.TXT has no
// source of a description and gets no line, not even a bare name.
TEST_F(Walk, WritesAFilesBbsWhereThereWasNone) {
    configure();
    write_file(area + "/PIC.GIF", gif_640x480x256());
    write_file(area + "/PLAIN.TXT", "text\r\n");
    RunResult walk = filemgr();
    ASSERT_EQ(walk.exit_code, 0) << walk.output;
    EXPECT_EQ(listing(), "PIC.GIF      [640x480x256]\r\n");
}

TEST_F(Walk, EveryKindIsReportedUnderTheSourceTagwriteUsed) {
    configure();
    // GAME.7Z is unpacked by 7ZA.EXE, which is not among the three archivers SetUp makes.
    make_executable(arc + "/7ZA.EXE", test_archiver(log));
    // The length 26 keeps the NULs: 8 bytes of signature, 8 of chunk length and IHDR, 4 for the
    // width 0x40 = 64, 4 for the height 0x30 = 48, then depth 8 and colour type 2. Three channels
    // of 8 bits are 24 bits, shown as 16.7m. The seven zeros fill the rest of the header and its
    // checksum.
    std::string png = std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\0\x40\0\0\0\x30\x08\x02", 26) + std::string(7, '\0');
    // The header says 128 kbit/s at 44100 Hz, so a frame is 144 * 128000 / 44100 = 417 bytes long,
    // the 4 of the header and 413 more. The file holds two, so a reader that follows the first
    // frame's length finds the next header exactly there.
    std::string mp3_frame = std::string("\xFF\xFB\x90\x00", 4) + std::string(413, 'a');
    // The name field of an XM module is 20 characters wide: "Stereo Samples" has 14, and six
    // blanks bring the 0x1A to its place at offset 37.
    std::string xm = "Extended Module: Stereo Samples" + std::string(6, ' ') + "\x1A" + std::string(300, '\0');
    // A SAUCE record is 128 bytes at the end of the file, so its fields are filled to their fixed
    // widths: title 7 + 28 = 35, an author of 20 blanks, group 5 + 15 = 20. The 3 is the size of
    // the art before it, and 80 and 25 are the columns and rows. The blank author is why the
    // expected text names only title and group.
    std::string sauce = "art\x1ASAUCE00Sunrise" + std::string(28, ' ') + std::string(20, ' ') + "Group" +
                        std::string(15, ' ') + "20261216" + le32(3) + "\x01\x01" + le16(80) + le16(25) + std::string(28, '\0');
    write_file(area + "/PIC.PNG", png);
    write_file(area + "/SONG.MP3", mp3_frame + mp3_frame);
    write_file(area + "/TUNE.XM", xm);
    write_file(area + "/GAME.7Z", archive("7z\xBC\xAF\x27\x1C", "Packed game\r\n"));
    write_file(area + "/ART.ANS", sauce);
    using host_kind_fixtures::Boxes;
    // A time scale of 1000 and a duration of 1000 make the one second of the tag. The boxes
    // describe a video, but the file holds no picture data.
    write_file(area + "/CLIP.MP4", Boxes::box("ftyp", "isom" + Boxes::u32(0)) +
                                       Boxes::box("moov", Boxes::mvhd(1000, 1000, false) + Boxes::video_trak(64, 48)));
    // 0x4489 is Matroska's Duration element. 2450 milliseconds are 2.45 seconds and come out as
    // 2.5sec, so the tag is rounded to one decimal.
    write_file(area + "/movie.webm", host_kind_fixtures::matroska(host_kind_fixtures::ebml_double(0x4489, 2450.0), 8, 8));
    write_file(area + "/README.TXT", "read me\r\n");
    write_file(area + "/FILES.BBS", "README.TXT   Read me first\r\n");

    RunResult walk = filemgr();
    ASSERT_EQ(walk.exit_code, 0) << walk.output;
    EXPECT_NE(listing().find("PIC.PNG      [64x48x16.7m]\r\n"), std::string::npos) << listing();
    EXPECT_NE(listing().find("GAME.7Z      Packed game\r\n"), std::string::npos) << listing();
    EXPECT_NE(listing().find("ART.ANS      Sunrise (Group) [80x25]\r\n"), std::string::npos) << listing();
    EXPECT_NE(listing().find("CLIP.MP4     [64x48 1.0sec]\r\n"), std::string::npos) << listing();
    // One blank follows the name although its ten characters would leave room for padding to
    // column 13: with an extension of four letters it is no 8.3 name, and such names are not
    // padded.
    EXPECT_NE(listing().find("movie.webm [8x8 2.5sec]\r\n"), std::string::npos) << listing();
    // Eight files in all: one each of archive, picture, sound, module, text art and listing, and
    // two videos. Kinds that found nothing are printed with a 0, so those lines have to be there
    // as well.
    for (const char* line : {"ART.ANS: text art\n", "GAME.7Z: archive\n", "PIC.PNG: picture\n", "SONG.MP3: sound\n",
                             "TUNE.XM: module\n", "CLIP.MP4: video\n", "movie.webm: video\n", "README.TXT: listing\n", "  archive    1\n",
                             "  companion  0\n", "  picture    1\n", "  sound      1\n", "  module     1\n",
                             "  text art   1\n", "  video      2\n", "  disc image 0\n", "  listing    1\n",
                             "  unchanged  0\n"})
        EXPECT_NE(walk.output.find(line), std::string::npos) << line << walk.output;
}

// An entry line holds at most 255 characters, and the padded name takes 13 of them, which leaves
// 242. The description has 5 + 240 + 3 = 248, so its last six, "---End", go to a continuation
// line. The second walk gets the same long line from the archive and has to recognise it in the
// two lines of the listing.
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

// FILES.BBS is in code page 437, where the byte 0x82 is é and 0x1B has the glyph of a left arrow.
// The dry run prints those characters as UTF-8, so no raw ESC reaches the terminal and a colour
// sequence in a description stays plain text. The new picture's line is printed but not written.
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

// configure() is left out on purpose. TAGWRITE ends without leaving a key, which is an error for
// the whole walk and not a file without a description: the exit code is 1 and the old listing
// stays.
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

TEST_F(Walk, KeyScriptsTheFileManagerCannotObeyStopTheWalkAndLeaveFilesBbs) {
    struct Case {
        std::vector<unsigned> keys;
        const char* listing;  // nullptr: none
        const char* message;
    } cases[] = {
        {{alt_b, down, alt_f3}, "GAME.ZIP     old\r\n",
         "GAME.ZIP: protocol error: unexpected Alt-B as the first key; TAGWRITE left Alt-B, Down, Alt-F3"},
        {{alt_b, enter}, nullptr, "no hotkey Alt-F3 at the end"},
        {{alt_b, down, down, down, enter, y, down, alt_f3}, "GAME.ZIP     old\r\n",
         "GAME.ZIP: protocol error: the file had a description, so the import needs Enter after Y"},
        {{alt_b, down, down, down, enter, y, enter, down, alt_f3}, nullptr,
         "the file had no description (the placeholder was exported), so the import takes no Enter after Y"},
    };
    write_file(area + "/GAME.ZIP", "x");
    for (const Case& c : cases) {
        make_executable(tagwrite, tagwrite_leaving(c.keys));
        // Takes away the listing of the previous case, or a case meant to run without an entry
        // would find one.
        std::filesystem::remove(area + "/FILES.BBS");
        if (c.listing) write_file(area + "/FILES.BBS", c.listing);
        RunResult walk = filemgr();
        EXPECT_EQ(walk.exit_code, 1) << c.message;
        EXPECT_NE(walk.output.find(c.message), std::string::npos) << walk.output;
        if (c.listing) EXPECT_EQ(listing(), c.listing);
        else EXPECT_FALSE(test_support::exists(area + "/FILES.BBS"));
    }
}

// Alt-B, Enter, Alt-F3 is the export of the first pass. A TAGWRITE that leaves it each time would
// be started for ever, so filemgr gives up after the third start and asks whether the folder is
// writable.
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
    // The whole command line with the program in front, since the two branches use it differently:
    // setpriv takes it whole behind its own switches, while a direct run splits off the first word
    // as the program.
    std::vector<std::string> command{test_support::bin_dir() + "/filemgr", "--ra", ra, "--tagwrite", tagwrite, area};
    // Another user has to be able to enter the temporary root, and the area is made writable for
    // everybody. That leaves the RA folder as the only one that cannot be written, so the message
    // has to be about it.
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
    // Gives the write permission back, without which an ordinary user could delete nothing inside
    // the folder when the test is tidied up.
    chmod(ra.c_str(), 0755);
}

// FAST.ZIP comes before SLOW.ZIP in name order, and the flag shows that the walk has reached the
// second. SLOW.ZIP's text has been unpacked by then, but its run has not ended, so only the first
// file may get an entry. The exit code is 130 and the lines obtained are still written.
TEST_F(Walk, CtrlCWritesWhatWasObtainedSoFar) {
    configure();
    std::string flag = root / "slow.started";
    slow_pkunzip(flag, "sleep 2");
    write_file(area + "/FAST.ZIP", archive("PK\x03\x04", "Fast one\r\n"));
    write_file(area + "/SLOW.ZIP", archive("PK\x03\x04", "Slow one\r\n"));
    std::string output = root / "output";
    pid_t child = start_filemgr(output);
    ASSERT_TRUE(wait_for(flag));
    kill(child, SIGINT);
    EXPECT_EQ(exit_code_of(child), 130) << read_file(output);
    EXPECT_EQ(listing(), "FAST.ZIP     Fast one\r\n");
    EXPECT_NE(read_file(output).find("stopped: interrupted"), std::string::npos) << read_file(output);
}

// An area with every kind of source, long names, an entry of a file that is
// gone and a sectioned listing: what the walks below compare.
void fill_mixed_area(const std::string& area) {
    write_file(area + "/Star Trader v2.1.zip", archive("PK\x03\x04", "STAR TRADER v2.1\r\nSpace trading\r\n"));
    write_file(area + "/Caf\xC3\xA9 del Mar - demo.zip", archive("PK\x03\x04", "CAFE DEL MAR demo\r\n"));
    write_file(area + "/TOOLS.ARJ", archive("\x60\xEA", "Handy tools\n"));
    write_file(area + "/DEMO.LHA", archive("AA-lh5-", ""));
    write_file(area + "/DEMO.ADS", "Demo program\nfor DOS\n");
    write_file(area + "/JUHO - Ihana paiva.mod", module_titled("Ihana paiva"));
    write_file(area + "/BEEP.WAV", wav_10s_22050());
    write_file(area + "/sunset photo.gif", gif_640x480x256());
    write_file(area + "/README.TXT", "upper\r\n");
    write_file(area + "/NOTES.TXT", "notes\r\n");
    // The pictures give several jobs enough to overlap on. In plain character order PIC10.GIF and
    // PIC11.GIF stand between PIC1.GIF and PIC2.GIF, so the order of creation is not the order of
    // the walk.
    for (int i = 0; i < 12; ++i) write_file(area + "/PIC" + std::to_string(i) + ".GIF", gif_640x480x256());
    write_file(area + "/FILES.BBS",
               "--- Sounds ---\r\n"
               "BEEP.WAV     The sysop's beep\r\n"
               "GONE.ZIP     Moved to the CD\r\n"
               "README.TXT   Read me\r\n"
               "; uploaded by the sysop\r\n");
}

// Two such areas, root/area and root/other, for walks that must come out alike;
// returns the second.
std::string fill_twin_mixed_areas(const std::string& root, const std::string& area) {
    // Both areas are filled afresh instead of walking one area twice, because the second walk
    // would otherwise start from the listing the first one wrote.
    std::string other = root + "/other";
    std::filesystem::create_directory(other);
    fill_mixed_area(area);
    fill_mixed_area(other);
    return other;
}

// The walk's lines without the one that gives its time.
std::string without_timing(const std::string& output) {
    // Lines keep their line end, and a last line without one is kept as well. From "a\n7 files
    // walked in 2s\nb" only the middle line goes, and "a\nb" is left.
    std::string out;
    std::size_t at = 0;
    while (at < output.size()) {
        std::size_t end = output.find('\n', at);
        std::string line = output.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
        if (line.find(" files walked in ") == std::string::npos) out += line;
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return out;
}

TEST_F(Walk, SeveralJobsWriteTheListingAndTheLinesOfOneJob) {
    configure();
    std::string other = fill_twin_mixed_areas(root.path(), area);
    auto walk_with = [&](const std::string& folder, const std::string& jobs) {
        // --ra is left out here, unlike in filemgr(). The program then makes temporary folders of
        // its own, so its jobs do not have to share the fixture's one RA folder.
        return test_support::run(test_support::bin_dir() + "/filemgr", {"--tagwrite", tagwrite, "--jobs", jobs, folder},
                                 {"RA=", "TAGWRIGHT_BDA="});
    };
    RunResult one = walk_with(area, "1");
    ASSERT_EQ(one.exit_code, 0) << one.output;
    RunResult three = walk_with(other, "3");
    ASSERT_EQ(three.exit_code, 0) << three.output;
    // Jobs may finish their files in any order. Listing and output still have to come out in name
    // order, which the comparison with the walk of one job checks down to the byte.
    EXPECT_EQ(read_file(other + "/FILES.BBS"), listing());
    EXPECT_EQ(without_timing(three.output), without_timing(one.output));
    // 22 files: 3 + 2 + 13 + 1 + 1 + 1 + 1. The 13 pictures are the twelve numbered ones and the
    // sunset photo; the unchanged file is NOTES.TXT, which has neither an entry nor a source.
    for (const char* line : {"  archive    3\n", "  companion  2\n", "  picture    13\n", "  sound      1\n", "  module     1\n",
                             "  listing    1\n", "  unchanged  1\n"})
        EXPECT_NE(one.output.find(line), std::string::npos) << line << one.output;
    // The new entries went after the sysop's last line, the gone file's entry stayed.
    EXPECT_EQ(listing().find("--- Sounds ---\r\nBEEP.WAV     [10.0sec@22050Hz] The sysop's beep\r\nGONE.ZIP     Moved to the CD\r\n"), 0u)
        << listing();
}

TEST_F(Walk, AWalkThatAFileStopsWritesWithSeveralJobsWhatOneJobWrites) {
    configure();
    // The archiver sleeps for five seconds against a limit of one, so the run of the slow file is
    // stopped at the same place in both walks.
    slow_pkunzip(root / "slow.started", "sleep 5");
    std::string other = root / "other";
    std::filesystem::create_directory(other);
    for (const std::string& folder : {area, other}) {
        for (int i = 0; i < 10; ++i) write_file(folder + "/PIC" + std::to_string(i) + ".GIF", gif_640x480x256());
        write_file(folder + "/PIC4SLOW.ZIP", archive("PK\x03\x04", "Slow one\r\n"));  // between PIC4.GIF and PIC5.GIF
        // PIC7.GIF comes after the slow file, so with one job its entry stays without a tag. With
        // three jobs another one may well have finished this picture by the time the walk stops,
        // and the entry still has to stay as the sysop wrote it.
        write_file(folder + "/FILES.BBS", "PIC7.GIF     The sysop's picture\r\n");
    }
    auto walk_with = [&](const std::string& folder, const std::string& jobs) {
        return test_support::run(test_support::bin_dir() + "/filemgr",
                                 {"--tagwrite", tagwrite, "--jobs", jobs, "--time-limit", "1", folder}, {"RA=", "TAGWRIGHT_BDA="});
    };
    RunResult one = walk_with(area, "1");
    EXPECT_EQ(one.exit_code, 1) << one.output;
    EXPECT_NE(one.output.find("PIC4SLOW.ZIP: TAGWRITE did not end within 1 seconds"), std::string::npos) << one.output;
    EXPECT_EQ(listing().find("PIC5.GIF"), std::string::npos) << listing();  // one job never reaches it
    // The other jobs walked on while the slow file ran: none of that counts.
    RunResult three = walk_with(other, "3");
    EXPECT_EQ(three.exit_code, 1) << three.output;
    // Both listings hold tags for PIC0.GIF to PIC4.GIF, the files before the one that stopped the
    // walk, and nothing new for those after it.
    EXPECT_EQ(read_file(other + "/FILES.BBS"), listing());
    EXPECT_EQ(without_timing(three.output), without_timing(one.output));
}

// filemgr as on a kernel older than pidfds (before Linux 5.3): a seccomp filter
// in the child makes pidfd_open and pidfd_send_signal fail with ENOSYS. Exit
// code 125: this machine allows no filter.
static RunResult run_without_pidfds(const std::string& output, std::vector<std::string> arguments) {
    pid_t child = spawn_filemgr(output, std::move(arguments), true);
    // A fallback that never hears its child end would hang: give up after half a minute.
    RunResult result;
    int status = 0;
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // WNOHANG returns 0 as long as the child runs, so the loop can watch the clock in between.
    // After the SIGKILL the waiting call collects the child, so that no zombie is left.
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > give_up) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            result.timed_out = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // -1 stands for a child that was stopped here or that a signal ended. The 125 the callers look
    // for can therefore only be an ordinary exit code.
    result.exit_code = WIFEXITED(status) && !result.timed_out ? WEXITSTATUS(status) : -1;
    result.output = read_file(output);
    return result;
}

// The walk of one job runs with pidfds and the walk of three without, and listing and lines have
// to be the same. The second half checks that the time limit does not depend on pidfds either.
TEST_F(Walk, WithoutPidfdsAWalkOfSeveralJobsRunsOneAtATimeAndTheTimeLimitStillStopsTheRun) {
    configure();
    std::string other = fill_twin_mixed_areas(root.path(), area);
    RunResult one = test_support::run(test_support::bin_dir() + "/filemgr", {"--tagwrite", tagwrite, "--jobs", "1", area},
                                      {"RA=", "TAGWRIGHT_BDA="});
    ASSERT_EQ(one.exit_code, 0) << one.output;
    RunResult three = run_without_pidfds(root / "output", {"--tagwrite", tagwrite, "--jobs", "3", other});
    // This code comes from the child before it became filemgr, so the test has seen nothing of the
    // program and skips instead of failing.
    if (three.exit_code == 125) GTEST_SKIP() << "no seccomp filter can be set up here";
    ASSERT_EQ(three.exit_code, 0) << three.output;
    EXPECT_EQ(read_file(other + "/FILES.BBS"), listing());
    EXPECT_EQ(without_timing(three.output), without_timing(one.output));

    // A TAGWRITE that never ends, with a child of its own: both are stopped.
    std::string pids = root / "pids";
    // The shell puts a sleep in the background, notes its process number and waits for it. Ending
    // the shell alone would leave the sleep running, so the noted number shows whether the whole
    // run was stopped.
    make_executable(tagwrite, "#!/bin/sh\nsleep 300 &\necho $! >> '" + pids + "'\nwait\n");
    RunResult stopped = run_without_pidfds(root / "output", {"--tagwrite", tagwrite, "--time-limit", "1", area});
    EXPECT_EQ(stopped.exit_code, 1) << stopped.output;
    EXPECT_NE(stopped.output.find("TAGWRITE did not end within 1 seconds and was stopped"), std::string::npos) << stopped.output;
    ASSERT_TRUE(test_support::exists(pids));
    auto sleeper = static_cast<pid_t>(std::stol(read_file(pids)));
    // Signal 0 sends nothing and only tells whether the process exists. Up to 200 looks 10
    // milliseconds apart give the sleeper two seconds to disappear after filemgr has returned.
    for (int i = 0; i < 200 && kill(sleeper, 0) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NE(kill(sleeper, 0), 0) << "the run's own child outlived it";
}

// OLD.GIF stands in the listing as a bare name, and that counts as an entry too: it is not walked
// and gets no tag. This listing has no header, so the new lines go to their places in name order,
// NEW.GIF between GAME.ZIP and OLD.GIF, instead of after the last line.
TEST_F(Walk, NewWalksOnlyTheFilesWithoutAnEntry) {
    configure();
    write_file(area + "/GAME.ZIP", archive("PK\x03\x04", "Great game\r\n"));
    write_file(area + "/OLD.GIF", gif_640x480x256());
    write_file(area + "/NEW.GIF", gif_640x480x256());
    write_file(area + "/UPLOAD.ZIP", archive("PK\x03\x04", "Fresh upload\r\n"));
    write_file(area + "/FILES.BBS", "GAME.ZIP     Typed by the sysop\r\nOLD.GIF\r\n");
    RunResult walk = filemgr({"--new"});
    ASSERT_EQ(walk.exit_code, 0) << walk.output;
    EXPECT_EQ(listing(), "GAME.ZIP     Typed by the sysop\r\nNEW.GIF      [640x480x256]\r\nOLD.GIF\r\nUPLOAD.ZIP   Fresh upload\r\n");
    for (const char* line : {"1/2 NEW.GIF: picture\n", "2/2 UPLOAD.ZIP: archive\n", "2 of 2 files walked",
                             "  2 more have an entry already and were not walked (--new)\n"})
        EXPECT_NE(walk.output.find(line), std::string::npos) << line << walk.output;
    // The archiver never ran for the file that had an entry.
    EXPECT_EQ(read_file(log).find("GAME.ZIP"), std::string::npos) << read_file(log);
}

TEST_F(Walk, TagwritesOwnScreenShowsOnlyWithVerboseOrWhenARunFails) {
    write_file(area + "/GAME.ZIP", archive("PK\x03\x04", "Great game\r\n"));
    auto walk_quietly = [&] {
        return test_support::run(test_support::bin_dir() + "/filemgr", {"--ra", ra, "--tagwrite", tagwrite, area},
                                 {"RA=", "TAGWRIGHT_BDA="});
    };
    // Unconfigured, TAGWRITE's fatal screen says why, and nobody has to press Enter.
    RunResult failed = walk_quietly();
    EXPECT_EQ(failed.exit_code, 1);
    EXPECT_NE(failed.output.find("Please run TWCONFIG.EXE to configure Tagwright!!!"), std::string::npos) << failed.output;

    configure();
    RunResult quiet = walk_quietly();
    ASSERT_EQ(quiet.exit_code, 0) << quiet.output;
    EXPECT_NE(quiet.output.find("1/1 GAME.ZIP: archive\n"), std::string::npos) << quiet.output;
    // These belong to TAGWRITE's own screen, the backslash to the DOS paths it shows. A quiet walk
    // that succeeds prints only filemgr's lines.
    for (const char* word : {"Executing", "Found", "\\"}) EXPECT_EQ(quiet.output.find(word), std::string::npos) << word << quiet.output;

    // With the entry gone, the verbose walk has the same work to do as the quiet one.
    std::filesystem::remove(area + "/FILES.BBS");
    RunResult verbose = filemgr();
    ASSERT_EQ(verbose.exit_code, 0) << verbose.output;
    EXPECT_NE(verbose.output.find("Found FILE_ID.DIZ in file "), std::string::npos) << verbose.output;
    // TAGWRITE's screen for a file comes before the progress line that reports its result.
    EXPECT_LT(verbose.output.find("Found FILE_ID.DIZ"), verbose.output.find("1/1 GAME.ZIP: archive\n")) << verbose.output;
}

// SIGKILL cannot be caught, so the killed filemgr has no chance to stop its TAGWRITE or to remove
// its folder. The test checks that TAGWRITE ends with it all the same, and that the folder is gone
// after the next walk.
TEST_F(Walk, AKilledWalkTakesItsTagwriteAlongAndItsFolderGoesWithTheNextWalk) {
    configure();
    std::string tmp = root / "tmp";
    std::filesystem::create_directory(tmp);
    // The temporary folders of both walks go to a folder of this test, so that what is found there
    // at the end can only come from them.
    setenv("TMPDIR", tmp.c_str(), 1);
    std::string flag = root / "slow.started";
    // The archiver outlives its TAGWRITE by a second; TAGWRITE would then write
    // the archive's description into the RA folder the next walk already uses.
    slow_pkunzip(flag, "sleep 1");
    write_file(area + "/SLOW.ZIP", archive("PK\x03\x04", "Slow one\r\n"));
    pid_t child = start_filemgr(root / "output", {"--jobs", "1"});
    ASSERT_TRUE(wait_for(flag));
    kill(child, SIGKILL);
    EXPECT_EQ(exit_code_of(child), 128 + SIGKILL);

    // The next walk sees another file in the same RA folder. If a leftover TAGWRITE still
    // delivered "Slow one", it would turn up in BEEP.WAV's entry or as a file in the RA folder.
    std::filesystem::remove(area + "/SLOW.ZIP");
    write_file(area + "/BEEP.WAV", wav_10s_22050());
    write_file(area + "/FILES.BBS", "BEEP.WAV     The sysop's beep\r\n");
    RunResult next = filemgr();
    // Reset before the next ASSERT, which may leave the test and would hand the setting on to the
    // tests after it.
    unsetenv("TMPDIR");
    ASSERT_EQ(next.exit_code, 0) << next.output;
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // past the killed walk's archiver
    EXPECT_EQ(listing(), "BEEP.WAV     [10.0sec@22050Hz] The sysop's beep\r\n");
    EXPECT_FALSE(test_support::exists(ra + "/RAMGRBUF.$00"));
    std::vector<std::string> left;
    for (const std::string& name : test_support::names_in(tmp))
        if (name.rfind("filemgr-", 0) == 0) left.push_back(name);
    // The text after << is only evaluated when the check fails, that is when the list has a first
    // element to show.
    EXPECT_TRUE(left.empty()) << left.front();
}

// Needs no TAGWRITE and no RA folder. The bytes are turned from code page 437 into UTF-8 and CR LF
// into LF; the ESC becomes the arrow, so the sequence that clears a screen is only shown.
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
    // The settings are a block of 167 bytes behind the program's 1000. The next run finds the
    // block and writes over it, so the size checked below is the same.
    EXPECT_EQ(read_file(exe).size(), 1000u + 167u);
    // The path was given as C:/ARC and is stored the DOS way, with backslashes and one at the end.
    EXPECT_NE(first.output.find("archivers_path     C:\\ARC\\\n"), std::string::npos) << first.output;
    EXPECT_NE(first.output.find("extensions on      ARC ARJ BMP DWC HYP"), std::string::npos) << first.output;
    RunResult second = test_support::run(twsetup, {"--files-bbs", "no", "--show", exe});
    ASSERT_EQ(second.exit_code, 0) << second.output;
    EXPECT_EQ(read_file(exe).size(), 1000u + 167u);
    // The second call set only --files-bbs. The path it did not mention has to survive, so twsetup
    // reads the old block before it writes the new one.
    EXPECT_NE(second.output.find("archivers_path     C:\\ARC\\\n"), std::string::npos) << second.output;
    EXPECT_NE(second.output.find("use_files_bbs      no\n"), std::string::npos);
    std::string bytes = read_file(exe);
    // The block starts exactly where the program ended: a byte with the value 10 and then ten
    // characters, 11 bytes in all. Its last byte, and with it the file's, is 0x1A.
    EXPECT_EQ(bytes.substr(1000, 11), "\x0aTaGwRiGhT.");
    EXPECT_EQ(bytes.back(), '\x1a');
}

TEST(Twsetup, RefusesWhatTheBlockCannotHold) {
    TempDir dir;
    std::string exe = dir / "TAGWRITE.EXE";
    write_file(exe, "p");
    std::string twsetup = test_support::bin_dir() + "/twsetup";
    // A slash and 45 letters are 46 characters where 40 fit. The setting is refused as a wrong
    // call with exit code 2, not cut, and the program file keeps its single byte.
    RunResult too_long = test_support::run(twsetup, {"--archivers", "/" + std::string(45, 'a'), exe});
    EXPECT_EQ(too_long.exit_code, 2);
    EXPECT_NE(too_long.output.find("longer than 40 characters"), std::string::npos) << too_long.output;
    EXPECT_EQ(read_file(exe), "p");
    write_file(dir / "OTHER.EXE", "p");
    EXPECT_EQ(test_support::run(twsetup, {dir / "OTHER.EXE"}).exit_code, 2);
}

TEST_F(Walk, DescribesTheSampleAreaThroughTheRealAdapters) {
    // command -v tells whether a tool is installed without running it. One that is missing skips
    // the test, since the sample area is made and unpacked with these programs.
    for (const char* tool : {"zip", "arj", "arc", "jlha", "convert", "sox", "unzip", "nomarch", "lhasa"})
        if (test_support::run("/bin/sh", {"-c", std::string("command -v ") + tool}).exit_code != 0)
            GTEST_SKIP() << tool << " is missing; tools/setup.sh installs it";
    // make_sample_area is given the path without the folder SetUp made there.
    std::filesystem::remove(area);
    RunResult made = test_support::run(test_support::bin_dir() + "/make_sample_area", {area});
    ASSERT_EQ(made.exit_code, 0) << made.output;
    // The adapters' folder is reached as a drive, as the README shows.
    ASSERT_EQ(twsetup({"--archivers", "T:\\"}).exit_code, 0);
    // TAGWRIGHT_DRIVE_T makes T: stand for the folder of the built programs, where the adapters
    // lie. twsetup stored only "T:\", so a walk without this variable would not find them.
    std::vector<std::string> environment{"RA=", "TAGWRIGHT_BDA=", "TAGWRIGHT_DRIVE_T=" + test_support::bin_dir()};
    std::vector<std::string> command{"--ra", ra, "--tagwrite", tagwrite, area};
    RunResult walk = test_support::run(test_support::bin_dir() + "/filemgr", command, environment);
    ASSERT_EQ(walk.exit_code, 0) << walk.output;
    // All sixteen sample files are listed with their source. The last line carries its number,
    // 16/16, which also fixes the total.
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
    // An archive without a description and without an entry gets no line.
    EXPECT_EQ(bbs.find("NODESC.ZIP"), std::string::npos);

    RunResult again = test_support::run(test_support::bin_dir() + "/filemgr", command, environment);
    ASSERT_EQ(again.exit_code, 0) << again.output;
    EXPECT_EQ(listing(), bbs);
}

// Only PIC.GIF has something to add. The headers, the comment with its indented second line and
// the entry separated by a tab are there to be misread: "  and checked twice" is indented like a
// description but belongs to the comment.
TEST_F(Walk, OnlyAChangedEntrysOwnLinesChangeCommentsAndHeadersKeepTheirBytes) {
    configure();
    write_file(area + "/PIC.GIF", gif_640x480x256());
    write_file(area + "/README.TXT", "read me\r\n");
    write_file(area + "/TOOL.TXT", "tool\r\n");
    const std::string before =
        "--- Pictures ---\r\n"
        "PIC.GIF      Nice picture\r\n"
        "             by me\r\n"
        "--- Utilities ---\r\n"
        "; uploaded by the sysop\r\n"
        "  and checked twice\r\n"
        "README.TXT   Read me first\r\n"
        "; a comment after an unchanged entry\r\n"
        "TOOL.TXT\tTab separated entry\r\n";
    write_file(area + "/FILES.BBS", before);
    RunResult walk = filemgr();
    ASSERT_EQ(walk.exit_code, 0) << walk.output;
    // The expected listing is the old one with 14 bytes put in, the tag and a blank. A line end, a
    // tab or a blank changed anywhere else makes the comparison fail.
    std::string expected = before;
    expected.replace(expected.find("Nice picture"), 0, "[640x480x256] ");
    EXPECT_EQ(listing(), expected);
    // The tab-separated line is TOOL.TXT's entry for filemgr as for TAGWRITE: no second one.
    EXPECT_NE(walk.output.find("TOOL.TXT: listing"), std::string::npos) << walk.output;

    RunResult again = filemgr();
    ASSERT_EQ(again.exit_code, 0) << again.output;
    EXPECT_EQ(listing(), expected);
    EXPECT_NE(again.output.find("FILES.BBS: nothing to change"), std::string::npos) << again.output;
}

// The walk goes A.ZIP, EDIT.ZIP, SLOW.ZIP, so EDIT.ZIP has its description from the archive when
// the archiver of SLOW.ZIP appends an entry for it. What stands in the file at the time of writing
// wins: the two added lines stay, A.ZIP is changed around them and SLOW.ZIP goes after them. The
// entry that was not replaced is reported and makes the exit code 1.
TEST_F(Walk, ALineAddedToFilesBbsDuringTheWalkSurvives) {
    configure();
    // The archiver for SLOW.ZIP plays the sysop who edits FILES.BBS meanwhile.
    slow_pkunzip(root / "flag", "printf '; added during the walk\\r\\nEDIT.ZIP     edited meanwhile\\r\\n' >> '" + area + "/FILES.BBS'");
    write_file(area + "/A.ZIP", archive("PK\x03\x04", "First\r\n"));
    write_file(area + "/EDIT.ZIP", archive("PK\x03\x04", "From the archive\r\n"));
    write_file(area + "/SLOW.ZIP", archive("PK\x03\x04", "Slow one\r\n"));
    write_file(area + "/FILES.BBS", "Header\r\nA.ZIP        old\r\n");
    RunResult walk = filemgr();
    EXPECT_EQ(walk.exit_code, 1) << walk.output;  // EDIT.ZIP did not get the walk's description
    EXPECT_EQ(listing(),
              "Header\r\nA.ZIP        First\r\n; added during the walk\r\nEDIT.ZIP     edited meanwhile\r\n"
              "SLOW.ZIP     Slow one\r\n");
    EXPECT_NE(walk.output.find("EDIT.ZIP: its entry in FILES.BBS was edited during the walk"), std::string::npos) << walk.output;
}

TEST_F(Walk, TwoWalksOnOneRaFolderTheSecondRefusesAtOnce) {
    configure();
    std::string flag = root / "flag", go_on = root / "go_on";
    // The archiver waits in a loop for go_on, so the first walk holds the RA folder for as long as
    // the second needs, however slow the machine is.
    slow_pkunzip(flag, "while [ ! -e '" + go_on + "' ]; do sleep 0.05; done");
    write_file(area + "/SLOW.ZIP", archive("PK\x03\x04", "Slow one\r\n"));
    std::string other = root / "other";
    std::filesystem::create_directory(other);
    write_file(other + "/PIC.GIF", gif_640x480x256());
    pid_t first = start_filemgr(root / "first.out");
    ASSERT_TRUE(wait_for(flag));
    RunResult second = test_support::run(test_support::bin_dir() + "/filemgr", {"--ra", ra, "--tagwrite", tagwrite, other},
                                         {"RA=", "TAGWRIGHT_BDA="});
    // Lets the first walk go on. This has to come before exit_code_of below, which would otherwise
    // wait for a child that is itself waiting.
    write_file(go_on, "");
    EXPECT_EQ(second.exit_code, 1);
    EXPECT_NE(second.output.find("another walk is using RA's folder " + ra), std::string::npos) << second.output;
    EXPECT_FALSE(test_support::exists(other + "/FILES.BBS"));
    EXPECT_EQ(exit_code_of(first), 0) << read_file(root / "first.out");
    EXPECT_EQ(listing(), "SLOW.ZIP     Slow one\r\n");
    // Each area with its own RA folder: both walk.
    std::string ra2 = root / "ra2";
    std::filesystem::create_directory(ra2);
    RunResult own = test_support::run(test_support::bin_dir() + "/filemgr", {"--ra", ra2, "--tagwrite", tagwrite, other},
                                      {"RA=", "TAGWRIGHT_BDA="});
    EXPECT_EQ(own.exit_code, 0) << own.output;
    EXPECT_EQ(read_file(other + "/FILES.BBS"), "PIC.GIF      [640x480x256]\r\n");
}

// One file that cannot be handled does not end the walk: B.GIF after it still gets its entry, and
// A keeps its own. The exit code 1 says that a file was not described, and the message names the
// reason instead of a protocol error.
TEST_F(Walk, ADescriptionThatLooksLikeThePlaceholderDoesNotStopTheWalk) {
    configure();
    write_file(area + "/A", "a");
    write_file(area + "/B.GIF", gif_640x480x256());
    const std::string before = "A            A description\r\n";
    write_file(area + "/FILES.BBS", before);
    RunResult walk = filemgr();
    EXPECT_EQ(walk.exit_code, 1) << walk.output;
    EXPECT_EQ(listing(), before + "B.GIF        [640x480x256]\r\n");
    EXPECT_NE(walk.output.find("A: its description looks like the placeholder to TAGWRITE"), std::string::npos) << walk.output;
    EXPECT_EQ(walk.output.find("protocol error"), std::string::npos) << walk.output;
}

TEST_F(Walk, AFilesBbsThatIsNoPlainFileIsNamedNeverWaitedOn) {
    write_file(area + "/GAME.ZIP", "x");
    struct Case {
        const char* kind;
        // Each function puts something else in the place of FILES.BBS. Opening a FIFO for reading
        // waits for a writer and /dev/zero has no end, so a filemgr that read before looking at
        // the kind would hang this test.
        std::function<void(const std::string&)> make;
    } cases[] = {
        {"is a FIFO (named pipe), not a file", [](const std::string& path) { mkfifo(path.c_str(), 0644); }},
        {"is a folder, not a file", [](const std::string& path) { std::filesystem::create_directory(path); }},
        {"is a device, not a file", [](const std::string& path) { symlink("/dev/zero", path.c_str()); }},
    };
    for (const Case& c : cases) {
        std::string path = area + "/FILES.BBS";
        // Removes what the previous case made. Of a symbolic link this takes away the link and not
        // /dev/zero.
        std::filesystem::remove(path);
        c.make(path);
        RunResult walk = filemgr();
        EXPECT_EQ(walk.exit_code, 1) << c.kind;
        EXPECT_NE(walk.output.find(path + " " + c.kind), std::string::npos) << walk.output;
        RunResult shown = test_support::run(test_support::bin_dir() + "/filemgr", {"--show", area});
        EXPECT_EQ(shown.exit_code, 1) << c.kind;
        EXPECT_NE(shown.output.find(path + " " + c.kind), std::string::npos) << shown.output;
    }
}

// A nightly walk run by root over an area its user owns: a link that user puts
// at FILES.BBS mid-walk, to a file only root may read, is neither written nor shown.
TEST_F(Walk, AUsersLinkToRootsFileIsNeitherWrittenNorShown) {
    if (geteuid() != 0) GTEST_SKIP() << "giving files other owners needs root";
    configure();
    // The folder is closed to others and the file readable by root alone. filemgr runs as root
    // here and could read it, so only its own check keeps the content out of the listing and the
    // output.
    std::string secret = root / "private/secret", listing_path = area + "/FILES.BBS";
    std::filesystem::create_directory(root / "private");
    chmod((root / "private").c_str(), 0700);
    write_file(secret, "root only\n");
    chmod(secret.c_str(), 0600);
    ASSERT_EQ(chown(area.c_str(), 65534, 65534), 0);
    std::string link = area + "/FILES.new";
    // The archiver plays the area's user while the walk runs. The link is made under another name,
    // given to uid 65534 with chown -h, which changes the link and not its target, and then
    // renamed over FILES.BBS. The walk began with an ordinary listing, so the owner has to be
    // checked again when it is time to write.
    slow_pkunzip(root / "flag", "ln -s '" + secret + "' '" + link + "' && chown -h 65534:65534 '" + link + "' && mv -f '" +
                                    link + "' '" + listing_path + "'");
    write_file(area + "/SLOW.ZIP", archive("PK\x03\x04", "Slow one\r\n"));
    write_file(listing_path, "SLOW.ZIP     old\r\n");
    const std::string refusal = listing_path + " is a symbolic link owned by nobody (uid 65534) to " + secret +
                                ", which belongs to root (uid 0)";

    RunResult walk = filemgr();
    EXPECT_EQ(walk.exit_code, 1) << walk.output;
    EXPECT_NE(walk.output.find(refusal), std::string::npos) << walk.output;
    EXPECT_NE(walk.output.find("the descriptions obtained are not written"), std::string::npos) << walk.output;
    EXPECT_EQ(read_file(secret), "root only\n");
    // The walks below need the link still in place, hence the ASSERT. It also shows that filemgr
    // did not replace the link with a file of its own.
    ASSERT_TRUE(std::filesystem::is_symlink(listing_path));

    // Now the link is there from the start, so the refusal comes from reading the listing and not
    // from writing it. --show has to refuse in the same way.
    RunResult again = filemgr();
    EXPECT_EQ(again.exit_code, 1) << again.output;
    EXPECT_NE(again.output.find(refusal), std::string::npos) << again.output;
    RunResult shown = test_support::run(test_support::bin_dir() + "/filemgr", {"--show", area});
    EXPECT_EQ(shown.exit_code, 1);
    EXPECT_NE(shown.output.find(refusal), std::string::npos) << shown.output;
    EXPECT_EQ(shown.output.find("root only"), std::string::npos) << shown.output;
    EXPECT_EQ(read_file(secret), "root only\n");
}

TEST_F(Walk, ADescriptionBombIsCutAndNamed) {
    for (const char* tool : {"zip", "unzip"})
        if (test_support::run("/bin/sh", {"-c", std::string("command -v ") + tool}).exit_code != 0)
            GTEST_SKIP() << tool << " is missing; tools/setup.sh installs it";
    ASSERT_EQ(twsetup({"--archivers", "T:\\"}).exit_code, 0);
    std::string work = root / "bomb";
    std::filesystem::create_directory(work);
    // A million short lines pack into a small archive. The program runs in the folder work, so
    // that FILE_ID.DIZ is stored without a path.
    RunResult made = test_support::run("/bin/sh", {"-c", "seq 1000000 > FILE_ID.DIZ && zip -q -9 " + area + "/BOMB.ZIP FILE_ID.DIZ"},
                                       {}, "", work);
    ASSERT_EQ(made.exit_code, 0) << made.output;
    std::vector<std::string> environment{"RA=", "TAGWRIGHT_BDA=", "TAGWRIGHT_DRIVE_T=" + test_support::bin_dir()};
    std::vector<std::string> command{"--ra", ra, "--tagwrite", tagwrite, area};
    RunResult walk = test_support::run(test_support::bin_dir() + "/filemgr", command, environment);
    ASSERT_EQ(walk.exit_code, 0) << walk.output.substr(0, 2000);
    EXPECT_NE(walk.output.find("BOMB.ZIP: its description was longer than 1000 lines or 64 KB; the rest was dropped"),
              std::string::npos) << walk.output;
    std::string bbs = listing();
    // The line limit is the one reached here: the numbers 1 to 1000 with their line ends are only
    // 4893 bytes, far below 64 KB. The first stands beside the name, the other 999 on continuation
    // lines.
    std::string expected = "BOMB.ZIP     1\r\n";
    for (int line = 2; line <= 1000; ++line) expected += std::string(13, ' ') + std::to_string(line) + "\r\n";
    EXPECT_EQ(bbs, expected);
    // The bomb is cut at the same place again, so the second walk finds the thousand lines it
    // would write already there.
    RunResult again = test_support::run(test_support::bin_dir() + "/filemgr", command, environment);
    EXPECT_EQ(again.exit_code, 0);
    EXPECT_EQ(listing(), expected);
}

// The limits are for imported descriptions: the sysop's own entry of 1,500 lines
// (77 KB), given back as it stands, keeps every byte.
TEST_F(Walk, ALongEntryThatIsNotChangedKeepsEveryByte) {
    configure();
    write_file(area + "/README.TXT", "read me\r\n");
    std::string bbs = "README.TXT   The sysop's own notes\r\n";
    for (int line = 2; line <= 1500; ++line)
        bbs += std::string(13, ' ') + "note " + std::to_string(line) + std::string(30, '.') + "\r\n";
    bbs += "OTHER.TXT    kept too\r\n";
    write_file(area + "/FILES.BBS", bbs);
    // Guards the test itself: if the entry became shorter than 64 KB, the walk would pass without
    // having met the limit.
    ASSERT_GT(bbs.size(), 64u * 1024);
    RunResult walk = filemgr();
    EXPECT_EQ(walk.exit_code, 0) << walk.output.substr(0, 2000);
    EXPECT_EQ(walk.output.find("the rest was dropped"), std::string::npos) << walk.output.substr(0, 2000);
    EXPECT_EQ(listing(), bbs);
}

TEST_F(Walk, ATagwriteWhosePathPasses128CharactersIsRefusedForThatReason) {
    configure();
    // Two folders of 60 letters with their slashes are 122 characters, and /TAGWRITE.EXE adds 13,
    // so the path passes 128 whatever the temporary root is called.
    std::string deep = root / std::string(60, 'd') + "/" + std::string(60, 'e');
    std::filesystem::create_directories(deep);
    std::filesystem::copy_file(tagwrite, deep + "/TAGWRITE.EXE");
    write_file(area + "/PIC.GIF", gif_640x480x256());
    RunResult walk = test_support::run(test_support::bin_dir() + "/filemgr",
                                       {"--ra", ra, "--tagwrite", deep + "/TAGWRITE.EXE", area}, {"RA=", "TAGWRIGHT_BDA="});
    EXPECT_EQ(walk.exit_code, 2) << walk.output;
    EXPECT_NE(walk.output.find("passes 128 characters"), std::string::npos) << walk.output;
    // The advice maps the program's own folder to a drive, after which its path is only
    // T:\TAGWRITE.EXE. TAGWRITE is configured here, so advice about TWCONFIG would lead the sysop
    // the wrong way.
    EXPECT_NE(walk.output.find("TAGWRIGHT_DRIVE_T=" + deep + " filemgr --tagwrite T:\\TAGWRITE.EXE"), std::string::npos)
        << walk.output;
    EXPECT_EQ(walk.output.find("TWCONFIG"), std::string::npos) << walk.output;
    EXPECT_FALSE(test_support::exists(area + "/FILES.BBS"));
}

TEST_F(Walk, AnAreaPathTooLongForTagwritesArgumentIsRefusedWithAdvice) {
    configure();
    // Grows by 41 characters a round until it has at least 250. With a slash and a name of 12
    // characters the path of a file in it then has at least 263.
    std::string deep = area;
    while (deep.size() < 250) deep += "/" + std::string(40, 'd');
    std::filesystem::create_directories(deep);
    write_file(deep + "/ABCDEFGH.ZIP", archive("PK\x03\x04", "Mine\r\n"));
    // The two names differ only in their last character, so one that lost its end on the way could
    // be taken for the other. ABCDEFGH.ZI2 has an entry already, and a mix-up would show in it.
    write_file(deep + "/ABCDEFGH.ZI2", "other");
    write_file(deep + "/FILES.BBS", "ABCDEFGH.ZI2 other\r\n");
    std::vector<std::string> options{"--ra", ra, "--tagwrite", tagwrite};
    RunResult walk = test_support::run(test_support::bin_dir() + "/filemgr", {"--ra", ra, "--tagwrite", tagwrite, deep},
                                       {"RA=", "TAGWRIGHT_BDA="});
    EXPECT_EQ(walk.exit_code, 2);
    EXPECT_NE(walk.output.find("the area's path " + deep + " is "), std::string::npos) << walk.output;
    EXPECT_NE(walk.output.find("TAGWRIGHT_DRIVE_F=" + deep), std::string::npos) << walk.output;
    EXPECT_EQ(read_file(deep + "/FILES.BBS"), "ABCDEFGH.ZI2 other\r\n");
    // Through a drive letter the same area is walked, each file with its own name.
    RunResult mapped = test_support::run(test_support::bin_dir() + "/filemgr", {"--ra", ra, "--tagwrite", tagwrite, "F:\\"},
                                         {"RA=", "TAGWRIGHT_BDA=", "TAGWRIGHT_DRIVE_F=" + deep});
    EXPECT_EQ(mapped.exit_code, 0) << mapped.output;
    EXPECT_EQ(read_file(deep + "/FILES.BBS"), "ABCDEFGH.ZI2 other\r\nABCDEFGH.ZIP Mine\r\n");
}

TEST_F(Walk, AnAreaPathWithBlanksReachesTheArchiverWhole) {
    configure();
    std::string spaced = root / "my files";
    std::filesystem::create_directory(spaced);
    write_file(spaced + "/PIC.GIF", gif_640x480x256());
    write_file(spaced + "/GAME.ZIP", archive("PK\x03\x04", "Great game\r\n"));
    RunResult walk = test_support::run(test_support::bin_dir() + "/filemgr", {"--ra", ra, "--tagwrite", tagwrite, spaced},
                                       {"RA=", "TAGWRIGHT_BDA="});
    EXPECT_EQ(walk.exit_code, 0) << walk.output;
    EXPECT_EQ(walk.output.find("warning"), std::string::npos) << walk.output;
    // 5C is the backslash, so a path with an escaped backslash in it would show up here.
    EXPECT_EQ(walk.output.find("\\x5C"), std::string::npos) << walk.output;
    // The log joins the words with blanks and would look the same if the path had been split at
    // its blank. The description is the proof: split, the last word with a slash would be
    // files/GAME.ZIP, which does not exist in the RA folder where the archiver runs.
    EXPECT_EQ(read_file(spaced + "/FILES.BBS"), "GAME.ZIP     Great game\r\nPIC.GIF      [640x480x256]\r\n");
    EXPECT_NE(read_file(log).find("PKUNZIP.EXE " + spaced + "/GAME.ZIP file_id.diz desc.sdi"), std::string::npos)
        << read_file(log);
}

TEST_F(Walk, EveryNameOfALinuxAreaIsDescribedUnderItsOwnSpelling) {
    configure();
    write_file(area + "/Star Trader v2.1.zip", archive("PK\x03\x04", "STAR TRADER v2.1\r\nSpace trading\r\n"));
    write_file(area + "/Caf\xC3\xA9 del Mar - demo.zip", archive("PK\x03\x04", "CAFE DEL MAR demo\r\n"));
    write_file(area + "/JUHO - Ihana paiva.mod", module_titled("Ihana paiva"));
    write_file(area + "/pluck-pcm24.wav", wav_10s_22050());
    write_file(area + "/sunset photo.gif", gif_640x480x256());
    write_file(area + "/new.gif", gif_640x480x256());
    write_file(area + "/README.TXT", "upper\r\n");
    write_file(area + "/readme.txt", "lower\r\n");
    write_file(area + "/release notes.txt", "notes\r\n");
    write_file(area + "/bad\x01name.zip", "x");
    write_file(area + "/bad\xFFname.zip", "x");
    // A name with a blank stands in double quotes in the listing, so one that holds a double quote
    // itself cannot be written and is left out, like the two names before it.
    write_file(area + "/say \"hi\".zip", "x");
    write_file(area + "/FILES.BBS",
               "; Files area\r\n"
               "--- Pictures ---\r\n"
               "README.TXT   Read me\r\n"
               "\"release notes.txt\" The release notes\r\n"
               "; uploaded by the sysop, do not remove\r\n");
    // The old lines stay as they are and the new entries follow in the order of their bytes,
    // capitals before small letters. Names with a blank are quoted and followed by one blank,
    // new.gif is padded to 13 columns, and the longer pluck-pcm24.wav gets one blank. readme.txt
    // has no line: the entry of README.TXT is not its own.
    const std::string expected =
        "; Files area\r\n"
        "--- Pictures ---\r\n"
        "README.TXT   Read me\r\n"
        "\"release notes.txt\" The release notes\r\n"
        "; uploaded by the sysop, do not remove\r\n"
        "\"Caf\xC3\xA9 del Mar - demo.zip\" CAFE DEL MAR demo\r\n"
        "\"JUHO - Ihana paiva.mod\" IBM/Amiga Music Module: Ihana paiva\r\n"
        "\"Star Trader v2.1.zip\" STAR TRADER v2.1\r\n"
        "             Space trading\r\n"
        "new.gif      [640x480x256]\r\n"
        "pluck-pcm24.wav [10.0sec@22050Hz]\r\n"
        "\"sunset photo.gif\" [640x480x256]\r\n";

    RunResult walk = filemgr();
    ASSERT_EQ(walk.exit_code, 0) << walk.output;
    EXPECT_EQ(listing(), expected);
    for (const char* line : {"  archive    2\n", "  picture    2\n", "  sound      1\n", "  module     1\n", "  listing    2\n",
                             "  left out   3\n", " holds a control character\n", " is not valid UTF-8\n",
                             "say \"hi\".zip holds a double quote"})
        EXPECT_NE(walk.output.find(line), std::string::npos) << line << walk.output;
    // Each of a pair that differs only in case is walked under its own name.
    EXPECT_NE(walk.output.find(" README.TXT: listing\n"), std::string::npos) << walk.output;
    EXPECT_NE(walk.output.find(" readme.txt: unchanged\n"), std::string::npos) << walk.output;
    EXPECT_NE(walk.output.find(" release notes.txt: listing\n"), std::string::npos) << walk.output;

    // Read back by TAGWRITE's own lookup, every entry gives what it was written
    // from: a second walk finds nothing to change.
    RunResult again = filemgr();
    ASSERT_EQ(again.exit_code, 0) << again.output;
    EXPECT_NE(again.output.find("FILES.BBS: nothing to change"), std::string::npos) << again.output;
    EXPECT_EQ(listing(), expected);
}

TEST_F(Walk, EveryTagwriteRunHasATimeLimitAndStoppingFilemgrStopsWhatItStarted) {
    std::string pids = root / "pids";
    // A TAGWRITE that never ends, with a child of its own.
    make_executable(tagwrite, "#!/bin/sh\nsleep 300 &\necho $! >> '" + pids + "'\nwait\n");
    write_file(area + "/GAME.ZIP", "x");
    // Waits up to two seconds for the process to disappear. The check with signal 0 fails once no
    // process has that number.
    auto gone = [](const std::string& pid_text) {
        pid_t pid = static_cast<pid_t>(std::stol(pid_text));
        for (int i = 0; i < 200 && kill(pid, 0) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return kill(pid, 0) != 0;
    };
    RunResult walk = filemgr({"--time-limit", "1"});
    EXPECT_EQ(walk.exit_code, 1);
    EXPECT_NE(walk.output.find("GAME.ZIP: TAGWRITE did not end within 1 seconds and was stopped"), std::string::npos) << walk.output;
    ASSERT_TRUE(test_support::exists(pids));
    EXPECT_TRUE(gone(read_file(pids)));

    for (int signal_number : {SIGTERM, SIGHUP}) {
        // Otherwise wait_for would be satisfied at once by the file of the run before, and the
        // number read below would be that of a process long gone.
        std::filesystem::remove(pids);
        pid_t child = start_filemgr(root / "output");
        ASSERT_TRUE(wait_for(pids));
        kill(child, signal_number);
        // Death by SIGTERM would show here as 143 and by SIGHUP as 129. The 130 means that filemgr
        // caught the signal and ended by itself, after stopping what it had started.
        EXPECT_EQ(exit_code_of(child), 130) << read_file(root / "output");
        EXPECT_TRUE(gone(read_file(pids))) << signal_number;
    }
}

TEST_F(Walk, AFileSizeLimitIsAWriteErrorTheOldFileStaysWhole) {
    configure();
    write_file(area + "/PIC.GIF", gif_640x480x256());
    std::string before = "PIC.GIF      Nice picture\r\n" + std::string(20000, ';') + "\r\n";
    write_file(area + "/FILES.BBS", before);
    // bash counts ulimit -f in units of 1024 bytes, so no file may pass 16384 bytes and a listing
    // of more than 20000 cannot be written. exec makes filemgr take the shell's place, so the exit
    // code is its own.
    std::string command = "ulimit -f 16; exec '" + test_support::bin_dir() + "/filemgr' --ra '" + ra + "' --tagwrite '" +
                          tagwrite + "' '" + area + "'";
    RunResult walk = test_support::run("/bin/bash", {"-c", command}, {"RA=", "TAGWRIGHT_BDA="});
    // A write past the limit raises SIGXFSZ, which ends a process that does not expect it. Exit
    // code 1 and a message show that filemgr met it as a failed write.
    EXPECT_EQ(walk.exit_code, 1) << walk.output;
    EXPECT_NE(walk.output.find("FILES.BBS"), std::string::npos) << walk.output;
    EXPECT_NE(walk.output.find("is left as it was"), std::string::npos) << walk.output;
    EXPECT_EQ(listing(), before);
    // The names in the area show that the half-written new file was removed as well.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(area)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"FILES.BBS", "PIC.GIF"}));
}

// A description that does not fit RA's folder (here a file-size limit: the
// archiver's 9 KB of LF line ends become 18 KB with CR LF) is an error that names
// the file and the reason; the entry keeps its description, and no listing line
// stands in for what was found.
TEST_F(Walk, ADescriptionThatCannotBeWrittenIsNamedAndTheOldOneStays) {
    configure();
    // 9010 bytes stay below the limit of 16384, so the archiver succeeds. With a CR before each of
    // the 9000 line ends they become 18010, and it is TAGWRITE's file in the RA folder that cannot
    // be written.
    std::string diz = "Great game" + std::string(9000, '\n');
    write_file(area + "/GAME.ZIP", archive("PK\x03\x04", diz));
    std::string before = "GAME.ZIP     The old description\r\n";
    write_file(area + "/FILES.BBS", before);
    std::string command = "ulimit -f 16; exec '" + test_support::bin_dir() + "/filemgr' --ra '" + ra + "' --tagwrite '" +
                          tagwrite + "' '" + area + "'";
    RunResult walk = test_support::run("/bin/bash", {"-c", command}, {"RA=", "TAGWRIGHT_BDA="});
    EXPECT_EQ(walk.exit_code, 1) << walk.output;
    EXPECT_NE(walk.output.find("Cannot write "), std::string::npos) << walk.output;
    EXPECT_NE(walk.output.find("RAMGRBUF.$00: the file size limit"), std::string::npos) << walk.output;
    EXPECT_NE(walk.output.find("GAME.ZIP: not described"), std::string::npos) << walk.output;
    EXPECT_EQ(walk.output.find("GAME.ZIP: listing"), std::string::npos) << walk.output;
    EXPECT_EQ(listing(), before);
}

TEST_F(Walk, SigkillDuringTheWriteLeavesTheOldOrTheNewListingWholeAndNoStrayFile) {
    configure();
    write_file(area + "/PIC.GIF", gif_640x480x256());
    // A big listing makes the write take a while.
    std::string comments;
    // About 2.2 MB of comment lines, which the walk has to carry over unchanged.
    for (int i = 0; i < 100000; ++i) comments += "; comment line " + std::to_string(i) + "\r\n";
    const std::string before = "PIC.GIF      Nice picture\r\n" + comments;
    const std::string after = "PIC.GIF      [640x480x256] Nice picture\r\n" + comments;
    write_file(area + "/FILES.BBS", before);
    // One walk without a kill first: it proves that the expected new listing is right, or the
    // rounds below would compare with a wrong text.
    ASSERT_EQ(exit_code_of(start_filemgr(root / "output")), 0) << read_file(root / "output");
    ASSERT_EQ(listing(), after);
    std::srand(12);
    int old_seen = 0, new_seen = 0, temporary_left = 0;
    for (int round = 0; round < 10; ++round) {
        write_file(area + "/FILES.BBS", before);
        pid_t child = start_filemgr(root / "output");
        // The write begins when its temporary file appears; the kill falls at a
        // random moment after that (or at the end, when the write was too quick to see).
        bool writing = false, ended = false;
        int status = 0;
        // The loop ends when the temporary file is seen or the child is gone. waitpid collects the
        // child in the second case, and ended remembers it, so that below nobody signals or waits
        // for a process that no longer exists.
        while (!writing && !(ended = waitpid(child, &status, WNOHANG) != 0)) {
            for (const auto& entry : std::filesystem::directory_iterator(area))
                writing = writing || host_files::is_temporary_name(entry.path().filename().string());
            if (!writing) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (!ended) {
            // Up to a fifth of a second, so over the rounds the kills can fall before, during and
            // after the change from the old listing to the new one. The fixed seed repeats the
            // same delays.
            std::this_thread::sleep_for(std::chrono::microseconds(std::rand() % 200000));
            kill(child, SIGKILL);
            exit_code_of(child);
        }
        std::string now = listing();
        // Compared as a plain truth value, because EXPECT_EQ would print two texts of 2 MB on a
        // failure. The size is enough to tell a cut file.
        EXPECT_TRUE(now == before || now == after) << "round " << round << ": " << now.size() << " bytes";
        (now == before ? old_seen : new_seen)++;
        // A kill amid the write may leave its temporary file, named so that no walk
        // takes it for an area file; the next start removes it.
        for (const auto& entry : std::filesystem::directory_iterator(area)) {
            std::string name = entry.path().filename();
            EXPECT_TRUE(name == "FILES.BBS" || name == "PIC.GIF" || host_files::is_temporary_name(name))
                << "stray file " << name << " in round " << round;
            temporary_left += host_files::is_temporary_name(name);
        }
    }
    // An undisturbed walk after the last kill: it succeeds, counts no temporary file as left out
    // and leaves only the listing and the picture.
    RunResult last = filemgr();
    EXPECT_EQ(last.exit_code, 0) << last.output;
    EXPECT_EQ(last.output.find("left out   1"), std::string::npos) << last.output;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(area)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"FILES.BBS", "PIC.GIF"}));
    // For information only. How the rounds divide depends on the speed of the machine, so nothing
    // is expected of these numbers.
    std::printf("SIGKILL rounds: %d left the old listing, %d the new one, %d a temporary file\n", old_seen, new_seen,
                temporary_left);
    std::fflush(stdout);
}

namespace {

// Words w1 w2 ... as long as asked, at least.
std::string words_of_length(std::size_t length, int& count) {
    // Whole words only, so the text can be a little longer than asked. For length 5 it becomes "w1
    // w2"; the loop leaves count at 3, one past the last word, and the decrement corrects it to 2.
    // The numbers let a test look for a particular word in a listing.
    std::string text;
    for (count = 1; text.size() < length; ++count) text += (text.empty() ? "w" : " w") + std::to_string(count);
    --count;
    return text;
}

std::size_t longest_line(const std::string& bytes) {
    // Lengths are counted without the CR LF. Text after the last line end is not looked at.
    std::size_t longest = 0, at = 0;
    for (std::size_t end; (end = bytes.find("\r\n", at)) != std::string::npos; at = end + 2) longest = std::max(longest, end - at);
    return longest;
}

std::size_t occurrences(const std::string& bytes, const std::string& part) {
    std::size_t count = 0;
    // The search goes on one byte after each hit, so overlapping places count too: "aa" is found
    // twice in "aaa".
    for (std::size_t at = bytes.find(part); at != std::string::npos; at = bytes.find(part, at + 1)) ++count;
    return count;
}

}  // namespace

// A name holding a C1 control (U+0080 to U+009F; U+009B opens a control sequence
// as ESC [ does) is left out as a C0 control is; every name the walk prints (the
// progress lines, the keys, the summary) is shown harmlessly.
TEST_F(Walk, NamesWithControlCharactersAreLeftOutAndEveryNamePrintsHarmlessly) {
    configure();
    // The literal is split because a hex escape takes in as many hex digits as follow: "\x9B2J"
    // would swallow the 2. The override below is split before "fig" for the same reason, as f is a
    // hex digit.
    write_file(area + "/csi\xC2\x9B" "2J.zip", archive("PK\x03\x04", "Clears the screen\r\n"));
    write_file(area + "/nel\xC2\x85line.zip", archive("PK\x03\x04", "Next line\r\n"));
    write_file(area + "/\xE2\x80\xAE" "fig.gif", gif_640x480x256());  // a right-to-left override, walked
    write_file(area + "/caf\xC3\xA9.gif", gif_640x480x256());
    RunResult walk = filemgr();
    ASSERT_EQ(walk.exit_code, 0) << walk.output;
    // The padding counts bytes, not letters: café.gif has 9 bytes and gets four blanks, and the
    // name with the three-byte override has 10 and gets three. In the listing the names keep their
    // bytes; only the printed output shows the override as escapes.
    EXPECT_EQ(listing(), "caf\xC3\xA9.gif    [640x480x256]\r\n\xE2\x80\xAE" "fig.gif   [640x480x256]\r\n") << listing();
    for (const char* line : {"    csi\\xC2\\x9B2J.zip holds a control character\n", "    nel\\xC2\\x85line.zip holds a control character\n",
                             "\\xE2\\x80\\xAE" "fig.gif: picture\n", "\\xE2\\x80\\xAE" "fig.gif: Alt-B, Enter, Alt-F3\n",
                             "caf\xC3\xA9.gif: picture\n", "  left out   2\n"})
        EXPECT_NE(walk.output.find(line), std::string::npos) << line << walk.output;
    for (const char* raw : {"\xC2\x9B", "\xC2\x85", "\xE2\x80\xAE"}) EXPECT_EQ(walk.output.find(raw), std::string::npos) << walk.output;
    // An option that is none is named as typed, harmlessly.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--x\x1B[2J\xC2\x9B", area}, {"--describe", "--x\x1B[2J\xC2\x9B", area + "/caf\xC3\xA9.gif"}}) {
        // The same wrong option is given once to a walk and once behind --describe. Both end with
        // exit code 2 for a wrong call and print the name with its ESC and its C1 control as
        // escapes.
        RunResult wrong = test_support::run(test_support::bin_dir() + "/filemgr", arguments);
        EXPECT_EQ(wrong.exit_code, 2) << wrong.output;
        EXPECT_NE(wrong.output.find("unknown option --x\\x1B[2J\\xC2\\x9B\n"), std::string::npos) << wrong.output;
    }
}

// An entry line longer than TAGWRITE reads (255 characters) keeps every byte when
// a tag is added: filemgr puts the tag in front of the whole line. An entry whose
// new description cannot be told from what TAGWRITE cut is kept and reported.
TEST_F(Walk, EntryLinesLongerThanTagwriteReadsLoseNoText) {
    configure();
    // Three of the lines are longer than 255 characters: 13 + 305 = 318, 102 + 250 = 352 and more
    // than 70000. The last has exactly 13 + 242 = 255 and can still be read whole, so it takes the
    // other path.
    struct Entry {
        std::string name, prefix;  // prefix: the entry line up to its description
        std::size_t length;        // of the description
    } entries[] = {
        {"PIC.GIF", "PIC.GIF      ", 305},
        {std::string(97, 'L') + ".gif", std::string(97, 'L') + ".gif ", 250},
        {"BIG.GIF", "BIG.GIF      ", 70000},
        {"FULL.GIF", "FULL.GIF     ", 242},  // a line of 255: the tag pushes it past 255
    };
    std::string bbs;
    std::vector<int> counts;
    for (const Entry& entry : entries) {
        write_file(area + "/" + entry.name, gif_640x480x256());
        int count = 0;
        bbs += entry.prefix + words_of_length(entry.length, count) + "\r\n";
        counts.push_back(count);
    }
    // The archive's text would replace this description instead of standing in front of it.
    // TAGWRITE saw only the first 255 characters, so replacing would lose the sysop's words at the
    // end, and the entry stays.
    std::string kept_line = "GAME.ZIP     " + std::string(300, '=') + " the sysop's own words";
    write_file(area + "/GAME.ZIP", archive("PK\x03\x04", "From the archive\r\n"));
    bbs += kept_line + "\r\n";
    write_file(area + "/FILES.BBS", bbs);

    RunResult walk = filemgr();
    EXPECT_EQ(walk.exit_code, 1) << walk.output.substr(0, 3000);  // GAME.ZIP did not get the archive's description
    std::string after = listing();
    for (std::size_t e = 0; e < std::size(entries); ++e) {
        int count = 0;
        std::string words = words_of_length(entries[e].length, count);
        // The three long lines stay one line with the tag in front of the whole text. FULL.GIF's
        // line would have 269 characters with the tag and its blank, so it is broken up: its start
        // and its last word are looked for separately, and the last word has to end a line.
        if (e < 3) {
            EXPECT_NE(after.find(entries[e].prefix + "[640x480x256] " + words + "\r\n"), std::string::npos) << entries[e].name;
        } else {
            // Written anew within 255 characters a line, every word there.
            EXPECT_NE(after.find(entries[e].prefix + "[640x480x256] w1 w2 "), std::string::npos) << after;
            EXPECT_NE(after.find(" w" + std::to_string(counts[e]) + "\r\n"), std::string::npos) << after;
        }
        for (int word = 1; word <= counts[e]; word += 97)
            EXPECT_NE(after.find("w" + std::to_string(word)), std::string::npos) << entries[e].name << " w" << word;
    }
    EXPECT_NE(after.find(kept_line + "\r\n"), std::string::npos);
    EXPECT_NE(walk.output.find("GAME.ZIP: its entry in FILES.BBS holds a line longer than the 255 characters TAGWRITE reads"),
              std::string::npos) << walk.output.substr(0, 3000);
    EXPECT_NE(walk.output.find("GAME.ZIP: kept: its entry holds a line longer than TAGWRITE reads\n"), std::string::npos);

    RunResult again = filemgr();
    // GAME.ZIP is kept and reported again, hence 1 once more. The other entries have their tags
    // now, and the listing stays the same to the byte.
    EXPECT_EQ(again.exit_code, 1);
    EXPECT_EQ(listing(), after);
}

// A long name leaves little of its 255-character entry line: a first line that
// does not fit stands whole on the next line, and no walk adds its tag again.
TEST_F(Walk, LongNamesGetTheirTagOnceWalkAfterWalk) {
    configure();
    std::string japanese;
    for (int i = 0; i < 80; ++i) japanese += "\xE6\x97\xA5";
    const std::vector<std::string> names{japanese + ".gif", std::string(244, 'a') + ".wav",
                                         std::string(120, 'b') + " " + std::string(127, 'c') + ".gif",
                                         std::string(200, 'd') + ".gif"};
    write_file(area + "/" + names[0], gif_640x480x256());
    write_file(area + "/" + names[1], wav_10s_22050());
    write_file(area + "/" + names[2], gif_640x480x256());
    write_file(area + "/" + names[3], gif_640x480x256());
    ASSERT_EQ(names[0].size(), 244u);
    ASSERT_EQ(names[2].size(), 252u);
    // A hand-written entry with a first line that the name leaves no room for.
    write_file(area + "/FILES.BBS", names[3] + " Harbour at dawn, from the old lighthouse\r\n");
    // The area as a drive, so that the 252-byte name fits TAGWRITE's argument.
    std::vector<std::string> environment{"RA=", "TAGWRIGHT_BDA=", "TAGWRIGHT_DRIVE_F=" + area};
    std::vector<std::string> command{"--ra", ra, "--tagwrite", tagwrite, "F:\\"};
    std::vector<std::string> after;
    // The second and third walks find the tags on the line below the name. If that line were not
    // read as the beginning of the description, each walk would add another tag.
    for (int round = 0; round < 3; ++round) {
        RunResult walk = test_support::run(test_support::bin_dir() + "/filemgr", command, environment);
        ASSERT_EQ(walk.exit_code, 0) << walk.output;
        EXPECT_EQ(walk.output.find("left out   1"), std::string::npos) << walk.output;
        after.push_back(listing());
    }
    EXPECT_EQ(after[1], after[0]);
    EXPECT_EQ(after[2], after[0]);
    EXPECT_LE(longest_line(after[0]), 255u) << after[0];
    // Counted over the whole listing: three pictures and one sound, so a tag written twice
    // anywhere raises a number.
    EXPECT_EQ(occurrences(after[0], "[640x480x256]"), 3u) << after[0];
    EXPECT_EQ(occurrences(after[0], "[10.0sec@22050Hz]"), 1u) << after[0];
    EXPECT_NE(after[0].find(names[0] + "\r\n" + std::string(13, ' ') + "[640x480x256]\r\n"), std::string::npos) << after[0];
    EXPECT_NE(after[0].find("\"" + names[2] + "\"\r\n" + std::string(13, ' ') + "[640x480x256]\r\n"), std::string::npos);
    EXPECT_NE(after[0].find(names[3] + "\r\n" + std::string(13, ' ') +
                            "[640x480x256] Harbour at dawn, from the old lighthouse\r\n"),
              std::string::npos) << after[0];
}

// Each name is written as it is on disk; an entry in another case is the file's
// only while no file has the entry's own spelling, and it is respelled as the
// file is, so that files uploaded later in that case never take it.
TEST_F(Walk, AFileThatDiffersOnlyInCaseNeverTakesAnotherFilesEntry) {
    configure();
    write_file(area + "/game.zip", archive("PK\x03\x04", "Great game\r\n"));
    write_file(area + "/notes.txt", "notes");
    write_file(area + "/FILES.BBS", "NOTES.TXT    The sysop's own notes\r\n");
    RunResult first = filemgr();
    ASSERT_EQ(first.exit_code, 0) << first.output;
    const std::string expected = "notes.txt    The sysop's own notes\r\ngame.zip     Great game\r\n";
    EXPECT_EQ(listing(), expected);
    EXPECT_NE(first.output.find("notes.txt: its entry in FILES.BBS named it NOTES.TXT"), std::string::npos) << first.output;

    // The upload in capitals has no description, so anything shown for it would have been taken
    // from game.zip's entry. After the first walk each entry is spelled as its file is, so both
    // newcomers come out as unchanged.
    write_file(area + "/GAME.ZIP", archive("PK\x03\x04", ""));  // no description of its own
    write_file(area + "/NOTES.TXT", "other notes");
    RunResult second = filemgr();
    ASSERT_EQ(second.exit_code, 0) << second.output;
    EXPECT_EQ(listing(), expected);
    for (const char* line : {" GAME.ZIP: unchanged\n", " NOTES.TXT: unchanged\n", " game.zip: archive\n", " notes.txt: listing\n",
                             "FILES.BBS: nothing to change\n"})
        EXPECT_NE(second.output.find(line), std::string::npos) << line << second.output;

    // With a file of the entry's own spelling beside it, an entry in capitals is that file's.
    write_file(area + "/FILES.BBS", "GAME.ZIP     The upload in capitals\r\n");
    RunResult third = filemgr();
    ASSERT_EQ(third.exit_code, 0) << third.output;
    // GAME.ZIP has no source of its own but keeps the entry that bears its exact name. game.zip
    // does not take that one over and gets a new line below it.
    EXPECT_EQ(listing(), "GAME.ZIP     The upload in capitals\r\ngame.zip     Great game\r\n");
}

// TAGWRITE reads a backslash as a folder separator: a folder whose name holds one
// would lead it to another folder. Such an area, RA folder or TAGWRITE is refused,
// and nothing outside the folders given is read or written.
TEST_F(Walk, AFolderWhoseNameHoldsABackslashIsRefusedAndNoOtherFolderIsTouched) {
    configure();
    // On Linux these are two folders: games inside new, and a single one whose name holds the
    // backslash. TAGWRITE would take the second path for the first, so both get a picture, and
    // only the ordinary one has a listing that could be damaged.
    std::string other = root / "new/games", odd = root / "new\\games";
    std::filesystem::create_directories(other);
    std::filesystem::create_directories(odd);
    std::filesystem::create_directories(root / "ra/x");
    std::filesystem::create_directories(root / "ra\\x");
    for (const std::string& folder : {other, odd}) write_file(folder + "/PIC.GIF", gif_640x480x256());
    write_file(other + "/FILES.BBS", "PIC.GIF      The other area's picture\r\n");
    std::filesystem::create_directories(root / "tw\\dir");
    std::filesystem::copy_file(tagwrite, root / "tw\\dir/TAGWRITE.EXE");
    struct Case {
        // The arguments are relative where it matters, and the program is started in folder. This
        // checks that the backslash is found in the resolved path and not only in what was typed.
        // In the fourth case new\games fits both folders, so it is refused as ambiguous, and in
        // the last the backslash comes in through TMPDIR.
        std::vector<std::string> arguments;
        std::string folder, message, tmpdir = "";
    } cases[] = {
        {{"--ra", ra, "--tagwrite", tagwrite, "."}, odd, "the area: " + odd + " holds a backslash in a name"},
        {{"--ra", ".", "--tagwrite", tagwrite, area}, root / "ra\\x", "RA's folder: " + root / "ra\\x" + " holds a backslash"},
        {{"--ra", ra, "--tagwrite", "TAGWRITE.EXE", area}, root / "tw\\dir", "TAGWRITE: " + root / "tw\\dir/TAGWRITE.EXE"},
        {{"--ra", ra, "--tagwrite", tagwrite, "new\\games"}, root.path(), "new\\games names two places: " + odd},
        {{"--tagwrite", tagwrite, area}, root.path(), "the temporary folder " + root / "ra\\x/filemgr-", root / "ra\\x"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> environment{"RA=", "TAGWRIGHT_BDA="};
        if (!c.tmpdir.empty()) environment.push_back("TMPDIR=" + c.tmpdir);
        RunResult walk = test_support::run(test_support::bin_dir() + "/filemgr", c.arguments, environment, "", c.folder);
        EXPECT_EQ(walk.exit_code, 2) << walk.output;
        EXPECT_NE(walk.output.find(c.message), std::string::npos) << c.message << "\n" << walk.output;
    }
    // The other area's listing is untouched and no new one has appeared in either area. ra/x is
    // where "ra\x" would lead when read the DOS way, and it has stayed empty.
    EXPECT_EQ(read_file(other + "/FILES.BBS"), "PIC.GIF      The other area's picture\r\n");
    EXPECT_FALSE(test_support::exists(odd + "/FILES.BBS"));
    EXPECT_FALSE(test_support::exists(area + "/FILES.BBS"));
    EXPECT_TRUE(std::filesystem::is_empty(root / "ra/x"));
    // The area reached as "new/games" is an ordinary one.
    RunResult plain = test_support::run(test_support::bin_dir() + "/filemgr", {"--ra", ra, "--tagwrite", tagwrite, "new/games"},
                                        {"RA=", "TAGWRIGHT_BDA="}, "", root.path());
    EXPECT_EQ(plain.exit_code, 0) << plain.output;
    EXPECT_EQ(read_file(other + "/FILES.BBS"), "PIC.GIF      [640x480x256] The other area's picture\r\n");
}
