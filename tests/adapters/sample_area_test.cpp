// The sample-area maker builds, from nothing, an area in which every source of
// description shows up; its archives are read back through the adapters.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/adapters/archive_fixtures.h"
#include "tests/support/test_support.h"

namespace {

using test_support::TempDir;

std::string maker() { return test_support::bin_dir() + "/make_sample_area"; }

// The low byte comes first: 80 02 reads as 0x0280, which is 640. The casts to unsigned char keep
// bytes from 0x80 up from turning negative. at() throws on a file that is too short, so a cut
// header fails the test instead of reading past the end.
unsigned word_at(const std::string& bytes, std::size_t offset) {
    return static_cast<unsigned char>(bytes.at(offset)) | static_cast<unsigned char>(bytes.at(offset + 1)) << 8;
}

// Two words, the low one first: 40 01 00 00 gives 0x0140 + (0 << 16) = 320.
unsigned long long_at(const std::string& bytes, std::size_t offset) {
    return word_at(bytes, offset) | static_cast<unsigned long>(word_at(bytes, offset + 2)) << 16;
}

// Accepts upper-case 8.3 names. The split is at the first dot, so README.1ST gives README and 1ST,
// while a second dot ends up in the extension and is refused. A name without a dot passes with an
// empty extension.
bool dos_name(const std::string& name) {
    std::size_t dot = name.find('.');
    std::string stem = name.substr(0, dot), extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (stem.empty() || stem.size() > 8 || extension.size() > 3 || extension.find('.') != std::string::npos) return false;
    for (char c : stem + extension)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

// What an adapter leaves in an empty folder for one archive of the area.
std::vector<std::pair<std::string, std::string>> extracted(const std::string& work, const std::string& program,
                                                           const std::vector<std::string>& command,
                                                           const std::string& archive) {
    // One folder for each program, removed again at the end. PKUNZIP.EXE is run for two archives,
    // and a FILE_ID.DIZ left from GAME.ZIP would make NODESC.ZIP look as if it had a description.
    std::string ra = work + "/ra-" + program;
    std::filesystem::create_directories(ra);
    std::vector<std::string> argv{test_support::bin_dir() + "/" + program};
    argv.insert(argv.end(), command.begin(), command.end());
    argv.insert(argv.end(), {archive, "file_id.diz", "desc.sdi"});
    // The exit code and output are not kept, so callers judge an adapter here only by the files it
    // leaves.
    fixtures::run_in(ra, argv);
    std::vector<std::pair<std::string, std::string>> result;
    for (const std::string& name : fixtures::names_in(ra)) result.emplace_back(name, test_support::read_file(ra + "/" + name));
    std::filesystem::remove_all(ra);
    return result;
}

TEST(SampleArea, BuildsEverySourceOfDescriptionFromNothing) {
    TempDir work;
    // Neither "new" nor "AREA" is made beforehand, so the maker has to create both levels.
    const std::string area = work / "new/AREA";
    fixtures::Outcome outcome = fixtures::run_in(work.path(), {maker(), area});
    ASSERT_EQ(outcome.exit_code, 0) << outcome.output;

    // The comparison below covers the whole list in its order, so a missing, additional or renamed
    // file fails. A new sample file has to be entered at its sorted place.
    const std::vector<std::string> expected{"BANNER.TGA", "BBSLIST.TXT", "BEEP.VOC",   "CHIME.WAV",  "FILES.BBS",
                                            "GAME.ZIP",   "LOGO.GIF",    "NEWUSER.DOC", "NODESC.ZIP", "OLDIES.ARC",
                                            "PHOTO.BMP",  "README.1ST",  "SCREEN.PCX", "TOOLS.ADS",  "TOOLS.LHA",
                                            "TUNE.MOD",   "UTILS.ARJ"};
    ASSERT_EQ(fixtures::names_in(area), expected);
    for (const std::string& name : expected) EXPECT_TRUE(dos_name(name)) << name;
    auto file = [&](const std::string& name) { return test_support::read_file(area + "/" + name); };

    // Archives, read back through the adapters: CR LF lines from zip, LF lines
    // from arj, a closing Ctrl-Z from arc, nothing from the archive without one.
    auto game = extracted(work.path(), "PKUNZIP.EXE", {}, area + "/GAME.ZIP");
    ASSERT_EQ(game.size(), 1u);
    EXPECT_EQ(game[0].first, "FILE_ID.DIZ");
    // 37 characters of text and the CR LF make 39 bytes. The lines after the first are not fixed
    // by this test.
    EXPECT_EQ(game[0].second.substr(0, 39), "STAR TRADER v2.1 - Space trading game\r\n");

    auto utils = extracted(work.path(), "ARJ.EXE", {"e"}, area + "/UTILS.ARJ");
    ASSERT_EQ(utils.size(), 1u);
    EXPECT_EQ(utils[0].first, "DESC.SDI");
    EXPECT_EQ(utils[0].second, "SYSOP UTILS 1.3 - Tools for RA sysops\nNodelist compiler, user editor and more.\n");

    auto oldies = extracted(work.path(), "PKUNPAK.EXE", {}, area + "/OLDIES.ARC");
    ASSERT_EQ(oldies.size(), 1u);
    EXPECT_EQ(oldies[0].first, "FILE_ID.DIZ");
    EXPECT_EQ(oldies[0].second, "OLDIES 1.0 - Classic text adventures\r\nThree games from the early days.\r\n\x1A");

    EXPECT_TRUE(extracted(work.path(), "PKUNZIP.EXE", {}, area + "/NODESC.ZIP").empty());

    const std::string tools = file("TOOLS.LHA");
    // The method name in an LHA header starts at offset 2. Its last characters are left open, so
    // the test does not depend on which -lh method was used.
    EXPECT_EQ(tools.substr(2, 3), "-lh");
    auto tools_diz = extracted(work.path(), "LHA.EXE", {"e"}, area + "/TOOLS.LHA");
    ASSERT_EQ(tools_diz.size(), 1u);
    EXPECT_EQ(tools_diz[0].second, "LH TOOLS 2.0 - Packing helpers\r\n");
    // The companion's text differs from the FILE_ID.DIZ inside TOOLS.LHA, so a reader of the area
    // can tell which of the two sources was used.
    EXPECT_EQ(file("TOOLS.ADS"), "LH TOOLS 2.0 - Packing helpers for DOS\nDescribed by its .ADS companion file.\n");

    // Pictures: the header fields that the describers read.
    const std::string gif = file("LOGO.GIF");
    EXPECT_EQ(gif.substr(0, 3), "GIF");
    EXPECT_EQ(word_at(gif, 6), 640u);
    EXPECT_EQ(word_at(gif, 8), 480u);
    // The low three bits hold the colour table size as a power of two less one: 7 means 2^(7+1) =
    // 256 colours.
    EXPECT_EQ(gif.at(10) & 7, 7);
    const std::string bmp = file("PHOTO.BMP");
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    // The info header follows the 14-byte file header and starts with its own size, 40. Width and
    // height are 32-bit values, the bits per pixel a 16-bit one.
    EXPECT_EQ(word_at(bmp, 14), 40u);
    EXPECT_EQ(long_at(bmp, 18), 320u);
    EXPECT_EQ(long_at(bmp, 22), 200u);
    EXPECT_EQ(word_at(bmp, 28), 8u);
    const std::string pcx = file("SCREEN.PCX");
    EXPECT_EQ(pcx.at(0), 10);
    EXPECT_EQ(pcx.at(1), 5);
    // PCX stores the first and last column and row, both inclusive, hence the + 1: columns 0 to
    // 639 are 640 wide.
    EXPECT_EQ(word_at(pcx, 8) - word_at(pcx, 4) + 1, 640u);
    EXPECT_EQ(word_at(pcx, 10) - word_at(pcx, 6) + 1, 350u);
    EXPECT_EQ(pcx.at(65), 1);
    // A 256-colour palette takes 3 * 256 = 768 bytes at the end of the file, and the marker byte
    // 12 stands just before it, 769 bytes from the end.
    EXPECT_EQ(pcx.at(pcx.size() - 769), 12);
    const std::string tga = file("BANNER.TGA");
    EXPECT_EQ(word_at(tga, 12), 320u);
    EXPECT_EQ(word_at(tga, 14), 200u);
    EXPECT_EQ(tga.at(16), 24);

    // Sounds and the module.
    const std::string wav = file("CHIME.WAV");
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(long_at(wav, 24), 22050u);
    // The RIFF size leaves out the tag and the size field itself, 8 bytes together.
    EXPECT_EQ(long_at(wav, 4), wav.size() - 8);
    const std::string voc = file("BEEP.VOC");
    EXPECT_EQ(voc.substr(0, 20), std::string("Creative Voice File\x1A"));
    EXPECT_EQ(voc.at(26), 1);
    // The first block starts at 26 with its type and a 3-byte length, so the time constant is at
    // 30. A rate of 10989 means 1000000 / 91, a constant of 165. Without the cast, 165 could be
    // read as a negative char and give a wrong rate.
    EXPECT_EQ(1000000 / (256 - static_cast<unsigned char>(voc.at(30))), 10989);
    // The title field is 20 bytes: 14 characters and 6 NULs. The length is passed because a string
    // built from the literal alone would end at the first NUL.
    EXPECT_EQ(file("TUNE.MOD").substr(0, 20), std::string("Tagwright Tune\0\0\0\0\0\0", 20));
    EXPECT_EQ(file("TUNE.MOD").substr(1080, 4), "M.K.");

    // FILES.BBS: CR LF lines, names of files that are there in column 1, the
    // description from column 14, a continuation line of 13 blanks.
    EXPECT_EQ(file("FILES.BBS"),
              "; Sample file area made by make_sample_area\r\n"
              "GAME.ZIP     Space game (an old description)\r\n"
              "PHOTO.BMP    Sunset over the harbour\r\n"
              "BBSLIST.TXT  List of bulletin boards in the area\r\n"
              "README.1ST   Read this first: how this sample area came about\r\n"
              "             It shows every source of description Tagwright knows.\r\n"
              "NEWUSER.DOC  Guide for new callers\r\n");
}

TEST(SampleArea, RefusesAFolderThatIsNotEmptyAndAskedForNothing) {
    TempDir work;
    test_support::write_file(work / "KEEP.TXT", "mine");

    // Both runs start in the folder that holds KEEP.TXT, so the checks at the end also show that
    // the run without arguments wrote nothing into its current folder.
    fixtures::Outcome full = fixtures::run_in(work.path(), {maker(), work.path()});
    fixtures::Outcome bare = fixtures::run_in(work.path(), {maker()});

    EXPECT_NE(full.exit_code, 0);
    EXPECT_EQ(bare.exit_code, 2);
    EXPECT_NE(bare.output.find("usage"), std::string::npos);
    EXPECT_EQ(fixtures::names_in(work.path()), std::vector<std::string>{"KEEP.TXT"});
    EXPECT_EQ(test_support::read_file(work / "KEEP.TXT"), "mine");
}

}  // namespace
