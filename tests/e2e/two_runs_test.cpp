// TAGWRITE's two runs for every file of a small area, played as RA's file manager
// plays them: run, read the keys left in the BIOS data area, export the file's
// description into the buffer, run again, check the buffer and the closing keys.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shared/config_block.h"
#include "tests/support/test_support.h"

using test_support::exists;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

namespace {

using Keys = std::vector<std::uint16_t>;
// Each word is a BIOS key: the scan code in the high byte, the ASCII code in the low one. Enter is
// 1C0Dh (scan 1Ch, carriage return 0Dh) and Y is 1559h, while Alt-B, Down and Alt-F3 have no
// character and so end in 00.
constexpr std::uint16_t alt_b = 0x3000, enter = 0x1C0D, down = 0x5000, capital_y = 0x1559, alt_f3 = 0x6A00;
const Keys pass_one_keys{alt_b, enter, alt_f3};
// The two import scripts differ only in the Enter after Y: it belongs to a file that already had a
// description. Swapping them in a case makes the test fail even when the buffer is right.
const Keys import_new{alt_b, down, down, down, enter, capital_y, down, alt_f3};
const Keys import_over_old{alt_b, down, down, down, enter, capital_y, enter, down, alt_f3};
// Nothing to import: the script only moves on to the next file.
const Keys next_file{down, alt_f3};

using test_support::boot_state_bda;
using test_support::ring_keys;

// Fills the name up to 13 characters: PIC.GIF gets six spaces. A name longer than 13 would wrap
// the unsigned subtraction and make std::string throw.
std::string padded_name(const std::string& name) { return name + std::string(13 - name.size(), ' '); }

// Builds just enough GIF for its header to be read: the signature, width and height with the low
// byte first (640 is 0280h, so 80h 02h), the flag byte, then zeros in place of picture data.
std::string gif(unsigned width, unsigned height, unsigned colour_bits) {
    std::string bytes = "GIF89a";
    for (unsigned v : {width, height}) {
        bytes += static_cast<char>(v & 0xFF);
        bytes += static_cast<char>(v >> 8);
    }
    // The low three bits hold the colour bits less one: 8 bits give 87h, a table of 256 colours.
    // colour_bits must be 1 to 8.
    bytes += static_cast<char>(0x80 | (colour_bits - 1));
    return bytes + std::string(40, '\0');
}

// 8-bit mono at 22050 Hz: 88200 bytes of sound (RIFF size 88236) make 4 seconds.
std::string wav() {
    auto le32 = [](std::uint32_t v) {
        std::string s;
        for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i));
        return s;
    };
    // The sizes in the headers promise 88200 bytes of sound, but only 64 follow, so the 4 seconds
    // can come only from the headers: 88200 / 22050. The RIFF size is the sound plus 36 bytes of
    // headers. The strings with zero bytes need their explicit length, or they would end at the
    // first zero.
    return "RIFF" + le32(88236) + "WAVEfmt " + le32(16) + std::string("\x01\x00\x01\x00", 4) + le32(22050) +
           le32(22050) + std::string("\x01\x00\x08\x00", 4) + "data" + le32(88200) + std::string(64, '\x80');
}

// One file of the area and what both runs must do with it. The name also picks the payload file an
// archiver hands out.
struct FileCase {
    std::string name;
    std::string bytes;
    std::string exported;  // the description the file manager writes; empty: the placeholder
    std::string buffer;    // what the buffer holds after pass two
    Keys keys;             // the closing script of pass two
    std::vector<std::string> started;  // programs started in pass two: "PROGRAM arguments|folder"
};

// Adds test archivers and an editor to the installed TAGWRITE. The programs are shell scripts that
// log how they were called, so a test can compare command lines and folders as well as the buffer.
class TwoRuns : public ::testing::Test, protected test_support::TagwriteInstall {
protected:
    // These initialisers use dir from the base class, which is constructed before them.
    std::string archivers = dir / "arc";
    std::string payload = dir / "payload";
    std::string log = dir / "log";

    void SetUp() override {
        for (const std::string& folder : {archivers, payload}) std::filesystem::create_directories(folder);
        // The block's texts hold 40 characters: the temporary folder is drive T:.
        ConfigBlock block = creation_config_block();
        // Drive T: means the temporary folder only because tagwrite() below passes
        // TAGWRIGHT_DRIVE_T to each run.
        set_config_text(block.archivers_path, "T:\\ARC\\");
        set_config_text(block.editor_name, "T:\\ARC\\EDIT.EXE");
        test_support::append_config_block_to(program, block);

        // Every test archiver logs its command line and folder, then leaves the
        // description files the payload folder holds for the archive it was given.
        for (const char* name : {"PKUNZIP.EXE", "ARJ.EXE", "LHA.EXE", "PAK.EXE", "PKUNPAK.EXE", "RAR.EXE"}) {
            // The script takes as its archive the last argument with a slash in it, which the
            // requested names file_id.diz and desc.sdi lack. For /area/GAME.ZIP it copies
            // payload/GAME.ZIP.FILE_ID.DIZ to FILE_ID.DIZ in its current folder. The closing exit
            // 0 is needed because a missing DESC.SDI would otherwise leave the loop, and so the
            // script, with a failure code.
            std::string script = std::string("#!/bin/sh\nprintf '%s %s|%s\\n' ") + name + " \"$*\" \"$(pwd)\" >> '" + log +
                                 "'\nfor word in \"$@\"; do case \"$word\" in */*) archive=$(basename \"$word\");; esac; done\n"
                                 "for file in FILE_ID.DIZ DESC.SDI; do\n"
                                 "  [ -f '" + payload + "'/\"$archive.$file\" ] && cp '" + payload + "'/\"$archive.$file\" \"$file\"\n"
                                 "done\nexit 0\n";
            make_script(archivers + "/" + name, script);
        }
        // The editor adds a line to the buffer it is given.
        make_script(archivers + "/EDIT.EXE", "#!/bin/sh\nprintf 'EDIT.EXE %s|%s\\n' \"$*\" \"$(pwd)\" >> '" + log +
                                                 "'\nprintf '\\r\\nEdited' >> \"$1\"\n");
    }

    // Replaces a script of the same name; the mode lets it be started as a program.
    static void make_script(const std::string& path, const std::string& text) {
        write_file(path, text);
        chmod(path.c_str(), 0755);
    }

    // Resets the BIOS data area before each run, so that the keys read afterwards come from that
    // run alone. It hides the base class's function of the same name, hence the qualified call.
    test_support::RunResult tagwrite(const std::string& file) {
        write_file(bda, boot_state_bda());
        return TagwriteInstall::tagwrite({area + "/" + file, "3"}, {"TAGWRIGHT_DRIVE_T=" + dir.path()});
    }

    // Returns the logged calls and deletes the log, so that the next file starts with an empty
    // one. No log means no program was started.
    std::vector<std::string> started() {
        std::vector<std::string> lines;
        std::string all = exists(log) ? read_file(log) : "";
        std::filesystem::remove(log);
        for (std::size_t at = 0, end; (end = all.find('\n', at)) != std::string::npos; at = end + 1)
            lines.push_back(all.substr(at, end - at));
        return lines;
    }

    // Both runs for one file; returns what pass two showed.
    std::string describe(const FileCase& c) {
        SCOPED_TRACE(c.name);
        test_support::RunResult first = tagwrite(c.name);
        EXPECT_EQ(first.exit_code, 0);
        EXPECT_EQ(ring_keys(read_file(bda)), pass_one_keys);
        EXPECT_TRUE(exists(marker));
        // describe() itself does not remove the buffer of the file before, so from the second file
        // on this also checks that the old one is gone after the first run.
        EXPECT_FALSE(exists(buffer));

        write_file(buffer, c.exported.empty() ? padded_name(c.name) + "\r\n" : c.exported);
        test_support::RunResult second = tagwrite(c.name);
        EXPECT_EQ(second.exit_code, 0);
        EXPECT_EQ(ring_keys(read_file(bda)), c.keys);
        EXPECT_FALSE(exists(marker));
        EXPECT_EQ(read_file(buffer), c.buffer);
        // The log is read only here, after both runs, so a program started as early as the first
        // run would show up as an extra entry.
        EXPECT_EQ(started(), c.started);
        for (const char* left : {"FILE_ID.DIZ", "TAGWRITE.$$$"}) EXPECT_FALSE(exists(ra + "/" + left)) << left;
        return second.output;
    }
};

TEST_F(TwoRuns, EveryKindOfFileInOneArea) {
    // README.TXT's description goes on over two more lines: one indented by 13 spaces, and one
    // that starts at the margin with a small letter. Both must reach the buffer without the
    // indent.
    std::string listing = padded_name("README.TXT") + "How to install\r\n" + std::string(13, ' ') + "and play\r\n" +
                          "setup notes in small letters\r\n" + padded_name("BROKEN.GIF") + "Listed picture\r\n" +
                          padded_name("OTHER.ZIP") + "Not this one\r\n";
    write_file(area + "/FILES.BBS", listing);
    // The line end and the 1Ah end-of-file mark after the last line must not reach the buffer.
    write_file(payload + "/GAME.ZIP.FILE_ID.DIZ", "Great game\r\nTwo levels\r\n\x1a");
    write_file(payload + "/TOOLS.ARJ.DESC.SDI", "Tools\nfor Linux\n");  // LF line ends
    // This text must lose: MUSIC.ADS in the area describes MUSIC.LHA, and its words go to the
    // editor instead.
    write_file(payload + "/MUSIC.LHA.FILE_ID.DIZ", "From the archive");

    const std::string game = area + "/GAME.ZIP", tools = area + "/TOOLS.ARJ", music = area + "/MUSIC.LHA";
    // The tail of an archiver's log line: the two names asked for, and RA's folder as the current
    // one.
    const std::string asks = " file_id.diz desc.sdi|" + ra;
    const FileCase cases[] = {
        {"GAME.ZIP", "PK\x03\x04 zip", "", "Great game\r\nTwo levels", import_new, {"PKUNZIP.EXE " + game + asks}},
        {"TOOLS.ARJ", std::string("\x60\xEA") + " arj data", "Old words\r\n", "Tools\r\nfor Linux", import_over_old,
         {"ARJ.EXE e " + tools + asks}},
        {"EMPTY.ZIP", "PK\x03\x04 zip", "", "", next_file, {"PKUNZIP.EXE " + area + "/EMPTY.ZIP" + asks}},
        {"MUSIC.LHA", "xx-lh5- lha", "", "Song one\r\nSong two\r\nEdited", import_new,
         {"LHA.EXE e " + music + asks, "EDIT.EXE " + buffer + "|" + std::filesystem::current_path().string()}},
        {"MUSIC.ADS", "Song one\r\nSong two\r\n", "", "Description of MUSIC.LHA", import_new, {}},
        {"PIC.GIF", gif(640, 480, 8), "Nice picture\r\nsecond line\r\n", "[640x480x256] Nice picture\r\nsecond line\r\n",
         import_over_old, {}},
        {"SOUND.WAV", wav(), "", "[4.0sec@22050Hz]", import_new, {}},
        {"SONG.MOD", "Space debris" + std::string(8, '\0') + std::string(1080, '\x01'), "Great tune\r\n",
         "Great tune (Space debris)\r\n", import_over_old, {}},
        {"README.TXT", "text", "", "How to install\r\nand play\r\nsetup notes in small letters", import_new, {}},
        {"BROKEN.GIF", "not a picture", "Old words\r\n", "Listed picture", import_over_old, {}},
        {"NOTHING.DAT", "data", "", "", next_file, {}},
        {"KEPT.DAT", "data", "Kept words\r\n", "Kept words\r\n", next_file, {}},
    };
    // All files must exist before the first run, since MUSIC.LHA comes before the MUSIC.ADS it
    // depends on.
    for (const FileCase& c : cases) write_file(area + "/" + c.name, c.bytes);
    for (const FileCase& c : cases) {
        std::string shown = describe(c);
        bool archive = c.name == "GAME.ZIP" || c.name == "TOOLS.ARJ" || c.name == "EMPTY.ZIP" || c.name == "MUSIC.LHA";
        // The message must appear for the four archives, EMPTY.ZIP included, although it yields no
        // description, and for no other file.
        EXPECT_EQ(shown.find("Executing: T:\\ARC\\") != std::string::npos, archive) << c.name << "\n" << shown;
    }
}

// The archiver here leaves FILE_ID.DIZ as a symbolic link to a file outside. The description must
// then come from FILES.BBS.
TEST_F(TwoRuns, ArchiveLinkToAFileOutsideIsNeverImported) {
    write_file(dir / "secret", "private words");
    // Takes the place of SetUp's PKUNZIP.EXE and logs nothing, which is why the case below expects
    // no started programs.
    make_script(archivers + "/PKUNZIP.EXE", "#!/bin/sh\nln -s '" + (dir / "secret") + "' FILE_ID.DIZ\n");
    write_file(area + "/FILES.BBS", padded_name("GAME.ZIP") + "Listed game\r\n");
    write_file(area + "/GAME.ZIP", "PK\x03\x04 zip");
    describe({"GAME.ZIP", "", "", "Listed game", import_new, {}});
    // Removing the leftover FILE_ID.DIZ must take away the link and leave its target as it was.
    EXPECT_EQ(read_file(dir / "secret"), "private words");
}

}  // namespace
