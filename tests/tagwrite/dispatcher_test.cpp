/*
 * Runs describe_target() on real files, with shell scripts in place of the DOS archivers, and
 * checks the description buffer, the description_written flag and the log of started programs. A
 * test first sets a target, then a placeholder or exported description, because that step compares
 * with the target's name, and then calls describe(). Together the tests pin the order of the
 * steps: archive signature, action for the extension, then the FILES.BBS listing if nothing was
 * written. The run state is global, so the flag carries over from one case to the next unless a
 * test resets it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <unistd.h>

#include <string>

#include "platform/platform.h"
#include "tagwrite/dispatcher.h"
#include "tagwrite/kind_actions.h"
#include "tests/tagwrite/describe_area.h"

namespace {

using describe_area::Area;
using test_support::dos;
using test_support::read_file;
using test_support::write_file;
using Lines = std::vector<std::string>;

// The flag byte is 0x80 for a colour table plus the table's bits less one: 8 bits give 0x87 and
// 256 colours, 4 give 0x83 and 16.
std::string gif(unsigned width, unsigned height, unsigned colour_bits) {
    std::string h = "GIF87a";
    h += static_cast<char>(width & 0xFF);
    h += static_cast<char>(width >> 8);
    h += static_cast<char>(height & 0xFF);
    h += static_cast<char>(height >> 8);
    h += static_cast<char>(0x80 | (colour_bits - 1));
    return h + std::string(20, '\0');
}

// The filler carries the file past 1084, where a module's signature ends. It is not NUL, so a
// caller must pad a title to 20 bytes or filler runs into it.
std::string module(const std::string& title_bytes) { return title_bytes + std::string(1100, '\x01'); }

const std::string nul8(8, '\0');

// The cases sit on the edges: the recognised ones have just the 7 bytes needed, and -lh5- counts
// at offset 2 but not at 1. The ZIP literal is split because 567 would otherwise be read as part
// of the hex escape.
TEST(ArchiveSignature, FirstBytesOfTheFile) {
    test_support::TempDir dir;
    struct {
        std::string bytes;
        ArchiveSignature signature;
    } cases[] = {
        {std::string("\x60\xEA") + "12345", ArchiveSignature::arj},
        {"PK\x03\x04" "567", ArchiveSignature::zip},
        {"xx-lh5-", ArchiveSignature::lha},
        {"xx-LH5-", ArchiveSignature::unknown},  // small letters only
        {"x-lh5--", ArchiveSignature::unknown},
        {"PK3456", ArchiveSignature::unknown},   // fewer than 7 bytes
        {"", ArchiveSignature::unknown},
    };
    for (const auto& c : cases) {
        write_file(dir / "F", c.bytes);
        EXPECT_EQ(sniff_archive_signature(dos(dir / "F")), c.signature) << c.bytes;
    }
    EXPECT_EQ(sniff_archive_signature(dos(dir / "MISSING")), ArchiveSignature::unknown);
}

class Dispatch : public Area {
protected:
    // A FILES.BBS entry for the target, to show whether the lookup ran.
    void listed(const std::string& description) {
        // The name is padded to 13 characters, so GAME.ZIP gets 5 spaces. With a name longer than
        // 13 the unsigned subtraction would wrap, so such a name needs its own way to write the
        // entry.
        std::string name(run.target_name.view());
        write_file(files + "/FILES.BBS", name + std::string(13 - name.size(), ' ') + description + "\r\n");
    }
    std::string describe() {
        // describe_target() takes everything from the run state, so target() and then
        // placeholder() or exported() must come first.
        testing::internal::CaptureStdout();
        describe_target();
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(Dispatch, CompanionFilesDescribeThemselves) {
    struct {
        const char* name;
        const char* expected;
    } cases[] = {{"FOO.ADS", "Description of FOO.LHA"},
                 {"FOO.SDA", "Description of FOO.SDN"},
                 {"my tools.v2.ads", "Description of my tools.v2.LHA"},
                 // DOS reads the last three characters; the host the extension after the last dot.
                 {"XADS", platform::long_names ? "listed" : "Description of LHA"}};
    for (const auto& c : cases) {
        run.description_written = false;
        // Both companion switches are off, yet the files still describe themselves: the switches
        // govern importing a companion for an archive, not this.
        run.config.retrieve_ads = run.config.retrieve_sda = 0;
        target(c.name, "text");
        placeholder();
        // The minimum keeps the padding at 0 for the 15 characters of my tools.v2.ads. The entry's
        // text may appear just where the name was not taken for a companion.
        write_file(files + "/FILES.BBS", std::string(c.name) + std::string(13 - std::min<std::size_t>(13, std::strlen(c.name)), ' ') + "listed\r\n");
        describe();
        EXPECT_TRUE(run.description_written) << c.name;
        EXPECT_EQ(buffer_bytes(), c.expected);
    }
}

TEST_F(Dispatch, ZipSignatureRunsPkunzipInRaFolderAndImportsItsDescription) {
    archiver("PKUNZIP.EXE", {{"FILE_ID.DIZ", "Great game\r\nTwo levels\r\n"}});
    target("GAME.ZIP", "PK\x03\x04 rest of a zip");
    placeholder();
    std::string shown = describe();
    std::string host_target = files + "/GAME.ZIP";
    // The folder in the log matters: the archiver unpacks into its current folder, and the
    // description is looked for in RA's.
    EXPECT_EQ(started(), Lines{"PKUNZIP.EXE " + host_target + " file_id.diz desc.sdi|" + ra});
    EXPECT_EQ(buffer_bytes(), "Great game\r\nTwo levels");
    EXPECT_TRUE(run.description_written);
    // Left behind, it could be taken for the description of the next archive.
    EXPECT_FALSE(test_support::exists(ra + "/FILE_ID.DIZ"));
    // The message shows the DOS path of the target, though the program received the host path.
    EXPECT_EQ(shown, "Executing: " + std::string(run.config.archivers_path.chars, run.config.archivers_path.length) +
                         "PKUNZIP.EXE\nFound FILE_ID.DIZ in file " + target_dos_path() + "\n");
    EXPECT_EQ(std::filesystem::current_path(), start_directory);
}

TEST_F(Dispatch, ArchivesWithoutKnownSignatureRunNoArchiverAndFallBackToTheListing) {
    for (const char* name : {"A.ZIP", "A.ARJ", "A.LZH"}) {
        // The archivers are installed although none may run, so that a wrong start shows up in the
        // log.
        archiver("PKUNZIP.EXE");
        archiver("ARJ.EXE");
        archiver("LHA.EXE");
        run.description_written = false;
        target(name, "no signature here");
        placeholder();
        listed("From the listing");
        describe();
        EXPECT_EQ(started(), Lines{}) << name;
        EXPECT_EQ(buffer_bytes(), "From the listing") << name;
    }
}

// Two starts mean that both steps ran a program. A.SDN with ZIP bytes starts PKUNZIP for its
// signature and then PAK for its extension, while A.LHA with a companion starts LHA once, because
// the companion takes the place of the extension's action.
TEST_F(Dispatch, SignatureStepRunsBeforeTheExtensionAction) {
    struct Case {
        const char* name;
        std::string bytes;
        bool companion;
        Lines programs;  // program and first argument of each start
    } cases[] = {
        {"A.LHA", "xx-lh5- data", false, {"LHA.EXE e", "LHA.EXE e"}},
        {"A.SDN", "\x60\xEA" "arj data", false, {"ARJ.EXE e", "ARJ.EXE e"}},
        {"A.SDN", "other data", false, {"PAK.EXE e"}},
        {"A.SDN", "PK\x03\x04 zip data", false, {"PKUNZIP.EXE", "PAK.EXE e"}},
        {"A.LHA", "xx-lh5- data", true, {"LHA.EXE e"}},
        {"A.ARC", "PK\x03\x04 zip data", false, {"PKUNZIP.EXE", "PKUNPAK.EXE"}},
        {"A.GIF", "PK\x03\x04 zip data", false, {"PKUNZIP.EXE"}},
        {"A.RAR", "rar data", false, {"RAR.EXE x"}},
        {"A.HYP", "hyp data", false, {"HYPER.EXE -x"}},
    };
    for (const char* program : {"PKUNZIP.EXE", "ARJ.EXE", "LHA.EXE", "PAK.EXE", "PKUNPAK.EXE", "RAR.EXE", "HYPER.EXE"})
        archiver(program);
    for (const Case& c : cases) {
        // The scripts append to the log, and a companion left from an earlier case would change
        // the later ones.
        std::filesystem::remove(log);
        std::filesystem::remove(files + "/A.ADS");
        run.description_written = false;
        target(c.name, c.bytes);
        if (c.companion) write_file(files + "/A.ADS", "companion");
        placeholder();
        describe();
        Lines programs;
        // Cuts at the second space, so "LHA.EXE e" remains of a longer line.
        for (const std::string& line : started()) programs.push_back(line.substr(0, line.find(' ', line.find(' ') + 1)));
        // PKUNZIP and PKUNPAK get the archive's path first, which varies with the temporary
        // folder, so anything with a slash is cut back to the program name.
        for (std::string& p : programs)
            if (p.find('/') != std::string::npos) p = p.substr(0, p.find(' '));
        EXPECT_EQ(programs, c.programs) << c.name << " " << c.bytes;
    }
}

// The signature step imports the archive's text, then the companion replaces it. The test leaves
// retrieve_ads as creation_config_block() sets it and so depends on that default.
TEST_F(Dispatch, CompanionIsImportedOverTheArchiveAndOpenedInTheEditor) {
    archiver("LHA.EXE", {{"FILE_ID.DIZ", "from the archive"}});
    archiver("EDIT.EXE");
    set_config_text(run.config.editor_name, dos(archivers + "/EDIT.EXE"));
    target("A.LHA", "xx-lh5- data");
    write_file(files + "/A.ADS", "line one\r\nline two\r\n");
    placeholder();
    describe();
    EXPECT_EQ(buffer_bytes(), "line one\r\nline two");
    Lines programs = started();
    // Ends the test on a wrong count, since programs[1] is read next.
    ASSERT_EQ(programs.size(), 2u);
    // Unlike an archiver, the editor runs in the start directory.
    EXPECT_EQ(programs[1], "EDIT.EXE " + buffer + "|" + start_directory);
    EXPECT_TRUE(test_support::exists(files + "/A.ADS"));
}

TEST_F(Dispatch, CompanionSwitchedOffOrMissingRunsTheArchiver) {
    archiver("PAK.EXE", {{"DESC.SDI", "from pak"}});
    for (bool present : {false, true}) {
        run.description_written = false;
        // Each round takes away one of two conditions: first the switch is on without a file, then
        // the file is there with the switch off.
        run.config.retrieve_sda = present ? 0 : 1;
        target("A.SDN", "plain data");
        std::filesystem::remove(files + "/A.SDA");
        if (present) write_file(files + "/A.SDA", "companion");
        placeholder();
        describe();
        EXPECT_EQ(buffer_bytes(), "from pak") << present;
    }
}

TEST_F(Dispatch, GateSwitchOffOrMissingTargetLeavesOnlyTheListing) {
    archiver("PKUNZIP.EXE", {{"FILE_ID.DIZ", "from the archive"}});
    target("GAME.ZIP", "PK\x03\x04 data");
    placeholder();
    listed("From the listing");
    // Entry 18 gates .ZIP. With it off even the signature step is skipped, as the empty list of
    // starts at the end confirms for both halves.
    run.config.extension_enabled[18] = 0;
    describe();
    EXPECT_EQ(buffer_bytes(), "From the listing");

    run.config.extension_enabled[18] = 1;
    run.description_written = false;
    std::filesystem::remove(files + "/GAME.ZIP");
    // Calling target() again would write the file back; the run state still names the one just
    // removed.
    placeholder();
    describe();
    EXPECT_EQ(buffer_bytes(), "From the listing");
    EXPECT_EQ(started(), Lines{});
}

struct MergeCase {
    const char* what;
    const char* name;
    std::string bytes;
    std::string exported;  // empty: the placeholder
    std::string buffer;
    bool written;
};

TEST_F(Dispatch, PictureSoundAndModuleMerges) {
    // The RIFF size, 0x15824 = 88100, is the one length given. At 22050 bytes a second that is
    // 3.995 seconds, shown as 4.0.
    std::string wav = "RIFF" + std::string("\x24\x58\x01\x00", 4) + "WAVEfmt " + std::string(8, '\0') +
                      std::string("\x22\x56\x00\x00\x22\x56\x00\x00", 8) + std::string(20, '\0');
    // A description that already holds the tag's values, even in another order, stays as it is but
    // counts as written. One kept because the picture was not recognised or the module has no
    // title does not, which leaves the way open for the listing. A merged module line gets a line
    // end even when nothing follows it.
    const MergeCase cases[] = {
        {"picture, placeholder", "PIC.GIF", gif(640, 480, 8), "", "[640x480x256]", true},
        {"picture before a description", "PIC.GIF", gif(640, 480, 8), "Nice picture", "[640x480x256] Nice picture", true},
        {"picture already described", "PIC.GIF", gif(640, 480, 8), "256 colours, 640 by 480", "256 colours, 640 by 480", true},
        {"the lines after the first stay", "PIC.GIF", gif(640, 480, 8), "Nice picture\r\nsecond\r\nthird\r\n",
         "[640x480x256] Nice picture\r\nsecond\r\nthird\r\n", true},
        {"a final line end alone adds nothing", "PIC.GIF", gif(640, 480, 8), "Nice picture\r\n", "[640x480x256] Nice picture", true},
        {"unrecognised picture leaves the description", "PIC.GIF", "not a picture", "Nice picture\r\nsecond",
         "Nice picture\r\nsecond", false},
        {"unrecognised picture, placeholder", "PIC.GIF", "not a picture", "", "", false},
        {"sound, placeholder", "S.WAV", wav, "", "[4.0sec@22050Hz]", true},
        {"sound tag already there", "S.WAV", wav, "Voice [4.0sec@22050Hz]\r\nmore", "Voice [4.0sec@22050Hz]\r\nmore", true},
        {"module, placeholder", "S.MOD", module("Space debris" + nul8), "", "IBM/Amiga Music Module: Space debris\r\n", true},
        {"module after a description", "S.MOD", module("Space debris" + nul8), "Great tune", "Great tune (Space debris)\r\n", true},
        {"module keeps later lines", "S.MOD", module("Space debris" + nul8), "Great tune\r\nby someone",
         "Great tune (Space debris)\r\nby someone", true},
        {"module title already there", "S.MOD", module("Space debris" + nul8), "Space debris again", "Space debris again\r\n", true},
        {"untitled module, placeholder", "S.MOD", module(std::string(20, '\0')), "", "IBM/Amiga Music Module: \r\n", true},
        {"untitled module leaves the description", "S.MOD", module(std::string(10, ' ') + std::string(10, '\0')),
         "Great tune\r\nmore", "Great tune\r\nmore", false},
        {"the placeholder never holds the title", "SPACE.MOD", module("SPACE" + std::string(15, '\0')), "",
         "IBM/Amiga Music Module: SPACE\r\n", true},
    };
    for (const MergeCase& c : cases) {
        run.description_written = false;
        target(c.name, c.bytes);
        c.exported.empty() ? placeholder() : exported(c.exported);
        describe();
        EXPECT_EQ(buffer_bytes(), c.buffer) << c.what;
        EXPECT_EQ(run.description_written, c.written) << c.what;
        // Later lines wait in this file during a merge; it must be gone whatever the outcome.
        EXPECT_FALSE(test_support::exists(ra + "/TAGWRITE.$$$")) << c.what;
        std::filesystem::remove(files + "/" + c.name);
    }
}

TEST_F(Dispatch, LongDescriptionsLoseNothingInAMerge) {
    std::string later;
    // 400 lines of 68 to 70 bytes, nearly 28 KB in all, to catch a merge that holds the later
    // lines in a small buffer.
    for (int i = 0; i < 400; ++i) later += "\r\nline " + std::to_string(i) + std::string(60, '.');
    target("PIC.GIF", gif(320, 200, 4));
    exported("Nice picture" + later + "\x1a" "junk after the end");
    describe();
    EXPECT_EQ(buffer_bytes(), "[320x200x16] Nice picture" + later);
}

TEST_F(Dispatch, MergeUsesTheExportedDescriptionEvenAfterAnArchiverWroteTheBuffer) {
    // A module's title is whatever its first bytes are, so a module can carry the
    // ZIP signature: the signature step imports first, then the merge follows.
    archiver("PKUNZIP.EXE", {{"FILE_ID.DIZ", "from the archive\r\nsecond archive line"}});
    // PK without 03 04 behind it is enough to start PKUNZIP here. Six letters and 14 NULs fill the
    // title field.
    target("SONG.MOD", module("PKsong" + std::string(14, '\0')));
    exported("Great tune\r\nkept line");
    describe();
    EXPECT_EQ(started().size(), 1u);
    // The archive's lines are gone: both the first line and the kept line come from the export.
    EXPECT_EQ(buffer_bytes(), "Great tune (PKsong)\r\nkept line");
}

TEST_F(Dispatch, NoMergeWhenTheLaterLinesCannotBeSetAside) {
    target("PIC.GIF", gif(640, 480, 8));
    exported("Nice picture\r\nsecond line");
    std::filesystem::create_directory(ra + "/TAGWRITE.$$$");  // the staging file cannot be made
    describe();
    // Going on would lose the second line, so the buffer must stay as it was.
    EXPECT_EQ(buffer_bytes(), "Nice picture\r\nsecond line");
    EXPECT_FALSE(run.description_written);
}

TEST_F(Dispatch, UnrecognisedPictureLetsTheListingDescribeIt) {
    target("PIC.GIF", "not a picture");
    exported("Old words");
    listed("From the listing");
    describe();
    // The flag was still false after the picture step, so the lookup ran and replaced even an
    // existing description.
    EXPECT_EQ(buffer_bytes(), "From the listing");
    EXPECT_TRUE(run.description_written);
}

TEST_F(Dispatch, BufferThatCannotBeWrittenIsNeverReportedWritten) {
    target("PIC.GIF", gif(640, 480, 8));
    placeholder();
    std::filesystem::remove(buffer);
    std::filesystem::create_directory(buffer);  // nothing can be created in its place
    describe();
    EXPECT_FALSE(run.description_written);

    // The buffer is now a folder, so placeholder() cannot run again; the placeholder state from
    // the first call stays in force for these targets.
    for (const char* name : {"FOO.ADS", "S.MOD"}) {
        target(name, module("Title"));
        describe();
        EXPECT_FALSE(run.description_written) << name;
    }
    archiver("PKUNZIP.EXE", {{"FILE_ID.DIZ", "from the archive"}});
    target("GAME.ZIP", "PK\x03\x04 data");
    listed("From the listing");
    describe();
    EXPECT_FALSE(run.description_written);
    // The unpacked file is removed even when its import fails.
    EXPECT_FALSE(test_support::exists(ra + "/FILE_ID.DIZ"));
}

}  // namespace
