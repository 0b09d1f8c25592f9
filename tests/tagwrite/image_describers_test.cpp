/*
 * Checks the picture describers against header bytes with known contents and against images
 * written by ImageMagick. A table row supplies the bytes. The test writes them to a temporary
 * folder under the row's name, runs the describer on that path and compares the returned tag and
 * the three texts passed by reference. A describer that refuses a file must return an empty tag
 * and leave those texts as they were, so the tests fill them with marker values first. The second
 * half lets convert make the images and takes most expected sizes and colours from identify; those
 * tests skip themselves when the tools are not installed. Two small tests pin down the colour
 * wording and the joining of the tag.
 */
#include "tagwrite/pictures/image_describers.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tests/support/test_support.h"
#include "tests/tagwrite/describer_fixtures.h"

using describer_fixtures::Bytes;
using test_support::TempDir;

namespace {

using Describer = Text (*)(const Text&, Text&, Text&, Text&);

// One table row. A refused row stops after the tag, because the test then compares the marker
// values instead of the three expected texts.
struct Picture {
    const char* name;       // the case, and the file's name in the temporary folder
    Describer describe;
    std::string bytes;
    const char* tag;        // empty: not recognised, the three texts untouched
    const char* width = "";
    const char* height = "";
    const char* colours = "";
};

// gtest uses this operator to print a failing parameter; without it the message would hold a raw
// byte dump of the struct.
std::ostream& operator<<(std::ostream& out, const Picture& p) { return out << p.name; }

// A Windows BMP header: the 14-byte file header and a 40-byte info header.
std::string bmp_windows(std::int32_t width, std::int32_t height, unsigned bits, std::int32_t colours_used,
                        std::uint32_t info_size = 40) {
    // Width stands at byte 18, height at 22, bits at 28 and the used colours at 46, 54 bytes in
    // all. A row cut to 49 bytes therefore ends inside the used colours. info_size changes just
    // the stated number, not the length written, so the rows with 108 and 124 test the stated
    // size.
    return Bytes()
        .text("BM").u32(0).u32(0).u32(54).u32(info_size)
        .u32(static_cast<std::uint32_t>(width)).u32(static_cast<std::uint32_t>(height))
        .u16(1).u16(bits).u32(0).u32(0).u32(2835).u32(2835)
        .u32(static_cast<std::uint32_t>(colours_used)).u32(0);
}

// The 12-byte info header holds 16-bit sizes, with the bits in the last two of its 26 bytes.
// Cutting to 24 keeps both sizes and loses the bits. Sizes such as 65535 must come back unsigned.
std::string bmp_os2(unsigned width, unsigned height, unsigned bits) {
    return Bytes().text("BM").u32(0).u32(0).u32(26).u32(12).u16(width).u16(height).u16(1).u16(bits);
}

// The low three bits n of flags, at byte 10, stand for a table of 2^(n+1) colours: 0x03 gives 16,
// and 0xF7 gives 256 because the higher bits are masked off. Cutting to 10 bytes loses exactly
// this byte.
std::string gif(const char* version, unsigned width, unsigned height, unsigned flags) {
    return Bytes().text(version).u16(width).u16(height).u8(flags).u8(0).u8(0);
}

// A PCX header of the given size; marker (when not 0) is put 769 bytes from the end.
std::string pcx(unsigned version, unsigned x_min, unsigned y_min, unsigned x_max, unsigned y_max,
                unsigned bits_per_plane, unsigned planes, std::size_t size, unsigned marker = 0) {
    // The plane count at byte 65 is the last byte the describer needs, so 66 bytes are the
    // smallest usable header and the row cut to 65 must be refused.
    Bytes b;
    b.u8(10).u8(version).u8(1).u8(bits_per_plane).u16(x_min).u16(y_min).u16(x_max).u16(y_max);
    b.fill_to(65).u8(planes).fill_to(size);
    // The marker byte comes before 768 bytes of palette, hence 769. The size test keeps the
    // unsigned subtraction from wrapping. In the row of exactly 769 bytes without a marker, this
    // place is byte 0, which holds 10 and not 12, so no palette is seen.
    if (marker != 0 && size >= 769) b.bytes[size - 769] = static_cast<char>(marker);
    return b;
}

// Width stands at byte 4 and height at byte 6, so the row cut to 7 bytes ends in the middle of the
// height. The colours are not in these bytes; they come from the file name.
std::string colorix(unsigned width, unsigned height) { return Bytes().text("RIX3").u16(width).u16(height).u16(0xAF); }

// Width is at byte 12, height at 14 and bits at 16; cutting to 16 bytes loses the bits. The plain
// text row shows that no signature is asked for: its bytes 12 and 13 are 'x' and 't', 0x7478 =
// 29816, the next two give 0x202C = 8236, and the 'n' gives 110.
std::string tga(unsigned width, unsigned height, unsigned bits) {
    return Bytes().u8(0).u8(0).u8(2).zeros(5).u16(0).u16(0).u16(width).u16(height).u8(bits).u8(0);
}

std::string cut(std::string bytes, std::size_t size) { return bytes.substr(0, size); }

// Less obvious expectations: an 8-bit BMP using 16 colours, or -5, shows 16, while 17 or 0 shows
// 256. Bits 0x108 count as 8, and info size 0x10028 as 40, since the upper half is dropped. PCX
// sizes are max - min + 1 in signed 16 bits: 0xFFFF - 0 + 1 wraps to 0, 0 - 2 + 1 is -1, and
// 0x8000 + 1 reads as -32767.
const Picture pictures[] = {
    // BMP, Windows layout
    {"bmp_8bit", describe_bmp, bmp_windows(640, 480, 8, 0), "[640x480x256]", "640", "480", "256"},
    {"bmp_top_down", describe_bmp, bmp_windows(320, -200, 8, 0), "[320x-200x256]", "320", "-200", "256"},
    {"bmp_1bit", describe_bmp, bmp_windows(16, 16, 1, 0), "[16x16x2]", "16", "16", "2"},
    {"bmp_1bit_two_used_keeps_two", describe_bmp, bmp_windows(16, 16, 1, 2), "[16x16x2]", "16", "16", "2"},
    {"bmp_4bit_many_used_keeps_sixteen", describe_bmp, bmp_windows(16, 16, 4, 200), "[16x16x16]", "16", "16", "16"},
    {"bmp_8bit_sixteen_used", describe_bmp, bmp_windows(8, 8, 8, 16), "[8x8x16]", "8", "8", "16"},
    {"bmp_8bit_seventeen_used", describe_bmp, bmp_windows(8, 8, 8, 17), "[8x8x256]", "8", "8", "256"},
    {"bmp_8bit_negative_used", describe_bmp, bmp_windows(8, 8, 8, -5), "[8x8x16]", "8", "8", "16"},
    {"bmp_24bit", describe_bmp, bmp_windows(800, 600, 24, 0), "[800x600x16.7m]", "800", "600", "16.7m"},
    {"bmp_24bit_256_used", describe_bmp, bmp_windows(800, 600, 24, 256), "[800x600x256]", "800", "600", "256"},
    {"bmp_16bit", describe_bmp, bmp_windows(2, 3, 16, 0), "[2x3x65536]", "2", "3", "65536"},
    {"bmp_2bit_used_keeps_four", describe_bmp, bmp_windows(2, 3, 2, 3), "[2x3x4]", "2", "3", "4"},
    {"bmp_32bit", describe_bmp, bmp_windows(2, 3, 32, 0), "[2x3x16.7m]", "2", "3", "16.7m"},
    {"bmp_32bit_256_used", describe_bmp, bmp_windows(2, 3, 32, 256), "[2x3x256]", "2", "3", "256"},
    {"bmp_0bit", describe_bmp, bmp_windows(2, 3, 0, 9), "[2x3x0bit]", "2", "3", "0bit"},
    {"bmp_bits_low_byte_only", describe_bmp, bmp_windows(2, 3, 0x108, 0), "[2x3x256]", "2", "3", "256"},
    {"bmp_info_size_low_16_bits", describe_bmp, bmp_windows(4, 5, 8, 0, 0x10028), "[4x5x256]", "4", "5", "256"},
    {"bmp_info_108_refused", describe_bmp, bmp_windows(640, 480, 8, 0, 108), ""},
    {"bmp_info_124_refused", describe_bmp, bmp_windows(640, 480, 8, 0, 124), ""},
    {"bmp_bad_signature", describe_bmp, "MB" + bmp_windows(640, 480, 8, 0).substr(2), ""},
    {"bmp_windows_cut_short", describe_bmp, cut(bmp_windows(640, 480, 8, 0), 49), ""},
    {"bmp_file_header_only", describe_bmp, cut(bmp_windows(640, 480, 8, 0), 17), ""},
    // BMP, OS/2 layout
    {"bmp_os2_8bit", describe_bmp, bmp_os2(320, 200, 8), "[320x200x256]", "320", "200", "256"},
    {"bmp_os2_unsigned", describe_bmp, bmp_os2(65535, 40000, 4), "[65535x40000x16]", "65535", "40000", "16"},
    {"bmp_os2_cut_short", describe_bmp, cut(bmp_os2(320, 200, 8), 24), ""},
    // GIF
    {"gif87a_256", describe_gif, gif("GIF87a", 320, 200, 0x07), "[320x200x256]", "320", "200", "256"},
    {"gif89a_table_flag_ignored", describe_gif, gif("GIF89a", 320, 200, 0xF7), "[320x200x256]", "320", "200", "256"},
    {"gif_two_colours", describe_gif, gif("GIF89a", 1, 1, 0x80), "[1x1x2]", "1", "1", "2"},
    {"gif_sixteen_colours", describe_gif, gif("GIF89a", 65535, 2, 0x03), "[65535x2x16]", "65535", "2", "16"},
    {"gif_any_version", describe_gif, gif("GIFxyz", 5, 6, 0x04), "[5x6x32]", "5", "6", "32"},
    {"gif_lower_case_signature", describe_gif, gif("gif89a", 320, 200, 7), ""},
    {"gif_cut_short", describe_gif, cut(gif("GIF89a", 320, 200, 7), 10), ""},
    // PCX
    {"pcx_256_palette", describe_pcx, pcx(5, 0, 0, 639, 479, 8, 1, 2000, 12), "[640x480x256]", "640", "480", "256"},
    {"pcx_palette_marker_three_planes", describe_pcx, pcx(5, 0, 0, 9, 9, 1, 3, 2000, 12), "[10x10x16.7m]", "10", "10", "16.7m"},
    {"pcx_true_colour_without_marker", describe_pcx, pcx(5, 0, 0, 9, 9, 8, 3, 2000), "[10x10x16.7m]", "10", "10", "16.7m"},
    {"pcx_four_planes_without_marker", describe_pcx, pcx(5, 0, 0, 9, 9, 8, 4, 100), "[10x10x16.7m]", "10", "10", "16.7m"},
    {"pcx_ega_planes", describe_pcx, pcx(5, 0, 0, 639, 349, 1, 4, 2000), "[640x350x16]", "640", "350", "16"},
    {"pcx_8bit_one_plane_no_marker", describe_pcx, pcx(5, 0, 0, 9, 9, 8, 1, 2000), "[10x10x16]", "10", "10", "16"},
    {"pcx_shorter_than_palette", describe_pcx, pcx(5, 0, 0, 9, 9, 8, 1, 768), "[10x10x16]", "10", "10", "16"},
    {"pcx_exactly_palette_size", describe_pcx, pcx(5, 0, 0, 9, 9, 8, 1, 769), "[10x10x16]", "10", "10", "16"},
    {"pcx_offset_window", describe_pcx, pcx(5, 100, 50, 199, 149, 8, 1, 900, 12), "[100x100x256]", "100", "100", "256"},
    {"pcx_16bit_wrap", describe_pcx, pcx(5, 0, 2, 0xFFFF, 0, 1, 1, 66), "[0x-1x2]", "0", "-1", "2"},
    {"pcx_signed_width", describe_pcx, pcx(5, 0, 0, 0x8000, 0, 1, 1, 66), "[-32767x1x2]", "-32767", "1", "2"},
    {"pcx_version_3", describe_pcx, pcx(3, 0, 0, 639, 479, 8, 1, 2000, 12), ""},
    {"pcx_wrong_manufacturer", describe_pcx, "\x0b" + pcx(5, 0, 0, 9, 9, 8, 1, 2000).substr(1), ""},
    {"pcx_cut_short", describe_pcx, cut(pcx(5, 0, 0, 9, 9, 8, 1, 66), 65), ""},
    // ColoRIX: the last letter of the name chooses the colours, exactly as written
    {"pic.SCI", describe_colorix, colorix(320, 200), "[320x200x256]", "320", "200", "256"},
    {"pic.SCE", describe_colorix, colorix(640, 350), "[640x350x16]", "640", "350", "16"},
    {"pic.SCX", describe_colorix, colorix(640, 480), "[640x480x??]", "640", "480", "??"},
    {"pic.SCA", describe_colorix, colorix(640, 480), "[640x480x??]", "640", "480", "??"},
    {"pic.sci", describe_colorix, colorix(320, 200), "[320x200x??]", "320", "200", "??"},
    {"pic.SCZ", describe_colorix, colorix(80, 25), "[TEXT]", "80", "25", "??"},
    {"cut.SCI", describe_colorix, cut(colorix(320, 200), 7), ""},
    // TGA: nothing is tested
    {"tga_24bit", describe_tga, tga(640, 480, 24), "[640x480x24bit]", "640", "480", "24"},
    {"tga_not_a_picture", describe_tga, std::string("Just some text, no picture"), "[29816x8236x110bit]", "29816", "8236", "110"},
    {"tga_cut_short", describe_tga, cut(tga(640, 480, 24), 16), ""},
};

// The fixture holds no state; the temporary folder is made in the test body, so rows cannot see
// each other's files.
class PictureTest : public ::testing::TestWithParam<Picture> {};

TEST_P(PictureTest, GivesTagAndTexts) {
    const Picture& p = GetParam();
    TempDir dir;
    // The row's name must be the file's name, because describe_colorix picks the colours by its
    // last letter.
    std::string file = dir / p.name;
    test_support::write_file(file, p.bytes);
    // Marker values rather than empty texts, so that a describer which clears its outputs before
    // refusing a file is caught too.
    Text width("w-before"), height("h-before"), colours("c-before");
    Text tag = p.describe(test_support::dos(file), width, height, colours);
    EXPECT_EQ(tag.view(), std::string_view(p.tag));
    if (*p.tag == '\0') {
        EXPECT_EQ(width.view(), "w-before");
        EXPECT_EQ(height.view(), "h-before");
        EXPECT_EQ(colours.view(), "c-before");
    } else {
        EXPECT_EQ(width.view(), std::string_view(p.width));
        EXPECT_EQ(height.view(), std::string_view(p.height));
        EXPECT_EQ(colours.view(), std::string_view(p.colours));
    }
}

// gtest allows letters, digits and underscores in a parameter name, so "pic.SCI" becomes
// "pic_SCI". Names must still differ after the change, as "pic_SCI" and "pic_sci" do.
std::string case_name(const ::testing::TestParamInfo<Picture>& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (c == '.') c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Headers, PictureTest, ::testing::ValuesIn(pictures), case_name);

TEST(PictureDescribers, MissingFileIsNotRecognised) {
    TempDir dir;
    // The name ends in I, a letter describe_colorix accepts, so its refusal must come from the
    // missing file and not from the name.
    Text missing = test_support::dos(dir / "NOFILE.SCI");
    for (Describer describe : {describe_bmp, describe_gif, describe_pcx, describe_colorix, describe_tga}) {
        Text width("w"), height("h"), colours("c");
        EXPECT_TRUE(describe(missing, width, height, colours).empty());
        EXPECT_EQ(width.view(), "w");
        EXPECT_EQ(height.view(), "h");
        EXPECT_EQ(colours.view(), "c");
    }
}

// Up to 16 bits the text is the power of two, 24 and 32 share one wording, and other counts, 0 and
// 17 among them, are shown as bits.
TEST(ColourCountText, NamesEveryBitCount) {
    struct Case {
        std::uint8_t bits;
        const char* text;
    } cases[] = {{1, "2"},   {2, "4"},      {4, "16"}, {8, "256"},   {15, "32768"}, {16, "65536"},
                 {24, "16.7m"}, {32, "16.7m"}, {0, "0bit"}, {17, "17bit"}, {48, "48bit"}, {255, "255bit"}};
    // The cast makes a failure print the number; a std::uint8_t would be streamed as a character.
    for (const Case& c : cases) EXPECT_EQ(colour_count_text(c.bits).view(), c.text) << int(c.bits);
}

TEST(FormatDimensionTag, JoinsTheThreeTexts) {
    EXPECT_EQ(format_dimension_tag("640", "480", "256").view(), "[640x480x256]");
    EXPECT_EQ(format_dimension_tag("", "", "").view(), "[xx]");
    // Joined as texts, so an over-long part is cut at 255 and never overruns.
    Text long_part(std::string(200, '9'));
    // In full the text would have 1 + 200 + 1 + 200 + 1 + 1 + 1 = 405 characters.
    EXPECT_EQ(format_dimension_tag(long_part, long_part, "1").size(), 255u);
}

// ---- Pictures written by ImageMagick -------------------------------------------

struct Encoded {
    // The extension tells convert which format to write, and the name with its dot replaced also
    // names the test.
    const char* file;
    const char* options;  // extra convert options before the output name
    Describer describe;
    const char* colours;  // "table": a GIF's table, the power of two that holds the colours ImageMagick counts
};

// The smallest GIF colour table (2 to 256 entries) that holds count colours.
std::string gif_table_for(unsigned long count) {
    // Doubles from 2 until count fits: 12 gives 16 and 200 gives 256. Counts of 0 and 1 stay at 2,
    // and the second condition stops at 256 for larger counts.
    unsigned long size = 2;
    while (size < count && size < 256) size *= 2;
    return std::to_string(size);
}

class EncodedPictureTest : public ::testing::TestWithParam<Encoded> {};

TEST_P(EncodedPictureTest, AgreesWithImageMagick) {
    const Encoded& e = GetParam();
    std::string convert = describer_fixtures::find_tool("convert");
    std::string identify = describer_fixtures::find_tool("identify");
    if (convert.empty() || identify.empty()) GTEST_SKIP() << "ImageMagick is not installed";
    TempDir dir;
    std::string file = dir / e.file;
    // rose: is an image built into ImageMagick, so no input file is needed. The ! forces exactly
    // 37x23 instead of keeping the proportions.
    std::vector<std::string> arguments{"rose:", "-resize", "37x23!"};
    std::string options = e.options;
    // Cuts the options at blanks into separate arguments. There is no quoting, so an option value
    // cannot contain a blank. For the last word, end + 1 passes the size and ends the loop.
    for (std::size_t start = 0; start < options.size();) {
        std::size_t end = options.find(' ', start);
        if (end == std::string::npos) end = options.size();
        arguments.push_back(options.substr(start, end - start));
        start = end + 1;
    }
    std::string target = file;
    // Larger info headers, such as those of 108 and 124 bytes, are refused in the table above, so
    // the BMP variant has to be named.
    if (std::string(e.file).find(".bmp") != std::string::npos) target = "BMP3:" + file;  // the 40-byte header
    arguments.push_back(target);
    bool ok = false;
    std::string output = describer_fixtures::run_tool(convert, arguments, ok);
    ASSERT_TRUE(ok) << output;
    std::string reported = describer_fixtures::run_tool(identify, {"-format", "%w %h %k", file}, ok);
    ASSERT_TRUE(ok) << reported;
    // The reply reads like "37 23 200": all before the last blank is the size, the rest the number
    // of distinct colours.
    std::size_t last_blank = reported.rfind(' ');
    std::string size = reported.substr(0, last_blank);
    std::string expected_colours = e.colours;
    // A GIF header states the table's size and not the colours in use, so the count is rounded up
    // to a table size before comparing.
    if (expected_colours == "table") expected_colours = gif_table_for(std::stoul(reported.substr(last_blank + 1)));

    Text width, height, colours;
    Text tag = e.describe(test_support::dos(file), width, height, colours);
    EXPECT_EQ(std::string(width.view()) + " " + std::string(height.view()), size);
    EXPECT_EQ(colours.view(), expected_colours);
    EXPECT_EQ(tag.view(), "[37x23x" + expected_colours + "]");
}

const Encoded encoded[] = {
    {"true.bmp", "-type TrueColor", describe_bmp, "16.7m"},
    {"palette.bmp", "-colors 200 -type Palette", describe_bmp, "256"},
    {"two.bmp", "-monochrome", describe_bmp, "2"},
    {"palette.gif", "-colors 200", describe_gif, "table"},
    {"few.gif", "-colors 12", describe_gif, "table"},
    {"two.gif", "-monochrome", describe_gif, "table"},
    {"palette.pcx", "-colors 200 -type Palette", describe_pcx, "256"},
    {"true.pcx", "-type TrueColor", describe_pcx, "16.7m"},
};

INSTANTIATE_TEST_SUITE_P(ImageMagick, EncodedPictureTest, ::testing::ValuesIn(encoded),
                         [](const ::testing::TestParamInfo<Encoded>& info) {
                             std::string name = info.param.file;
                             // Replaces the first dot only, and relies on the name having one;
                             // find would otherwise return npos as the index.
                             name[name.find('.')] = '_';
                             return name;
                         });

TEST(EncodedTga, AgreesWithImageMagick) {
    std::string convert = describer_fixtures::find_tool("convert");
    if (convert.empty()) GTEST_SKIP() << "ImageMagick is not installed";
    TempDir dir;
    std::string file = dir / "pic.tga";
    bool ok = false;
    // TrueColor asks for pixels without an alpha channel, which gives the 24 bits expected below.
    // The size is the one forced here, so identify is not needed.
    std::string output = describer_fixtures::run_tool(convert, {"rose:", "-resize", "41x17!", "-type", "TrueColor", file}, ok);
    ASSERT_TRUE(ok) << output;
    Text width, height, colours;
    EXPECT_EQ(describe_tga(test_support::dos(file), width, height, colours).view(), "[41x17x24bit]");
}

}  // namespace
