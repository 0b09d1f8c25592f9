/*
 * Exercises the host side of the platform layer against real files, programs and memory. The file
 * tests build a temporary tree through the host, pass DOS spellings to the platform calls, then
 * read the result back through host paths, so the calls are not checked only against themselves.
 * Environment variables, the current directory and the BIOS data area belong to the whole process,
 * so the tests that change them set them back before they end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/host/host_controls.h"
#include "platform/host/host_paths.h"
#include "platform/platform.h"
#include "tests/support/test_support.h"

using test_support::dos;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

namespace {

// Sets an environment variable for one test and puts the old value back.
struct ScopedEnv {
    std::string name;
    std::string old;
    // Tells a variable that was unset from one that was set to nothing; both leave old empty, but
    // the destructor must remove the first and restore the second.
    bool had;
    ScopedEnv(const std::string& n, const std::string& value) : name(n) {
        const char* v = std::getenv(n.c_str());
        had = v != nullptr;
        // The value is copied before setenv runs, because the pointer from getenv may no longer
        // hold it afterwards.
        old = v ? v : "";
        setenv(n.c_str(), value.c_str(), 1);
    }
    ~ScopedEnv() { had ? setenv(name.c_str(), old.c_str(), 1) : unsetenv(name.c_str()); }
};

// A small tree with mixed-case names, so a lookup in another letter case can only succeed by
// searching the folders. The TempDir member removes it all when the test ends.
struct Area {
    TempDir dir;
    Area() {
        // mkdir makes one level at a time, so the parent comes first, and write_file needs both
        // folders to be there.
        mkdir((dir / "Files").c_str(), 0755);
        mkdir((dir / "Files/Games").c_str(), 0755);
        write_file(dir / "Files/Games/Doom.Zip", "doom");
    }
};

TEST(HostPaths, LinuxAndDosFormsInAnyLetterCaseReachTheSameFile) {
    Area area;
    std::string real = area.dir / "Files/Games/Doom.Zip";
    // The spellings are exact, all capitals, mixed separators and doubled separators. The
    // temporary folder's own part keeps its true case in all four.
    for (std::string written : {area.dir.path() + "/Files/Games/Doom.Zip", area.dir.path() + "/FILES/GAMES/DOOM.ZIP",
                                area.dir.path() + "/files\\games\\doom.zip", area.dir.path() + "/Files//games\\\\Doom.Zip"}) {
        EXPECT_EQ(host::host_path(written), real) << written;
        // dos() turns the leading part into backslashes too, so here the whole absolute path
        // arrives in DOS form.
        EXPECT_EQ(host::host_path(std::string(dos(written).view())), real) << written;
    }
    // A new name keeps the spelling the program gave it.
    EXPECT_EQ(host::host_path(area.dir.path() + "\\FILES\\New.Txt"), area.dir / "Files/New.Txt");
}

// Needs a file system that tells letter case apart; on one that does not, the three writes would
// land in a single file.
TEST(HostPaths, ExactNameWinsThenFirstInByteOrder) {
    TempDir dir;
    write_file(dir / "readme", "lower");
    write_file(dir / "README", "upper");
    write_file(dir / "ReadMe", "mixed");
    EXPECT_EQ(host::host_path(dir.path() + "\\readme"), dir / "readme");
    EXPECT_EQ(host::host_path(dir.path() + "\\rEADME"), dir / "README");  // "README" < "ReadMe" < "readme"
}

TEST(HostPaths, DriveLetterReachesItsFolder) {
    Area area;
    // The variable's last letter names the drive and its value the folder that stands as the
    // drive's root. The mapping lasts until the test ends.
    ScopedEnv drive("TAGWRIGHT_DRIVE_Q", area.dir.path());
    EXPECT_EQ(host::host_path("Q:\\FILES\\GAMES\\DOOM.ZIP"), area.dir / "Files/Games/Doom.Zip");
    EXPECT_EQ(host::host_path("q:\\files"), area.dir / "Files");
    EXPECT_EQ(host::host_path("Z:\\FILES"), "");  // an unmapped drive names nothing
    // The way back: a host path below the mapped folder gets the drive letter and keeps its
    // spelling on disk. The mapped folder itself keeps the backslash, since "Q:" alone would not
    // name the root.
    EXPECT_EQ(host::dos_view(area.dir / "Files/Games"), "Q:\\Files\\Games");
    EXPECT_EQ(host::dos_view(area.dir.path()), "Q:\\");
    platform::File file = platform::open_read("Q:\\FILES\\GAMES\\DOOM.ZIP");
    ASSERT_NE(file, platform::no_file);
    platform::file_close(file);
    EXPECT_EQ(platform::open_read("Z:\\FILES\\GAMES\\DOOM.ZIP"), platform::no_file);
}

// A sound of hours or a disc image passes 4 GB; its size and its last bytes are
// reached without a cut to 32 bits (the file is sparse: it takes no disk).
TEST(HostFiles, SizeAndSeekPastFourGigabytes) {
    TempDir dir;
    // 5 GB is 5368709120. Cut to 32 bits it would become 1073741824, so a narrowed size or offset
    // gives a plainly different answer.
    constexpr std::uint64_t size = 5ull << 30;
    {
        // The inner block closes the stream, so all bytes are written before the file is opened
        // for reading.
        std::ofstream out(dir / "big.bin", std::ios::binary);
        // Three bytes written at size - 3 end exactly at size, and the gap before them stays a
        // hole.
        out.seekp(static_cast<std::streamoff>(size - 3));
        out << "END";
    }
    platform::File file = platform::open_read(dos(dir / "BIG.BIN"));
    ASSERT_NE(file, platform::no_file);
    EXPECT_EQ(platform::file_size(file), size);
    char bytes[3] = {};
    EXPECT_TRUE(platform::file_seek(file, size - 3));
    EXPECT_EQ(platform::file_read(file, bytes, sizeof bytes), 3);
    EXPECT_EQ(std::string(bytes, 3), "END");
    platform::file_close(file);
}

TEST(HostFiles, ReadSeekSizeAndCreate) {
    TempDir dir;
    write_file(dir / "data.bin", "0123456789");
    platform::File file = platform::open_read(dos(dir / "DATA.BIN"));
    ASSERT_NE(file, platform::no_file);
    EXPECT_EQ(platform::file_size(file), 10u);
    char bytes[8] = {};
    EXPECT_TRUE(platform::file_seek(file, 6));
    // From offset 6 of 10 only four bytes are left, so a request for 8 returns 4. The next read,
    // at the end of the file, returns 0 and not an error.
    EXPECT_EQ(platform::file_read(file, bytes, sizeof bytes), 4);
    EXPECT_EQ(std::string(bytes, 4), "6789");
    EXPECT_EQ(platform::file_read(file, bytes, sizeof bytes), 0);
    platform::file_close(file);

    // The capitals must find data.bin and not make a second file beside it, which is why the
    // result is read back under the small-letter name.
    platform::File out = platform::create_file(dos(dir / "DATA.BIN"));  // truncates the existing file
    ASSERT_NE(out, platform::no_file);
    EXPECT_TRUE(platform::file_write(out, "ab", 2));
    platform::file_close(out);
    EXPECT_EQ(read_file(dir / "data.bin"), "ab");
    EXPECT_EQ(platform::open_read(dos(dir.path())), platform::no_file);  // a folder is not a file
}

// A link planted at the name of a file a program creates (TAGWRITE's TAGWRITE.$$$,
// say) is replaced; the file it names stays as it was.
TEST(HostFiles, CreatingNeverWritesThroughALink) {
    // The lambdas capture nothing, so they convert to plain function pointers and give both kinds
    // of link one signature.
    const struct {
        const char* name;
        int (*plant)(const char* outside, const char* at);
    } links[] = {
        {"symbolic link", [](const char* outside, const char* at) { return symlink(outside, at); }},
        {"hard link", [](const char* outside, const char* at) { return link(outside, at); }},
    };
    for (const auto& planted : links) {
        SCOPED_TRACE(planted.name);
        // A fresh folder for each kind, so the second link is not planted where the first run left
        // its file.
        TempDir dir;
        write_file(dir / "outside", "secret");
        ASSERT_EQ(planted.plant((dir / "outside").c_str(), (dir / "TAGWRITE.$$$").c_str()), 0);
        platform::File out = platform::create_file(dos(dir / "TAGWRITE.$$$"));
        ASSERT_NE(out, platform::no_file);
        EXPECT_TRUE(platform::file_write(out, "kept lines", 10));
        EXPECT_TRUE(platform::file_close(out));
        // For the hard link this is the telling check: both names are regular files, so only the
        // untouched content shows that the new file is a separate one.
        EXPECT_EQ(read_file(dir / "outside"), "secret");
        EXPECT_EQ(read_file(dir / "TAGWRITE.$$$"), "kept lines");
        EXPECT_TRUE(platform::is_regular_file(dos(dir / "TAGWRITE.$$$")));
    }
}

TEST(HostFiles, RegularFileTestDoesNotFollowLinks) {
    TempDir dir;
    write_file(dir / "real", "x");
    ASSERT_EQ(symlink((dir / "real").c_str(), (dir / "link").c_str()), 0);
    EXPECT_TRUE(platform::is_regular_file(dos(dir / "real")));
    // The link's target is a regular file, so a test that followed links would answer true here.
    EXPECT_FALSE(platform::is_regular_file(dos(dir / "link")));
    EXPECT_FALSE(platform::is_regular_file(dos(dir.path())));
    EXPECT_FALSE(platform::is_regular_file(dos(dir / "missing")));
}

TEST(HostFiles, RewriteFileBytesInPlaceAndAtTheEnd) {
    TempDir dir;
    write_file(dir / "f", "abcdef");
    EXPECT_TRUE(platform::rewrite_file_bytes(dos(dir / "f"), 2, "XY", 2));
    EXPECT_EQ(read_file(dir / "f"), "abXYef");
    // Offset 6 equals the file's length, so the two bytes extend it from 6 to 8. The later offset
    // 9 lies beyond 8 and would leave a gap.
    EXPECT_TRUE(platform::rewrite_file_bytes(dos(dir / "f"), 6, "gh", 2));
    EXPECT_EQ(read_file(dir / "f"), "abXYefgh");
    EXPECT_FALSE(platform::rewrite_file_bytes(dos(dir / "f"), 9, "!", 1));  // past the end: refused
    EXPECT_FALSE(platform::rewrite_file_bytes(dos(dir / "missing"), 0, "!", 1));
    EXPECT_EQ(read_file(dir / "f"), "abXYefgh");
}

TEST(HostFolders, ChangeAndReadBackTheCurrentDirectory) {
    Area area;
    // Kept so that the test can leave the temporary folder before it is removed; later tests would
    // otherwise run in a folder that is gone.
    Text before = platform::current_directory();
    ASSERT_TRUE(platform::change_directory(dos(area.dir / "FILES")));
    // The answer has the spelling on disk, "Files", and not the "FILES" that was asked for.
    EXPECT_EQ(platform::current_directory(), dos(area.dir / "Files"));
    {
        // While the drive is mapped the same tree is shown under R:, and the closing backslash of
        // the request is dropped. The mapping ends with this block.
        ScopedEnv drive("TAGWRIGHT_DRIVE_R", area.dir.path());
        ASSERT_TRUE(platform::change_directory("R:\\files\\games\\"));
        EXPECT_EQ(platform::current_directory(), "R:\\Files\\Games");
    }
    EXPECT_FALSE(platform::change_directory(dos(area.dir / "nothing")));
    ASSERT_TRUE(platform::change_directory(before));
    EXPECT_EQ(platform::current_directory(), before);
}

TEST(HostPrograms, ArgumentsArriveWithoutAShellAndPathsAreMapped) {
    TempDir dir;
    // The script writes each argument in brackets on its own line, so wrong splitting shows. "$0"
    // is the path it was started by, which puts the output beside it.
    write_file(dir / "Echo.Sh", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$0.out\"\n");
    // write_file gives no execute permission, and without it the script could not be started.
    chmod((dir / "Echo.Sh").c_str(), 0755);
    mkdir((dir / "Area").c_str(), 0755);
    write_file(dir / "Area/Game.Zip", "");
    // Two spaces after "e" must not yield an empty argument, and the path must arrive in host form
    // with its case on disk. The rest would be expanded or split by a shell but has to arrive
    // letter for letter, single quotes included.
    Text tail = Text("e  ") + dos(dir / "AREA/GAME.ZIP") + " $HOME ;ls `id` *  a&b 'q'";
    ASSERT_TRUE(platform::run_program(dos(dir / "ECHO.SH"), tail));
    EXPECT_EQ(read_file(dir / "Echo.Sh.out"),
              "[e]\n[" + (dir / "Area/Game.Zip") + "]\n[$HOME]\n[;ls]\n[`id`]\n[*]\n[a&b]\n['q']\n");

    EXPECT_FALSE(platform::run_program(dos(dir / "MISSING.EXE"), "x"));
    write_file(dir / "plain.txt", "not a program");
    // The file exists but has neither execute permission nor a "#!" line, so being found is not
    // enough to count as run.
    EXPECT_FALSE(platform::run_program(dos(dir / "plain.txt"), "x"));
}

TEST(HostPrograms, CommandTailIsPassedWholeAndAQuotedWordIsOneArgument) {
    // DOS cuts a tail at 126 characters; the host passes what a text holds, so a
    // long path is never cut into another file's name.
    TempDir dir;
    write_file(dir / "count.sh", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > \"$0.out\"\n");
    chmod((dir / "count.sh").c_str(), 0755);
    ASSERT_TRUE(platform::run_program(dos(dir / "count.sh"), Text(std::string(200, 'w'))));
    EXPECT_EQ(read_file(dir / "count.sh.out"), "[" + std::string(200, 'w') + "]");
    // Double quotes hold words with spaces together and are themselves removed, so the tail gives
    // three arguments.
    ASSERT_TRUE(platform::run_program(dos(dir / "count.sh"), Text("e \"my files/Star Trader v2.1.zip\" file_id.diz")));
    EXPECT_EQ(read_file(dir / "count.sh.out"), "[e][my files/Star Trader v2.1.zip][file_id.diz]");
    // A quote that is never closed counts as an ordinary character, so the space after it still
    // splits the tail in two.
    ASSERT_TRUE(platform::run_program(dos(dir / "count.sh"), Text("\"unclosed word")));
    EXPECT_EQ(read_file(dir / "count.sh.out"), "[\"unclosed][word]");
}

TEST(HostPrograms, ArgumentsAndEnvironmentAreShownTheDosWay) {
    // The list leaves out the program's name: its first entry is argument 1. An index past the end
    // gives an empty text.
    host_test::set_arguments({"/srv/files/Pic.gif", "3"});
    EXPECT_EQ(platform::argument(1), "\\srv\\files\\Pic.gif");
    EXPECT_EQ(platform::argument(2), "3");
    EXPECT_EQ(platform::argument(3), "");
    ScopedEnv ra("RA", "/srv/bbs/ra");
    EXPECT_EQ(platform::environment("RA"), "\\srv\\bbs\\ra");
    EXPECT_EQ(platform::environment("TAGWRIGHT_NO_SUCH_VARIABLE"), "");
}

TEST(HostBiosDataArea, TestAreaInMemoryAndBootState) {
    std::uint8_t area[256];
    // The array starts with undefined content, so it is filled before the platform calls are
    // pointed at it.
    host_test::boot_state_bda(area);
    host_test::use_bda(area);
    EXPECT_EQ(platform::bda_read_word(0x1A), 0x1E);
    EXPECT_EQ(platform::bda_read_word(0x1C), 0x1E);
    EXPECT_EQ(platform::bda_read_word(0x80), 0x1E);
    EXPECT_EQ(platform::bda_read_word(0x82), 0x3E);
    EXPECT_EQ(platform::bda_read_word(0x63), 0x3D4);
    EXPECT_EQ(platform::bda_read_byte(0x17), 0);
    // Words are stored low byte first: 0x1C0D puts 0x0D at 0x1E and 0x1C at 0x1F.
    platform::bda_write_word(0x1E, 0x1C0D);
    EXPECT_EQ(area[0x1E], 0x0D);
    EXPECT_EQ(area[0x1F], 0x1C);
    // The array ends with this function, so the platform must let go of it here.
    host_test::use_bda(nullptr);
}

}  // namespace
