// The rows of files that describe themselves, dispatched: a song's artist and
// title behind its sound tag (the song switch), a self-extracting program's
// archive before its version resource, a font's names; how each meets a
// description that is there already, and a second walk that changes nothing.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "shared/kinds.h"
#include "tagwrite/dispatcher.h"
#include "tests/tagwrite/describe_area.h"
#include "tests/tagwrite/describer_fixtures.h"
#include "tests/tagwrite/self_described_fixtures.h"

namespace {

using describe_area::Area;
using namespace self_described;
using namespace std::string_literals;

class SelfDescribedDispatch : public Area {
protected:
    void SetUp() override {
        Area::SetUp();
        run.config.reserved_word = 0;
        run.config.spare_byte = 0;
    }
    // The buffer after pass two on the file, with the placeholder or an existing
    // description; the listing holds "From the listing".
    std::string describe(const std::string& name, const std::string& bytes, const std::string& existing = "") {
        return describe_over_listing(name, bytes, existing);
    }
    void switch_row(const char* extension, bool on) { kinds::set_switch(run.config, kinds::row_of_extension(extension), on); }
    void switch_songs(bool on) {
        for (std::uint8_t row = 0; row < kinds::count; ++row)
            if (kinds::kind_of[row] == kinds::Kind::sound && *kinds::names[row] == '\0') kinds::set_switch(run.config, row, on);
    }
};

const std::string song = tagged_mp3("Paranoid", "Black Sabbath", "Paranoid", "1970-09-18");
const std::string credit = "Black Sabbath - Paranoid (Paranoid, 1970)";

TEST_F(SelfDescribedDispatch, TheSongsCreditStandsBehindTheTagWhenNothingElseDoes) {
    const std::string tag = mpeg_frames_tag;
    struct {
        const char* what;
        std::string existing;
        std::string buffer;
    } cases[] = {
        {"no description", "", tag + " " + credit},
        {"a description: the tag in front, nothing behind it", "Great riff\r\nsecond line", tag + " Great riff\r\nsecond line"},
        {"the tag alone, from a walk with the credit off", tag, tag + " " + credit},
        {"the tag at the end", "Heavy " + tag, "Heavy " + tag + " " + credit},
        {"text behind the tag", tag + " my note", tag + " my note"},
        {"a second walk", tag + " " + credit, tag + " " + credit},
    };
    for (const auto& c : cases) EXPECT_EQ(describe("SONG.MP3", song, c.existing), c.buffer) << c.what;
}

TEST_F(SelfDescribedDispatch, TheSongSwitchTurnsTheCreditOffAndTheSoundRowsSwitchTheirOwn) {
    switch_songs(false);
    EXPECT_EQ(describe("SONG.MP3", song), mpeg_frames_tag);
    switch_songs(true);
    switch_row("MP3", false);
    EXPECT_EQ(describe("SONG.MP3", song), "From the listing");
    switch_row("MP3", true);
    // No title: the tag alone; a file that is no MP3: nothing, whatever its tags.
    EXPECT_EQ(describe("SONG.MP3", tagged_mp3("", "Band", "Album", "2000")), mpeg_frames_tag);
    EXPECT_EQ(describe("SONG.MP3", id3(4, 0, frame(4, "TIT2", "\x03Title")) + "not audio"), "From the listing");
    // The long spellings of the other song rows reach the credit as well.
    EXPECT_EQ(describe("song.flac", "fLaC\x80\0\0\x22"s + std::string(10, '\0') + "\x0A\xC4\x40\xF0\0\0\xAC\x44"s +
                                           std::string(16, '\0')),
              "[1.0sec@44100Hz]");
}

const std::string version_strings_program =
    pe_program({{"ProductName", "Door Game"}, {"ProductVersion", "2.1"}, {"FileDescription", "LORD-like door"}});

TEST_F(SelfDescribedDispatch, AProgramsVersionTitleMergesAsTitlesDo) {
    EXPECT_EQ(describe("DOOR.EXE", version_strings_program), "Windows Program: Door Game 2.1 - LORD-like door\r\n");
    EXPECT_EQ(describe("door.dll", version_strings_program), "Windows Program: Door Game 2.1 - LORD-like door\r\n");
    EXPECT_EQ(describe("DOOR.EXE", version_strings_program, "The best door\r\nmore"),
              "The best door (Door Game 2.1 - LORD-like door)\r\nmore");
    EXPECT_EQ(describe("DOOR.EXE", version_strings_program, "The best door (Door Game 2.1 - LORD-like door)"),
              "The best door (Door Game 2.1 - LORD-like door)\r\n");
    EXPECT_EQ(describe("DOOR.EXE", pe_program({{"CompanyName", "Nobody"}})), "From the listing");
    EXPECT_EQ(describe("DOOR.EXE", pe_program({})), "From the listing");
    switch_row("EXE", false);
    EXPECT_EQ(describe("DOOR.EXE", version_strings_program), "From the listing");
}

// The archive behind the program goes to the archiver its own kind calls for;
// without a description in it, the version resource speaks.
TEST_F(SelfDescribedDispatch, ASelfExtractingProgramIsDescribedByItsArchive) {
    struct {
        const char* kind;
        std::string archive;
        const char* archiver;
        const char* options;
    } cases[] = {
        {"ZIP", "PK\x03\x04\x0A\0\0\0\0\0"s + std::string(30, '\0'), "PKUNZIP.EXE", ""},
        {"RAR", "Rar!\x1A\x07\x01\0"s + std::string(30, '\0'), "RAR.EXE", "x -c- "},
        {"7z", "7z\xBC\xAF\x27\x1C\0\x04"s + std::string(30, '\0'), "7ZA.EXE", "e "},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(log);
        archiver(c.archiver, {{"FILE_ID.DIZ", "From the archive\r\n"}});
        std::string program = version_strings_program + c.archive;
        EXPECT_EQ(describe("SETUP.EXE", program), "From the archive") << c.kind;
        EXPECT_EQ(describe("SETUP.EXE", program, "Old text"), "From the archive") << c.kind;
        ASSERT_EQ(started().size(), 2u) << c.kind;
        EXPECT_EQ(started()[0], c.archiver + " "s + c.options + files + "/SETUP.EXE file_id.diz desc.sdi|" + ra) << c.kind;
        // An archive without a description: the version title.
        archiver(c.archiver);
        EXPECT_EQ(describe("SETUP.EXE", program), "Windows Program: Door Game 2.1 - LORD-like door\r\n") << c.kind;
        EXPECT_EQ(describe("SETUP.EXE", program, "Old text\r\nkept"), "Old text (Door Game 2.1 - LORD-like door)\r\nkept")
            << c.kind;
        std::filesystem::remove(archivers + "/" + c.archiver);
    }
}

// A real self-extracting ZIP (zip -A mends its offsets) through the real adapter.
TEST_F(SelfDescribedDispatch, ARealSelfExtractingZipThroughTheAdapter) {
    std::string adapter = test_support::bin_dir() + "/PKUNZIP.EXE";
    if (!test_support::exists(adapter) || !describer_fixtures::tools_present({"zip"})) GTEST_SKIP() << "no PKUNZIP.EXE or zip";
    std::filesystem::copy_file(adapter, archivers + "/PKUNZIP.EXE");
    test_support::write_file(payload + "/FILE_ID.DIZ", "Door Game 2.1 installer\r\nfor Linux sysops\r\n");
    test_support::write_file(payload + "/STUB.EXE", version_strings_program);
    bool ok = false;
    std::string out = describer_fixtures::shell(
        payload, "zip -q A.ZIP FILE_ID.DIZ && cat STUB.EXE A.ZIP > SFX.EXE && zip -q -A SFX.EXE", ok);
    ASSERT_TRUE(ok) << out;
    std::string sfx = test_support::read_file(payload + "/SFX.EXE");
    EXPECT_EQ(describe("INSTALL.EXE", sfx), "Door Game 2.1 installer\r\nfor Linux sysops");
}

TEST_F(SelfDescribedDispatch, AFontsNamesMergeAsTitlesDo) {
    std::string ttf = truetype("Sysop Sans Bold", "Version 1.05");
    std::string otf = font("OTTO", "CFF ", {{1, 0, 0, 4, "Mac \x8E" "clair"}, {3, 1, 0x407, 5, utf16be("Version 3")}});
    EXPECT_EQ(describe("SANS.TTF", ttf), "TrueType Font: Sysop Sans Bold, Version 1.05\r\n");
    // By the outlines, not by the extension.
    EXPECT_EQ(describe("SANS.OTF", ttf), "TrueType Font: Sysop Sans Bold, Version 1.05\r\n");
    EXPECT_EQ(describe("ECLAIR.TTF", otf), "OpenType Font: Mac \x82" "clair, Version 3\r\n");
    EXPECT_EQ(describe("SANS.TTF", ttf, "A font"), "A font (Sysop Sans Bold, Version 1.05)\r\n");
    // The collection's offsets point at the font behind its header; the font's own at its start.
    std::string collection = "ttcf\0\x01\0\0\0\0\0\x02"s + be32(20) + be32(20);
    std::string inner = font("\x00\x01\x00\x00"s, "glyf", {{3, 1, 0x409, 4, utf16be("Pair Regular")}});
    // Move every table offset in the inner font by the header's 20 bytes.
    for (std::size_t record = 12; record < 12 + 2 * 16; record += 16) {
        std::uint32_t offset = static_cast<std::uint8_t>(inner[record + 8]) << 24 | static_cast<std::uint8_t>(inner[record + 9]) << 16 |
                               static_cast<std::uint8_t>(inner[record + 10]) << 8 | static_cast<std::uint8_t>(inner[record + 11]);
        inner.replace(record + 8, 4, be32(offset + 20));
    }
    EXPECT_EQ(describe("PAIR.TTC", collection + inner), "TrueType Collection: Pair Regular (2 fonts)\r\n");
    EXPECT_EQ(describe("NONAME.TTF", font("\x00\x01\x00\x00"s, "glyf", {{3, 1, 0x409, 5, utf16be("Version 1")}})),
              "From the listing");
    switch_row("TTF", false);
    EXPECT_EQ(describe("SANS.TTF", ttf), "From the listing");
}

}  // namespace
