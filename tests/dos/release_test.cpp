// The DOS release, TAGWRIGH.ZIP, as a sysop downloads it: what it holds, TAGWRITE
// describing the release by its own FILE_ID.DIZ, and the programs taken out of
// the ZIP running under DOSBox.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "shared/config_block.h"
#include "tests/dos/cases.h"
#include "tests/dos/dos_machine.h"
#include "tagwright_version.h"

namespace {

using test_support::TempDir;

constexpr std::size_t max_diz_lines = 10, max_diz_width = 45;

std::string release_zip() { return dos_test::dos_bin_dir() + "/../release/TAGWRIGH.ZIP"; }

// The ZIP taken apart with unzip, once for all the tests.
const TempDir& unpacked() {
    static TempDir dir;
    static bool done = [] {
        auto result = test_support::run("unzip", {"-q", release_zip(), "-d", dir / "zip"});
        EXPECT_EQ(result.exit_code, 0) << result.output;
        return true;
    }();
    (void)done;
    return dir;
}

std::string member(const std::string& name) { return test_support::read_file(unpacked() / ("zip/" + name)); }

std::vector<std::string> crlf_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find("\r\n", at);
        lines.push_back(text.substr(at, end - at));
        if (end == std::string::npos) break;
        at = end + 2;
    }
    return lines;
}

TEST(DosRelease, HoldsTheProgramsTheDocumentationAndTheDescription) {
    auto names = test_support::names_in(unpacked() / "zip");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"FILE_ID.DIZ", "TAGWRITE.DOC", "TAGWRITE.EXE", "TWCONFIG.EXE"}));
    EXPECT_EQ(member("TAGWRITE.EXE"), test_support::read_file(dos_test::dos_bin_dir() + "/TAGWRITE.EXE"));
    EXPECT_EQ(member("TWCONFIG.EXE"), test_support::read_file(dos_test::dos_bin_dir() + "/TWCONFIG.EXE"));
}

TEST(DosRelease, TextsAreDosTextWithCrLfLines) {
    for (const char* name : {"TAGWRITE.DOC", "FILE_ID.DIZ"}) {
        std::string text = member(name);
        ASSERT_FALSE(text.empty()) << name;
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << name;
        std::size_t bare_line_feeds = 0;
        for (std::size_t i = 0; i < text.size(); ++i) bare_line_feeds += text[i] == '\n' && (i == 0 || text[i - 1] != '\r');
        EXPECT_EQ(bare_line_feeds, 0u) << name;
    }
    // The title's double underline in code page 437 (CDh), not in UTF-8 (E2 95 90).
    std::string doc = member("TAGWRITE.DOC");
    EXPECT_NE(doc.find(std::string(29, '\xCD') + "\r\n"), std::string::npos);
    EXPECT_EQ(doc.find("\xE2\x95\x90"), std::string::npos);
}

TEST(DosRelease, FileIdDizFitsTenLinesOfFortyFiveCharacters) {
    auto lines = crlf_lines(member("FILE_ID.DIZ"));
    EXPECT_LE(lines.size(), max_diz_lines);
    for (const auto& line : lines) EXPECT_LE(line.size(), max_diz_width) << line;
    EXPECT_NE(lines.front().find(TAGWRIGHT_VERSION_DOS), std::string::npos) << lines.front();
}

// The host TAGWRITE with the real PKUNZIP adapter, run twice on the release as
// RA's file manager runs it: the buffer it leaves is the release's FILE_ID.DIZ
// (TAGWRITE leaves out the line end after the last line, as for every DIZ).
TEST(DosRelease, TagwriteDescribesTheReleaseByItsOwnFileIdDiz) {
    dos_test::HostBox host;
    host.folder("RA");
    host.put("FILES\\TAGWRIGH.ZIP", test_support::read_file(release_zip()));
    host.put("ARC\\PKUNZIP.EXE", test_support::read_file(test_support::bin_dir() + "/PKUNZIP.EXE"));
    chmod(host.host("ARC\\PKUNZIP.EXE").c_str(), 0755);
    host.put("TW\\TAGWRITE.EXE", test_support::read_file(test_support::bin_dir() + "/TAGWRITE.EXE"));
    chmod(host.host("TW\\TAGWRITE.EXE").c_str(), 0755);
    ConfigBlock block = creation_config_block();
    set_config_text(block.archivers_path, Text("C:\\ARC\\"));
    test_support::append_config_block_to(host.host("TW\\TAGWRITE.EXE"), block);

    std::vector<std::string> arguments{"C:\\FILES\\TAGWRIGH.ZIP", "3"};
    host.run("TW\\TAGWRITE.EXE", arguments);
    EXPECT_EQ(host.take_keys(), dos_test::keys_one);
    host.put("RA\\RAMGRBUF.$00", dos_test::placeholder("TAGWRIGH.ZIP"));
    host.run("TW\\TAGWRITE.EXE", arguments);
    EXPECT_EQ(host.take_keys(), dos_test::import_new);
    std::string diz = member("FILE_ID.DIZ");
    EXPECT_EQ(host.get("RA\\RAMGRBUF.$00"), diz.substr(0, diz.size() - 2));
}

// The programs from the ZIP under DOSBox: TWCONFIG's first run writes the
// archivers path typed into TAGWRITE.EXE beside it, and TAGWRITE then describes
// a picture in the file manager's two runs.
TEST(DosRelease, TheZippedProgramsRunUnderDosBox) {
    dos_test::DosBox dos;
    dos.install(unpacked() / "zip/TAGWRITE.EXE", "TW\\TAGWRITE.EXE");
    dos.install(unpacked() / "zip/TWCONFIG.EXE", "TW\\TWCONFIG.EXE");
    // The batch ends with TWPROBE from C:\TW (the DOS tests' machine).
    dos.install(dos_test::dos_test_bin_dir() + "/TWPROBE.EXE", "TW\\TWPROBE.EXE");
    dos.folder("ARC");
    dos.folder("RA");
    dos.folder("OUT");
    dos.put("PICS\\PIC.GIF", dos_test::gif(640, 480, 7));
    dos.put("IN\\BUF.TXT", dos_test::placeholder("PIC.GIF"));
    dos.command("@echo off");
    dos.command("set RA=C:\\RA");
    // Any key past the welcome screen; Enter on the archivers path, C:\ARC, Enter; Esc saves.
    dos.command("C:\\TW\\TWPROBE.EXE PUSH 1C0D 1C0D 2E43 273A 2B5C 1E41 1352 2E43 1C0D 011B");
    dos.command("C:\\TW\\TWCONFIG.EXE");
    dos.command("C:\\TW\\TAGWRITE.EXE C:\\PICS\\PIC.GIF 3");
    dos.command("C:\\TW\\TWPROBE.EXE RING C:\\OUT\\KEYS1.TXT");
    dos.command("C:\\TW\\TWPROBE.EXE COPY C:\\IN\\BUF.TXT C:\\RA\\RAMGRBUF.$00");
    dos.command("C:\\TW\\TAGWRITE.EXE C:\\PICS\\PIC.GIF 3");
    dos.command("C:\\TW\\TWPROBE.EXE RING C:\\OUT\\KEYS2.TXT");
    dos.command("C:\\TW\\TWPROBE.EXE COPY C:\\RA\\RAMGRBUF.$00 C:\\OUT\\GIF.TXT");
    ASSERT_TRUE(dos.run()) << dos.log();

    std::string program = dos.get("TW\\TAGWRITE.EXE");
    ASSERT_GT(program.size(), config_block_size);
    ConfigBlock block;
    decode_config_block(reinterpret_cast<const std::uint8_t*>(program.data()) + program.size() - config_block_size +
                            config_marker_size,
                        block);
    EXPECT_EQ(config_text(block.archivers_path), "C:\\ARC\\");
    EXPECT_EQ(dos.get("OUT\\KEYS1.TXT"), dos_test::keys_one);
    EXPECT_EQ(dos.get("OUT\\KEYS2.TXT"), dos_test::import_new);
    EXPECT_EQ(dos.get("OUT\\GIF.TXT"), "[640x480x256]");
}

}  // namespace
