// The dispatch of the host-only rows (video, AAC sound, WEBP, TIFF, disc images,
// chip tunes, song tags, programs, fonts): each reached by its extensions,
// switched by its own switch (bits of reserved_word from bit 18 up, then of
// spare_byte), and merged as the tags and titles of its kind.

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "shared/config_block.h"
#include "shared/kinds.h"
#include "tagwrite/dispatcher.h"
#include "tests/tagwrite/describe_area.h"
#include "tests/tagwrite/describer_fixtures.h"
#include "tests/tagwrite/host_kind_fixtures.h"
#include "tests/tagwrite/self_described_fixtures.h"

namespace {

using describe_area::Area;
using describer_fixtures::Bytes;
using namespace host_kind_fixtures;
using namespace std::string_literals;

std::string mp4(unsigned w, unsigned h, std::uint32_t milliseconds) {
    return Boxes::box("ftyp", "isom" + Boxes::u32(0)) +
           Boxes::box("moov", Boxes::mvhd(1000, milliseconds, false) + Boxes::video_trak(w, h));
}

std::string m4a(unsigned rate, std::uint32_t samples) {
    return Boxes::box("ftyp", "M4A " + Boxes::u32(0)) + Boxes::box("moov", Boxes::mvhd(rate, samples, false) + Boxes::sound_trak(rate));
}

// A lossless WEBP: the VP8L signature byte, then width - 1 and height - 1 in 14 bits each.
std::string webp(unsigned w, unsigned h) {
    return Bytes().text("RIFF").u32(30).text("WEBPVP8L").u32(10).u8(0x2F).u32((w - 1) | (h - 1) << 14).zeros(5).bytes;
}

// Intel order; width, height and bits per sample of one sample a pixel.
std::string tiff(unsigned w, unsigned h, unsigned bits) {
    return Bytes().text("II\x2A").u8(0).u32(8).u16(3).u16(256).u16(4).u32(1).u32(w).u16(257).u16(4).u32(1).u32(h)
        .u16(258).u16(3).u32(1).u32(bits).u32(0).bytes;
}

// Sixteen empty sectors, the primary volume descriptor and the set's terminator.
std::string iso(const std::string& label) {
    auto descriptor = [](unsigned type, const std::string& text) {
        return Bytes().u8(type).text("CD001").u8(1).fill_to(40).text(text).fill_to(72, ' ').fill_to(2048).bytes;
    };
    return std::string(16 * 2048, '\0') + descriptor(1, label) + descriptor(255, "");
}

// A PDF of two pages, its cross-reference table at the offsets the objects stand at.
std::string pdf(const std::string& info) {
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 2 >>",
                                        "<< " + info + " >>"};
    std::string file = "%PDF-1.4\n", table = "xref\n0 4\n0000000000 65535 f \n";
    for (std::size_t i = 0; i < objects.size(); ++i) {
        char entry[21];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", file.size());
        table += entry;
        file += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    std::size_t start = file.size();
    return file + table + "trailer\n<< /Size 4 /Root 1 0 R /Info 3 0 R >>\nstartxref\n" + std::to_string(start) + "\n%%EOF\n";
}

// A ZIP of stored members.
std::string stored_zip(const std::vector<std::pair<std::string, std::string>>& members) {
    std::string file, directory;
    for (const auto& [name, bytes] : members) {
        auto crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
        auto size = static_cast<std::uint32_t>(bytes.size());
        auto offset = static_cast<std::uint32_t>(file.size());
        auto name_length = static_cast<std::uint16_t>(name.size());
        file += Bytes().text("PK\3\4").u16(10).u16(0).u16(0).u32(0).u32(crc).u32(size).u32(size).u16(name_length).u16(0)
                    .text(name).text(bytes).bytes;
        directory += Bytes().text("PK\1\2").u16(10).u16(10).u16(0).u16(0).u32(0).u32(crc).u32(size).u32(size)
                         .u16(name_length).u16(0).u16(0).u16(0).u16(0).u32(0).u32(offset).text(name).bytes;
    }
    auto count = static_cast<std::uint16_t>(members.size());
    return file + directory + Bytes().text("PK\5\6").u16(0).u16(0).u16(count).u16(count)
                                  .u32(static_cast<std::uint32_t>(directory.size())).u32(static_cast<std::uint32_t>(file.size())).u16(0).bytes;
}

std::string odt(const std::string& title) {
    return stored_zip({{"mimetype", "application/vnd.oasis.opendocument.text"},
                       {"meta.xml", "<office:document-meta xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                                    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><office:meta><dc:title>" + title +
                                    "</dc:title></office:meta></office:document-meta>"}});
}

// A Debian package whose control archive is an uncompressed tar.
std::string deb(const std::string& control) {
    auto octal = [](std::uint64_t value, std::size_t width) {
        std::string digits(width - 1, '0');
        for (std::size_t i = width - 1; i-- > 0; value >>= 3) digits[i] = static_cast<char>('0' + (value & 7));
        return digits + std::string(1, '\0');
    };
    std::string header = Bytes().text("./control").fill_to(100).text(octal(0644, 8)).text(octal(0, 8)).text(octal(0, 8))
                             .text(octal(control.size(), 12)).text(octal(0, 12)).text("        ").text("0").fill_to(257)
                             .text("ustar").u8(0).text("00").fill_to(512).bytes;
    unsigned sum = 0;
    for (unsigned char c : header) sum += c;
    header.replace(148, 8, octal(sum, 7) + " ");
    std::string tar = header + control + std::string((512 - control.size() % 512) % 512, '\0') + std::string(1024, '\0');
    auto member = [](const std::string& name, const std::string& bytes) {
        char head[61];
        std::snprintf(head, sizeof head, "%-16s%-12s%-6s%-6s%-8s%-10zu`\n", name.c_str(), "0", "0", "0", "100644", bytes.size());
        return std::string(head, 60) + bytes + (bytes.size() % 2 ? "\n" : "");
    };
    return "!<arch>\n" + member("debian-binary", "2.0\n") + member("control.tar", tar) + member("data.tar", std::string(1024, '\0'));
}

struct HostRowFile {
    const char* name;
    std::string bytes;
    std::string text;                                // what it gives in place of the placeholder
    std::string switched_off = "From the listing";  // the same with its row switched off
};

// One file of each host-only row, in row order.
std::vector<HostRowFile> one_file_per_host_row() {
    return {
        {"CLIP.MP4", mp4(320, 240, 2450), "[320x240 2.5sec]"},
        {"CLIP.MKV", matroska(ebml_double(0x4489, 2450.0), 640, 360), "[640x360 2.5sec]"},
        {"CLIP.AVI", avi_header(100, 40000, 720, 576), "[720x576 4.0sec]"},
        {"SONG.M4A", m4a(44100, 3 * 44100), "[3.0sec@44100Hz]"},
        {"PIC.WEBP", webp(37, 23), "[37x23x16.7m]"},
        {"PIC.TIF", tiff(640, 480, 8), "[640x480x256]"},
        {"DISC.ISO", iso("SYSOP DISC"), "ISO Image: SYSOP DISC\r\n"},
        {"TUNE.SID", sid("PSID", 2, "Commando", "Rob Hubbard", "1985 Elite"),
         "SID Tune: Commando by Rob Hubbard (1985 Elite)\r\n"},
        {"TUNE.NSF", nsf("Mega Man 2", "Takashi Tateishi", "1988 Capcom"),
         "NES Tune: Mega Man 2 by Takashi Tateishi (1988 Capcom)\r\n"},
        {"TUNE.SPC", spc(true, "Terra's Theme", "Final Fantasy 3", "Nobuo Uematsu"),
         "SNES Tune: Terra's Theme by Nobuo Uematsu (Final Fantasy 3)\r\n"},
        {"TUNE.VGM", vgm(u"Green Hill Zone", u"Sonic the Hedgehog", u"Masato Nakamura"),
         "VGM Tune: Green Hill Zone by Masato Nakamura (Sonic the Hedgehog)\r\n"},
        // The song row has no extension: its switch takes the credit off the MP3's tag.
        {"SONG.MP3", self_described::tagged_mp3("War Pigs", "Black Sabbath", "", "1970"),
         self_described::mpeg_frames_tag + " Black Sabbath - War Pigs (1970)", self_described::mpeg_frames_tag},
        {"PROG.EXE", self_described::pe_program({{"ProductName", "Door"}, {"ProductVersion", "1.0"}}),
         "Windows Program: Door 1.0\r\n"},
        {"FONT.TTF", self_described::truetype("Sysop Sans", "Version 2"), "TrueType Font: Sysop Sans, Version 2\r\n"},
        {"GUIDE.PDF", pdf("/Title (Sysop Guide) /Author (Ann)"), "PDF Document: Sysop Guide by Ann (2 pages)\r\n"},
        {"LETTER.ODT", odt("Board rules"), "Document: Board rules\r\n"},
        {"TOOL.DEB", deb("Package: bbs-tool\nVersion: 1.2-1\nDescription: a tool for boards\n It keeps the files.\n"),
         "bbs-tool 1.2-1 - a tool for boards\r\nIt keeps the files."},
    };
}

class HostRowDispatch : public Area {
protected:
    void SetUp() override {
        Area::SetUp();
        run.config.reserved_word = 0;
    }
    // Describes the file with the placeholder (or the given existing description);
    // the listing holds "From the listing" for it.
    std::string describe(const std::string& name, const std::string& bytes, const std::string& existing = "") {
        return describe_over_listing(name, bytes, existing);
    }
};

TEST_F(HostRowDispatch, EveryRowDescribesAndItsBitSwitchesItOff) {
    std::vector<HostRowFile> rows = one_file_per_host_row();
    ASSERT_EQ(rows.size(), kinds::host_row_count);
    for (std::uint8_t i = 0; i < rows.size(); ++i) {
        std::uint8_t row = static_cast<std::uint8_t>(kinds::first_host_row + i);
        const HostRowFile& file = rows[i];
        run.config.reserved_word = 0;
        run.config.spare_byte = 0;
        EXPECT_EQ(describe(file.name, file.bytes), file.text) << file.name;
        kinds::set_switch(run.config, row, false);
        EXPECT_EQ(describe(file.name, file.bytes), file.switched_off) << file.name;
        // Its own switch alone: every other host row off.
        for (std::uint8_t other = kinds::first_host_row; other < kinds::variants_row; ++other)
            kinds::set_switch(run.config, other, other == row);
        EXPECT_EQ(describe(file.name, file.bytes), file.text) << file.name;
    }
}

TEST_F(HostRowDispatch, EveryExtensionOfARowReachesIt) {
    std::string clip = mp4(64, 48, 1000);
    for (const char* name : {"A.MP4", "A.M4V", "A.MOV", "a.mov"}) EXPECT_EQ(describe(name, clip), "[64x48 1.0sec]") << name;
    // The longer spellings, by the whole extension after the last dot.
    EXPECT_EQ(describe("a.webp", webp(8, 8)), "[8x8x16.7m]");
    EXPECT_EQ(describe("movie.webm", matroska(ebml_double(0x4489, 1000.0), 8, 8)), "[8x8 1.0sec]");
    EXPECT_EQ(describe("scan.tiff", tiff(16, 8, 1)), "[16x8x2]");
    EXPECT_EQ(describe("A.EBP", webp(8, 8)), "From the listing");
    EXPECT_EQ(describe("A.MP4.TXT", clip), "From the listing");
}

TEST_F(HostRowDispatch, VideoTagsAndTitlesMergeLikeTheOldOnes) {
    std::string clip = mp4(320, 240, 2450);
    std::string tune = sid("PSID", 2, "Zak Theme", "Chris Huelsbeck", "");
    struct {
        const char* what;
        const char* name;
        std::string bytes;
        std::string existing;
        std::string buffer;
    } cases[] = {
        {"video before a description", "V.MP4", clip, "Intro clip\r\nsecond", "[320x240 2.5sec] Intro clip\r\nsecond"},
        {"video tag already there", "V.MP4", clip, "Clip [320x240 2.5sec] ok", "Clip [320x240 2.5sec] ok"},
        {"sound before a description", "S.M4A", m4a(22050, 22050), "Beep", "[1.0sec@22050Hz] Beep"},
        {"picture already described", "P.TIF", tiff(640, 480, 8), "640 by 480 in 256", "640 by 480 in 256"},
        {"chip tune without the empty part", "T.SID", tune, "", "SID Tune: Zak Theme by Chris Huelsbeck\r\n"},
        {"chip tune after a description", "T.SID", tune, "Great tune\r\nmore", "Great tune (Zak Theme by Chris Huelsbeck)\r\nmore"},
        {"disc label already there", "D.ISO", iso("GAMES 3"), "Disc GAMES 3", "Disc GAMES 3\r\n"},
        {"blank disc label changes nothing", "D.ISO", iso(""), "", "From the listing"},
    };
    for (const auto& c : cases) EXPECT_EQ(describe(c.name, c.bytes, c.existing), c.buffer) << c.what;
}

// A document's line merges as titles do, its title in brackets behind a
// description that lacks it; a package's description replaces the old one, as an
// archive's FILE_ID.DIZ does; a second walk changes nothing.
TEST_F(HostRowDispatch, DocumentsMergeAndPackagesReplace) {
    std::string guide = pdf("/Title (Sysop Guide) /Author (Ann)"), untitled = pdf("/Producer (a printer)");
    std::string tool = deb("Package: bbs-tool\nVersion: 1.2-1\nDescription: a tool for boards\n It keeps the files.\n");
    std::string tool_text = "bbs-tool 1.2-1 - a tool for boards\r\nIt keeps the files.";
    struct {
        const char* what;
        const char* name;
        std::string bytes;
        std::string existing;
        std::string buffer;
    } cases[] = {
        {"PDF after a description", "G.PDF", guide, "Manual\r\nsecond", "Manual (Sysop Guide by Ann (2 pages))\r\nsecond"},
        {"PDF described before", "G.PDF", guide, "PDF Document: Sysop Guide by Ann (2 pages)",
         "PDF Document: Sysop Guide by Ann (2 pages)\r\n"},
        {"PDF without a title", "U.PDF", untitled, "", "PDF Document (2 pages)\r\n"},
        {"PDF without a title after a description", "U.PDF", untitled, "Manual", "Manual (2 pages)\r\n"},
        {"PDF without a title described before", "U.PDF", untitled, "PDF Document (2 pages)", "PDF Document (2 pages)\r\n"},
        {"document after a description", "L.ODT", odt("Board rules"), "Rules", "Rules (Board rules)\r\n"},
        {"document without a title", "L.ODT", odt(""), "", "From the listing"},
        {"package over a description", "T.DEB", tool, "Old text\r\nmore", tool_text},
        {"package described before", "T.DEB", tool, tool_text, tool_text},
    };
    for (const auto& c : cases) EXPECT_EQ(describe(c.name, c.bytes, c.existing), c.buffer) << c.what;
}

// A file whose header is not what its extension says leaves the listing's
// description, and an existing one, as they are.
TEST_F(HostRowDispatch, AFileOfAnotherKindChangesNothing) {
    std::string gif = "GIF89a\x10\0\x10\0\0\0\0"s;
    std::vector<HostRowFile> rows = one_file_per_host_row();
    for (const HostRowFile& row : rows) {
        EXPECT_EQ(describe(row.name, gif), "From the listing") << row.name;
        EXPECT_EQ(describe(row.name, gif, "Kept\r\nlines"), "From the listing") << row.name;
    }
    // Each row's file under the next row's extension.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const HostRowFile& other = rows[(i + 1) % rows.size()];
        EXPECT_EQ(describe(rows[i].name, other.bytes), "From the listing") << rows[i].name << " holding " << other.name;
    }
}

}  // namespace

namespace {

// twsetup switches the host-only rows by any of their extensions, shows them with
// the others, and its help lists them apart as rows of the Linux build.
TEST(TwsetupHostRows, SwitchesShowsAndListsThem) {
    std::string twsetup = test_support::bin_dir() + "/twsetup";
    ASSERT_TRUE(test_support::exists(twsetup)) << "build twsetup with the tests";
    test_support::TempDir dir;
    std::string program = dir / "TAGWRITE.EXE";
    test_support::write_file(program, "MZ program bytes");
    test_support::RunResult off =
        test_support::run(twsetup, {"--disable-new", "mov,webp,tif,vgm,ISO", "--enable-new", "variants", "--show", program});
    ASSERT_EQ(off.exit_code, 0) << off.output;
    EXPECT_NE(off.output.find(" 7Z ACE MKV AVI M4A SID NSF SPC SONG EXE/DLL TTF/OTF/TTC PDF ODT/ODS/ODP DEB/RPM\nnewer variants     on\n"),
              std::string::npos)
        << off.output;
    std::string bytes = test_support::read_file(program);
    ConfigBlock block;
    decode_config_block(reinterpret_cast<const std::uint8_t*>(bytes.data() + bytes.size() - config_record_size - 1), block);
    EXPECT_EQ(block.reserved_word, (1u << 18) | (1u << 22) | (1u << 23) | (1u << 24) | (1u << 28));
    EXPECT_EQ(block.spare_byte, 0);
    // The song tags take bit 29; past bit 30 the rows go on in spare_byte, with the same sense.
    ASSERT_EQ(test_support::run(twsetup, {"--disable-new", "song,pdf,rpm", program}).exit_code, 0);
    bytes = test_support::read_file(program);
    decode_config_block(reinterpret_cast<const std::uint8_t*>(bytes.data() + bytes.size() - config_record_size - 1), block);
    EXPECT_EQ(block.reserved_word, (1u << 18) | (1u << 22) | (1u << 23) | (1u << 24) | (1u << 28) | (1u << 29));
    EXPECT_EQ(block.spare_byte, (1u << 1) | (1u << 3));
    // A long-name area's spellings name their rows too.
    ASSERT_EQ(test_support::run(twsetup, {"--enable-new", "all", "--disable-new", "tiff,Epub", program}).exit_code, 0);
    bytes = test_support::read_file(program);
    decode_config_block(reinterpret_cast<const std::uint8_t*>(bytes.data() + bytes.size() - config_record_size - 1), block);
    EXPECT_EQ(block.reserved_word, 1u << 23);
    EXPECT_EQ(block.spare_byte, 1u << 2);

    test_support::RunResult help = test_support::run(twsetup, {"--help"});
    EXPECT_NE(help.output.find("The newer kinds, one switch a row (any of its extensions names it):\n"
                               "    PNG JPG LBM/IFF FLI/FLC MP3 OGG FLA AIF AU/SND XM S3M IT MTM STM MID\n"),
              std::string::npos)
        << help.output;
    EXPECT_NE(help.output.find("DOS TAGWRITE.EXE has none):\n    MP4/M4V/MOV MKV AVI M4A WEBP TIF ISO SID NSF SPC VGM SONG EXE/DLL\n"
                               "    TTF/OTF/TTC PDF ODT/ODS/ODP DEB/RPM\n"),
              std::string::npos)
        << help.output;
}

}  // namespace
