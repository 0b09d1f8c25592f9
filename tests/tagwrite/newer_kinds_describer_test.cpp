// The describers of the newer kinds on files that real encoders wrote at test
// time, the expected texts taken from the encoders' own figures; headers built
// byte by byte for what no Debian encoder writes; and the newer variants of the
// old formats.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "tagwrite/pictures/image_describers.h"
#include "tagwrite/pictures/modern_pictures.h"
#include "tagwrite/sounds/modern_sounds.h"
#include "tagwrite/titles/module_titles.h"
#include "tagwrite/titles/sauce.h"
#include "tagwrite/sounds/sound_describers.h"
#include "tests/support/test_support.h"
#include "tests/tagwrite/describer_fixtures.h"
#include "tests/tagwrite/describer_switches.h"

using describer_fixtures::Bytes;
using describer_fixtures::find_tool;
using describer_fixtures::shell;
using describer_fixtures::tenths_of;
using describer_fixtures::tools_present;
using describer_fixtures::trimmed;
using describer_switches::Switches;
using test_support::TempDir;
using namespace std::string_literals;

namespace {

using Picture = Text (*)(const Text&, Text&, Text&, Text&);
using Reader = Text (*)(const Text&);

// The colour text of the pictures for a number of bits.
std::string colour_text_for(unsigned bits) {
    // These two depths must be caught before the next test, which would call them "24bit" and
    // "32bit". So 5 bits give "32", 16 give "65536" and 48 give "48bit".
    if (bits == 24 || bits == 32) return "16.7m";
    if (bits > 16) return std::to_string(bits) + "bit";
    return std::to_string(1ul << bits);
}

// Runs a describer and also checks the rule its callers rely on: a recognised file gets a tag
// built from exactly the three texts, and an unrecognised one leaves all three alone. A breach is
// recorded as a failure but the tag is still returned, so the caller's own comparison runs as
// well.
Text picture_of(Picture describe, const std::string& file) {
    Text width("w"), height("h"), colours("c");
    Text tag = describe(test_support::dos(file), width, height, colours);
    if (!tag.empty()) EXPECT_EQ(tag, format_dimension_tag(width, height, colours));
    else EXPECT_TRUE(width == "w" && height == "h" && colours == "c") << "texts set for an unrecognised file";
    return tag;
}

// ---- Pictures made by ImageMagick and netpbm -------------------------------------

struct EncodedPicture {
    const char* name;
    // Must be the name that the command in make writes. The PNG rows all use P.PNG, since the
    // identify command in the test has that name written into it.
    const char* file;
    const char* make;  // shell command that writes file from ImageMagick's rose
    Picture describe;
    // What the encoder reports, as identify -format; "png" adds the IHDR depth and
    // colour type, from which the colours follow; otherwise colours is expected.
    const char* colours;
};

// In the ILBM rows the expected colours follow from the mode asked of ppmtoilbm: five planes give
// 2^5 = 32, HAM6 gives 4096, HAM8 gives 262144, and 24 planes give the 16.7m wording.
const EncodedPicture encoded_pictures[] = {
    {"png_rgb", "P.PNG", "convert rose: -resize 37x23! PNG24:P.PNG", describe_png, "png"},
    {"png_rgba", "P.PNG", "convert rose: -resize 37x23! -alpha on PNG32:P.PNG", describe_png, "png"},
    {"png_palette", "P.PNG", "convert rose: -resize 37x23! -colors 14 PNG8:P.PNG", describe_png, "png"},
    {"png_grey16", "P.PNG", "convert rose: -resize 37x23! -colorspace gray -depth 16 PNG:P.PNG", describe_png, "png"},
    {"png_two", "P.PNG", "convert rose: -resize 37x23! -monochrome PNG:P.PNG", describe_png, "png"},
    {"jpeg_baseline", "P.JPG", "convert rose: -resize 37x23! P.JPG", describe_jpeg, "16.7m"},
    {"jpeg_progressive", "P.JPG", "convert rose: -resize 37x23! -interlace JPEG P.JPG", describe_jpeg, "16.7m"},
    {"jpeg_grey", "P.JPG", "convert rose: -resize 37x23! -colorspace gray P.JPG", describe_jpeg, "256"},
    {"jpeg_exif_and_comment", "P.JPG",
     "convert rose: -resize 37x23! -set comment 'a comment' -profile /dev/null P.JPG 2>/dev/null || "
     "convert rose: -resize 37x23! -set comment 'a comment' P.JPG", describe_jpeg, "16.7m"},
    {"ilbm_32", "P.LBM", "convert rose: -resize 37x23! -colors 32 ppm:- | ppmtoilbm -fixplanes 5 > P.LBM 2>/dev/null",
     describe_ilbm, "32"},
    {"ilbm_ham6", "P.LBM", "convert rose: -resize 37x23! ppm:- | ppmtoilbm -ham6 > P.LBM 2>/dev/null", describe_ilbm,
     "4096"},
    {"ilbm_ham8", "P.LBM", "convert rose: -resize 37x23! ppm:- | ppmtoilbm -ham8 > P.LBM 2>/dev/null", describe_ilbm,
     "262144"},
    {"ilbm_24", "P.IFF", "convert rose: -resize 37x23! ppm:- | ppmtoilbm -24force > P.IFF 2>/dev/null", describe_ilbm,
     "16.7m"},
};

class NewerEncodedPictureTest : public ::testing::TestWithParam<EncodedPicture> {};

// The shell command makes the picture in a fresh folder, then the expected size and colours are
// gathered in one of three ways, depending on what identify can tell about the format. Just the
// finished tag is compared here; picture_of checks the three texts.
TEST_P(NewerEncodedPictureTest, AgreesWithTheEncoder) {
    const EncodedPicture& e = GetParam();
    // One missing tool skips every row, even those that would not use it.
    if (!tools_present({"convert", "identify", "ppmtoilbm"})) GTEST_SKIP() << "ImageMagick or netpbm missing";
    TempDir dir;
    bool ok = false;
    std::string output = shell(dir.path(), e.make, ok);
    ASSERT_TRUE(ok) << output;
    std::string colours = e.colours;
    std::string size;
    if (colours == "png") {
        // The original IHDR values are asked for because the describer reads the file's header,
        // while identify's usual depth and type describe the decoded image.
        std::string reported = trimmed(shell(
            dir.path(), "identify -format '%w %h %[png:IHDR.bit-depth-orig] %[png:IHDR.color-type-orig]' P.PNG", ok));
        ASSERT_TRUE(ok) << reported;
        unsigned w = 0, h = 0, depth = 0, type = 0;
        // Four numbers must be read; fewer means that identify did not report one of the
        // properties, and the zeros set above would then be compared.
        ASSERT_EQ(std::sscanf(reported.c_str(), "%u %u %u %u", &w, &h, &depth, &type), 4) << reported;
        size = std::to_string(w) + "x" + std::to_string(h);
        // Types 2 and 6 are RGB without and with alpha. Both count three samples, so a depth of 8
        // gives 24 bits and "16.7m", and alpha adds nothing. For grey and palette pictures the
        // depth alone decides: 16-bit grey gives 65536.
        colours = colour_text_for(type == 2 || type == 6 ? 3 * depth : depth);
    } else if (std::string_view(e.file).ends_with(".JPG")) {
        size = trimmed(shell(dir.path(), std::string("identify -format '%wx%h' ") + e.file, ok));
        ASSERT_TRUE(ok) << size;
    } else {
        size = "37x23";  // identify does not read IFF: the size given to the encoder
    }
    Text tag = picture_of(e.describe, dir / e.file);
    EXPECT_EQ(std::string(tag.view()), "[" + size + "x" + colours + "]");
}

// The row names already consist of letters, digits and underscores, so gtest accepts them
// unchanged.
INSTANTIATE_TEST_SUITE_P(Encoders, NewerEncodedPictureTest, ::testing::ValuesIn(encoded_pictures),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Pictures built byte by byte ----------------------------------------------------

std::string be16(unsigned v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }
// High half first, so 0x12345678 becomes the bytes 12 34 56 78, the order that PNG, IFF, JPEG,
// AIFF and MIDI files use.
std::string be32(std::uint32_t v) { return be16(v >> 16) + be16(v & 0xFFFF); }

// Width stands at byte 16, height at 20, depth at 24 and colour type at 25, so the row cut to 25
// bytes lacks just the type. The checksum is written as zero, and the accepted rows show that the
// describer does not verify it.
std::string png(std::uint32_t w, std::uint32_t h, unsigned depth, unsigned type) {
    return std::string("\x89PNG\r\n\x1A\n", 8) + be32(13) + "IHDR" + be32(w) + be32(h) + static_cast<char>(depth) +
           static_cast<char>(type) + std::string(3, '\0') + be32(0);
}

std::string iff_chunk(const std::string& id, const std::string& data) {
    // IFF chunks take up an even number of bytes, but the size field counts the data without the
    // padding: "abc" states 3 and occupies 4. A reader that steps on by the stated size alone
    // would land one byte short.
    std::string padded = data.size() % 2 ? data + '\0' : data;
    return id + be32(static_cast<std::uint32_t>(data.size())) + padded;
}

// The result has 20 bytes of data: width, height, two positions, the plane count at byte 8, and 11
// zero bytes for fields that do not matter to the tag.
std::string bmhd(unsigned w, unsigned h, unsigned planes) {
    return iff_chunk("BMHD", be16(w) + be16(h) + be16(0) + be16(0) + static_cast<char>(planes) + std::string(11, '\0'));
}

// The FORM size counts the four letters of the type as well as the chunks, hence the added 4.
std::string form(const std::string& type, const std::string& chunks) {
    return "FORM" + be32(static_cast<std::uint32_t>(4 + chunks.size())) + type + chunks;
}

// The length field counts itself: 2 for the length, 1 for the precision, 4 for the sizes, 1 for
// the component count and 3 for each component, so 8 + 3 x 3 = 17 for a colour picture. Height
// comes before width, in the file as in the parameters.
std::string jpeg_frame(unsigned marker, unsigned precision, unsigned h, unsigned w, unsigned components) {
    return std::string{'\xFF', static_cast<char>(marker)} + be16(8 + 3 * components) + static_cast<char>(precision) +
           be16(h) + be16(w) + static_cast<char>(components) + std::string(3 * components, '\x11');
}

// The magic stands at byte 4, width at 8, height at 10 and depth at 12, padded to the 128 bytes of
// a full header. The row cut to 13 bytes ends in the middle of the depth.
std::string flic(unsigned magic, unsigned w, unsigned h, unsigned depth) {
    return Bytes().u32(1000).u16(magic).u16(10).u16(w).u16(h).u16(depth).fill_to(128);
}

struct BuiltPicture {
    const char* name;
    Picture describe;
    std::string bytes;
    // Empty when the describer must refuse the bytes.
    const char* tag;
};

// These two strings must be defined above the table: objects in one source file are initialised in
// order, and the rows copy from them. The explicit lengths keep the strings to the raw bytes
// given.
const std::string jpeg_start("\xFF\xD8", 2);
// A segment of 300 filler bytes, whose length field says 302 because it counts itself. The
// describer has to step over it by that length to reach the frame.
const std::string app1 = std::string("\xFF\xE1", 2) + be16(2 + 300) + std::string(300, 'x');

// Colours follow from samples times precision: 3 x 12 gives 36bit, 4 x 8 gives 32 bits and so
// 16.7m. Marker C4 lies among the frame markers but holds tables, so the frame behind it must be
// used. A scan before any frame, or a height of 0, means refusal. Six ILBM planes give 2^6 = 64
// when the CAMG chunk comes after BODY, because reading stops there; read, its flag 0x800 would
// mean HAM. Magic AF11 shows 320x200 even when the header holds zeros.
const BuiltPicture built_pictures[] = {
    {"png_grey_alpha_8", describe_png, png(5, 6, 8, 4), "[5x6x256]"},
    {"png_rgb16", describe_png, png(5, 6, 16, 2), "[5x6x48bit]"},
    {"png_unknown_colour_type", describe_png, png(5, 6, 8, 5), ""},
    {"png_zero_width", describe_png, png(0, 6, 8, 2), ""},
    {"png_width_beyond_signed", describe_png, png(0x80000000u, 6, 8, 2), ""},
    {"png_not_ihdr_first", describe_png, png(5, 6, 8, 2).replace(12, 4, "IDAT"), ""},
    {"png_cut_short", describe_png, png(5, 6, 8, 2).substr(0, 25), ""},
    {"png_bad_signature", describe_png, "\x89PNG\r\n\x1A\r" + png(5, 6, 8, 2).substr(8), ""},
    {"jpeg_sof1_after_app", describe_jpeg, jpeg_start + app1 + jpeg_frame(0xC1, 8, 480, 640, 3), "[640x480x16.7m]"},
    {"jpeg_fill_bytes", describe_jpeg, jpeg_start + "\xFF\xFF" + jpeg_frame(0xC2, 8, 2, 3, 1), "[3x2x256]"},
    {"jpeg_twelve_bit", describe_jpeg, jpeg_start + jpeg_frame(0xC0, 12, 2, 3, 3), "[3x2x36bit]"},
    {"jpeg_cmyk", describe_jpeg, jpeg_start + jpeg_frame(0xC0, 8, 2, 3, 4), "[3x2x16.7m]"},
    {"jpeg_dht_is_no_frame", describe_jpeg, jpeg_start + jpeg_frame(0xC4, 8, 2, 3, 3) + jpeg_frame(0xC0, 8, 7, 9, 3),
     "[9x7x16.7m]"},
    {"jpeg_scan_before_frame", describe_jpeg, jpeg_start + "\xFF\xDA" + be16(2) + jpeg_frame(0xC0, 8, 7, 9, 3), ""},
    {"jpeg_height_from_dnl", describe_jpeg, jpeg_start + jpeg_frame(0xC0, 8, 0, 9, 3), ""},
    {"jpeg_no_soi", describe_jpeg, jpeg_frame(0xC0, 8, 7, 9, 3), ""},
    {"jpeg_cut_in_frame", describe_jpeg, (jpeg_start + jpeg_frame(0xC0, 8, 7, 9, 3)).substr(0, 9), ""},
    {"ilbm_ehb", describe_ilbm, form("ILBM", bmhd(320, 200, 6) + iff_chunk("CAMG", be32(0x80))), "[320x200x64]"},
    {"ilbm_camg_after_body_unread", describe_ilbm,
     form("ILBM", bmhd(320, 200, 6) + iff_chunk("BODY", "xx") + iff_chunk("CAMG", be32(0x800))), "[320x200x64]"},
    {"pbm_chunky", describe_ilbm, form("PBM ", bmhd(320, 200, 8)), "[320x200x256]"},
    {"ilbm_without_bmhd", describe_ilbm, form("ILBM", iff_chunk("CMAP", "abc")), ""},
    {"ilbm_other_form", describe_ilbm, form("8SVX", bmhd(320, 200, 5)), ""},
    {"fli_always_320x200", describe_flic, flic(0xAF11, 0, 0, 8), "[320x200x256]"},
    {"fli_empty_depth", describe_flic, flic(0xAF11, 320, 200, 0), "[320x200x256]"},
    {"flc_sizes_and_depth", describe_flic, flic(0xAF12, 640, 480, 8), "[640x480x256]"},
    {"flc_sixteen_bits", describe_flic, flic(0xAF12, 800, 600, 16), "[800x600x65536]"},
    {"flic_bad_magic", describe_flic, flic(0xAF13, 640, 480, 8), ""},
    {"flic_cut_short", describe_flic, flic(0xAF12, 640, 480, 8).substr(0, 13), ""},
};

class NewerBuiltPictureTest : public ::testing::TestWithParam<BuiltPicture> {};

// Each row is written under the same name without an extension, so the rows can differ by their
// bytes alone.
TEST_P(NewerBuiltPictureTest, GivesTheTag) {
    const BuiltPicture& p = GetParam();
    TempDir dir;
    test_support::write_file(dir / "PIC", p.bytes);
    EXPECT_EQ(picture_of(p.describe, dir / "PIC").view(), std::string_view(p.tag));
}

INSTANTIATE_TEST_SUITE_P(Headers, NewerBuiltPictureTest, ::testing::ValuesIn(built_pictures),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Sounds made by sox, lame, oggenc, opusenc and flac -----------------------------

struct EncodedSound {
    // The rate, channels and seconds below are kept as text because they are pasted into the sox
    // command that makes S.WAV.
    const char* name;
    const char* rate;     // of the source made by sox
    const char* channels;
    const char* seconds;
    const char* make;     // shell command from S.WAV to the file
    // Must match what make leaves behind. The WAV rows write P.WAV, so that the source S.WAV is
    // not overwritten while it is read.
    const char* file;
    Reader describe;
    // Where the expected length comes from: "frames" ffprobe's count of MPEG
    // frames, "source" the source's samples (soxi), "soxi" sox's reading of the
    // file, "ffprobe" ffprobe's count of the file's samples.
    const char* length_from;
    const char* shown_rate;  // the rate in the tag; empty: the source's
};

// The Opus rows state 48000 since Opus counts time at that rate whatever the input had, while
// their length is still worked out from the source. The AIFF-C row is written with its own
// extension, from which sox picks the format, and then renamed. The rows differ in version, layer,
// bit rate mode and tags so that the different ways to a length are all taken.
const EncodedSound encoded_sounds[] = {
    {"mp3_cbr_info_frame", "44100", "2", "3.3", "lame --quiet -b 128 S.WAV S.MP3", "S.MP3", describe_mp3, "frames", ""},
    {"mp3_cbr_plain", "48000", "2", "2.2", "lame --quiet -t -b 128 S.WAV S.MP3", "S.MP3", describe_mp3, "frames", ""},
    {"mp3_vbr_xing", "44100", "1", "4.1", "lame --quiet -V 4 S.WAV S.MP3", "S.MP3", describe_mp3, "frames", ""},
    {"mp3_id3v2_first", "44100", "2", "1.7",
     "lame --quiet -b 128 --id3v2-only --tt 'A title' --ta 'Someone' S.WAV S.MP3", "S.MP3", describe_mp3, "frames", ""},
    {"mp3_mpeg2_layer3", "22050", "1", "2.6", "lame --quiet -t -b 32 S.WAV S.MP3", "S.MP3", describe_mp3, "frames", ""},
    {"mp3_mpeg25_layer3", "11025", "1", "2.6", "lame --quiet -b 16 S.WAV S.MP3", "S.MP3", describe_mp3, "frames", ""},
    {"mp2_layer2", "48000", "2", "1.9", "ffmpeg -v error -i S.WAV -c:a mp2 -b:a 192k -f mp2 S.MP3", "S.MP3", describe_mp3,
     "frames", ""},
    {"ogg_vorbis", "44100", "2", "3.3", "oggenc -Q S.WAV -o S.OGG", "S.OGG", describe_ogg, "source", ""},
    {"ogg_vorbis_22k", "22050", "1", "12.5", "oggenc -Q S.WAV -o S.OGG", "S.OGG", describe_ogg, "source", ""},
    {"ogg_opus", "44100", "2", "3.3", "opusenc --quiet S.WAV S.OGG", "S.OGG", describe_ogg, "source", "48000"},
    {"ogg_opus_from_8k", "8000", "1", "2.45", "opusenc --quiet S.WAV S.OGG", "S.OGG", describe_ogg, "source", "48000"},
    {"flac", "44100", "2", "12.5", "flac -s S.WAV -o S.FLA", "S.FLA", describe_flac, "source", ""},
    {"flac_with_id3", "32000", "1", "1.2", "flac -s S.WAV -o S.FLA && ffmpeg -v error -i S.FLA -c copy "
     "-metadata title=x -write_id3v2 1 -f flac T.FLA 2>/dev/null; [ -s T.FLA ] || cp S.FLA T.FLA; mv T.FLA S.FLA",
     "S.FLA", describe_flac, "source", ""},
    {"aiff", "22050", "1", "3.0", "sox S.WAV S.AIF", "S.AIF", describe_aiff, "soxi", ""},
    {"aiff_odd_rate", "11127", "2", "1.77", "sox S.WAV S.AIF", "S.AIF", describe_aiff, "soxi", ""},
    {"aifc", "44100", "2", "0.8", "sox S.WAV -e floating-point S.AIFC && mv S.AIFC S.AIF", "S.AIF", describe_aiff,
     "soxi", ""},
    {"au_linear16", "8000", "1", "1.0", "sox S.WAV S.AU", "S.AU", describe_au, "soxi", ""},
    {"au_mu_law", "8000", "2", "2.35", "sox S.WAV -e mu-law S.AU", "S.AU", describe_au, "soxi", ""},
    {"snd_linear8", "11025", "1", "1.5", "sox S.WAV -b 8 -t au S.SND", "S.SND", describe_au, "soxi", ""},
    {"wav_sox_8bit", "22050", "1", "2.3", "sox S.WAV -b 8 P.WAV", "P.WAV", describe_wav, "soxi", ""},
    // Written to a pipe, a WAV has RIFF and data sizes of all ones.
    {"wav_ffmpeg_stream", "44100", "2", "3.3", "ffmpeg -v error -i S.WAV -f wav - > P.WAV", "P.WAV", describe_wav,
     "ffprobe", ""},
    {"wav_ffmpeg_stream_8bit", "11025", "1", "2.6", "ffmpeg -v error -i S.WAV -c:a pcm_u8 -f wav - > P.WAV", "P.WAV",
     describe_wav, "ffprobe", ""},
};

class NewerEncodedSoundTest : public ::testing::TestWithParam<EncodedSound> {};

// Makes a sine tone with sox, encodes it, and works out the expected length from another program's
// figures and not from the describer's own arithmetic. length_from picks the branch; each one sets
// seconds, and rate where the file's own rate counts.
TEST_P(NewerEncodedSoundTest, AgreesWithTheEncoder) {
    const EncodedSound& e = GetParam();
    if (!tools_present({"sox", "soxi", "lame", "ffmpeg", "ffprobe", "oggenc", "opusenc", "flac"}))
        GTEST_SKIP() << "an encoder is missing";
    TempDir dir;
    bool ok = false;
    // -n gives sox no input file, so synth supplies the tone. The && keeps the encoder from
    // running on a missing source and passes the failure on to ok.
    std::string made = shell(dir.path(),
                             std::string("sox -n -r ") + e.rate + " -c " + e.channels + " -b 16 S.WAV synth " +
                                 e.seconds + " sine 440 && " + e.make,
                             ok);
    ASSERT_TRUE(ok) << made;
    std::string length_from = e.length_from;
    std::string rate = trimmed(shell(dir.path(), "soxi -r S.WAV", ok));
    std::string seconds;
    if (length_from == "frames") {
        // ffprobe decodes the frames itself; each holds a fixed number of samples.
        std::string probe = trimmed(shell(dir.path(),
                                          std::string("ffprobe -v error -count_frames -select_streams a:0 -show_entries "
                                                      "stream=nb_read_frames,sample_rate,codec_name -of default=nw=1 ") +
                                              e.file,
                                          ok));
        ASSERT_TRUE(ok) << probe;
        // Picks one value out of ffprobe's key=value lines. For the last line find returns npos,
        // as trimmed has taken the final line end; the count is then huge and substr stops at the
        // end of the text. An absent key gives an empty string.
        auto value = [&](const std::string& key) {
            std::size_t at = probe.find(key + "=");
            return at == std::string::npos ? std::string() : probe.substr(at + key.size() + 1, probe.find('\n', at) - at - key.size() - 1);
        };
        unsigned long frames = std::stoul(value("nb_read_frames"));
        // Taken from the encoded stream, as lame may choose another rate than the source's.
        rate = value("sample_rate");
        // A layer II frame holds 1152 samples, and so does a layer III frame of MPEG-1, whose
        // rates begin at 32000 Hz. Layer III at the lower rates of MPEG-2 and 2.5 holds 576, so
        // the 22050 Hz row would come out twice as long without this choice.
        unsigned long per_frame = value("codec_name") == "mp2" ? 1152 : std::stoul(rate) >= 32000 ? 1152 : 576;
        // The 1ull makes the product 64 bits wide even where unsigned long has 32.
        seconds = tenths_of(1ull * frames * per_frame, std::stoul(rate));
    } else if (length_from == "ffprobe") {
        std::string probe = trimmed(shell(dir.path(),
                                          std::string("ffprobe -v error -select_streams a:0 -show_entries "
                                                      "stream=duration_ts,sample_rate -of csv=p=0 ") + e.file,
                                          ok));
        ASSERT_TRUE(ok) << probe;
        // ffprobe prints the fields in its own order, not in the order asked for: the rate comes
        // before the comma and the sample count behind it.
        std::size_t comma = probe.find(',');
        ASSERT_NE(comma, std::string::npos) << probe;
        rate = probe.substr(0, comma);
        seconds = tenths_of(std::stoull(probe.substr(comma + 1)), std::stoull(rate));
    } else {
        // With "soxi" the encoded file itself is measured; with "source" S.WAV is, for the Ogg and
        // FLAC rows.
        std::string samples = trimmed(shell(dir.path(), std::string("soxi -s ") + (length_from == "soxi" ? e.file : "S.WAV"), ok));
        ASSERT_TRUE(ok) << samples;
        std::string file_rate = trimmed(shell(dir.path(), std::string("soxi -r ") + (length_from == "soxi" ? e.file : "S.WAV"), ok));
        // For "source" the rate stays that of S.WAV. The division below always uses the rate that
        // belongs to the counted samples, so an Opus file's length is right although its tag shows
        // another rate.
        if (length_from == "soxi") rate = file_rate;
        seconds = tenths_of(std::stoull(samples), std::stoull(file_rate));
    }
    std::string shown_rate = *e.shown_rate ? e.shown_rate : rate;
    // Has to stand before the describer is called, since the switches decide how the WAV rows are
    // read.
    Switches switches(describer_switches::everything_on);  // a WAV's data chunk is a newer variant
    Text tag = e.describe(test_support::dos(dir / e.file));
    EXPECT_EQ(std::string(tag.view()), "[" + seconds + "sec@" + shown_rate + "Hz]");
}

INSTANTIATE_TEST_SUITE_P(Encoders, NewerEncodedSoundTest, ::testing::ValuesIn(encoded_sounds),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Sounds built byte by byte ------------------------------------------------------

std::string mpeg_header(unsigned b1, unsigned b2, unsigned b3) {
    // The first byte is fixed at FF. In FB 90 00, FB means MPEG-1 layer III without a checksum,
    // the 9 is 128 kbit/s and the 0 behind it 44100 Hz. A bit rate digit of 0 means free format,
    // and 9C has both rate bits set, which is reserved.
    return {'\xFF', static_cast<char>(b1), static_cast<char>(b2), static_cast<char>(b3)};
}

// MPEG-1 layer III, 128 kbit/s, 44100 Hz, stereo: 417 bytes a frame.
std::string mp3_frames(int count) {
    // 144 x 128000 / 44100 = 417.9, so a frame without padding has 417 bytes: 4 of header and 413
    // of filler. The filler has no FF byte, so the search for a frame cannot stop inside it.
    std::string frame = mpeg_header(0xFB, 0x90, 0x00) + std::string(413, '\x55');
    std::string all;
    for (int i = 0; i < count; ++i) all += frame;
    return all;
}

// Writes a page with one packet: 27 bytes of header, one length byte, then the packet. A single
// length byte can close a packet of at most 254 bytes, so the packets passed in must stay below
// 255. Flag 2 marks a stream's first page and 4 its last. The granule goes out in two halves, the
// low one first, and the checksum is left at zero.
std::string ogg_page(unsigned flags, std::uint64_t granule, std::uint32_t serial, const std::string& packet) {
    return Bytes().text("OggS").u8(0).u8(flags).u32(static_cast<std::uint32_t>(granule)).u32(static_cast<std::uint32_t>(granule >> 32))
               .u32(serial).u32(0).u32(0).u8(1).u8(static_cast<unsigned>(packet.size())).text(packet);
}

// The 30 bytes of a Vorbis identification header, with two channels and the rate at byte 12.
// Granules on later pages count samples at this rate.
std::string vorbis_id(std::uint32_t rate) {
    return Bytes().u8(1).text("vorbis").u32(0).u8(2).u32(rate).u32(0).u32(128000).u32(0).u8(0xB8).u8(1);
}

// The 44100 is the input rate that an Opus header records. The expected tag shows 48000, so a
// describer that took its rate from here would fail.
std::string opus_head(unsigned pre_skip) {
    return Bytes().text("OpusHead").u8(1).u8(2).u16(pre_skip).u32(44100).u16(0).u8(0);
}

std::string flac_info(std::uint32_t rate, std::uint64_t samples) {
    // Block and frame sizes fill the first 10 bytes and do not matter to the tag. The packed
    // fields that follow are not aligned to bytes: 20 bits of rate, 3 of channels less one, 5 of
    // sample bits less one and 36 of sample count.
    std::string info = Bytes().u16(4096).u16(4096).u24(0).u24(0);
    // For 44100 = 0x0AC44 these three bytes are 0A, C4 and 42: the last holds the low four bits of
    // the rate, and the 2 is one less than two channels, shifted left by one.
    info += static_cast<char>(rate >> 12);
    info += static_cast<char>(rate >> 4);
    info += static_cast<char>(((rate & 15) << 4) | (1 << 1));  // two channels
    // Fifteen, for 16 bits, takes five bits: its leading 0 is the lowest bit of the byte before,
    // and the F stands here. Below it are the top four bits of the sample count, so 0x100000000
    // samples set a 1 here and leave the next four bytes zero.
    info += static_cast<char>(0xF0 | ((samples >> 32) & 15));  // 16 bits
    info += be32(static_cast<std::uint32_t>(samples)) + std::string(16, '\0');
    // 0x80 marks the last metadata block, of type 0, and 0x22 is its length of 34 bytes. The
    // length is given to the string because the literal contains NUL bytes, which would otherwise
    // end it.
    return "fLaC" + std::string(1, '\x80') + std::string("\0\0\x22", 3) + info;
}

// size is what the header claims and data is how many bytes really follow, so the rows can make
// the two disagree.
std::string au(std::uint32_t offset, std::uint32_t size, std::uint32_t encoding, std::uint32_t rate,
               std::uint32_t channels, std::size_t data) {
    // The fixed header has 24 bytes; a larger offset is filled up with zeros. The test before the
    // subtraction matters since offset is unsigned: the row with offset 8 would otherwise ask for
    // a huge string.
    return ".snd" + be32(offset) + be32(size) + be32(encoding) + be32(rate) + be32(channels) +
           std::string(offset > 24 ? offset - 24 : 0, '\0') + std::string(data, '\x7F');
}

struct BuiltSound {
    const char* name;
    Reader describe;
    std::string bytes;
    const char* tag;
};

// Lengths in figures: 275625 / 22050 = 12.5 for the Ogg row, and (48312 - 312) / 48000 = 1.0 for
// Opus once the pre-skip is taken off. The page of stream 8 is ignored, leaving 22050 / 22050 =
// 1.0. An AU file claiming 999999 bytes is held to the 32000 present: two channels of 16 bits at
// 8000 Hz, 1.0 s. Where the rate is known but no length can be found, the tag shows the rate
// alone; a rate or channel count of 0 refuses the file.
const BuiltSound built_sounds[] = {
    // 100 frames of 417 bytes at 128 kbit/s: 41700 x 8 / 128000 = 2.6 s.
    {"mp3_length_from_bytes", describe_mp3, mp3_frames(100), "[2.6sec@44100Hz]"},
    {"mp3_id3v1_not_counted", describe_mp3, mp3_frames(100) + "TAG" + std::string(125, ' '), "[2.6sec@44100Hz]"},
    {"mp3_junk_before_first_frame", describe_mp3, std::string(100, '\0') + mp3_frames(100), "[2.6sec@44100Hz]"},
    {"mp3_lone_sync_bytes_are_no_frame", describe_mp3, "\xFF\xFB\x90\x00" + std::string(2000, 'a'), ""},
    {"mp3_free_format_rate_only", describe_mp3, mpeg_header(0xFB, 0x00, 0x00) + std::string(400, '\0'), "[44100Hz]"},
    {"mp3_reserved_rate", describe_mp3, mpeg_header(0xFB, 0x9C, 0x00) + std::string(2000, '\0'), ""},
    {"mp3_id3v2_footer_skipped", describe_mp3,
     std::string("ID3\x04\x00\x10\x00\x00\x00\x05", 10) + "abcde" + "3DI" + std::string(7, '\0') + mp3_frames(100),
     "[2.6sec@44100Hz]"},
    {"mp3_nothing", describe_mp3, std::string(5000, '\0'), ""},
    {"ogg_vorbis", describe_ogg,
     ogg_page(2, 0, 7, vorbis_id(22050)) + std::string(70000, 'x') + ogg_page(0, 44100, 7, "a") +
         ogg_page(4, 275625, 7, "b"), "[12.5sec@22050Hz]"},
    {"ogg_last_page_of_other_stream", describe_ogg,
     ogg_page(2, 0, 7, vorbis_id(22050)) + ogg_page(0, 22050, 7, "a") + ogg_page(4, 99999999, 8, "b"),
     "[1.0sec@22050Hz]"},
    {"ogg_capture_pattern_across_chunks", describe_ogg,
     ogg_page(2, 0, 7, vorbis_id(8000)) + ogg_page(4, 8000, 7, std::string(200, 'c')) + std::string(250, 'z'),
     "[1.0sec@8000Hz]"},
    {"ogg_opus_pre_skip_taken_off", describe_ogg, ogg_page(2, 0, 9, opus_head(312)) + ogg_page(4, 48312, 9, "b"),
     "[1.0sec@48000Hz]"},
    {"ogg_no_last_granule", describe_ogg, ogg_page(2, 0, 9, vorbis_id(44100)), "[44100Hz]"},
    {"ogg_neither_vorbis_nor_opus", describe_ogg, ogg_page(2, 0, 9, "\x80theora" + std::string(40, '\0')), ""},
    {"ogg_first_page_not_first", describe_ogg, ogg_page(0, 0, 7, vorbis_id(22050)), ""},
    {"flac", describe_flac, flac_info(44100, 551250), "[12.5sec@44100Hz]"},
    {"flac_sample_count_above_32_bits", describe_flac, flac_info(192000, 0x100000000ull), "[22369.6sec@192000Hz]"},
    {"flac_length_unknown", describe_flac, flac_info(48000, 0), "[48000Hz]"},
    {"flac_rate_zero", describe_flac, flac_info(0, 1000), ""},
    {"flac_cut_short", describe_flac, flac_info(44100, 1000).substr(0, 25), ""},
    {"au_unknown_size_runs_to_end", describe_au, au(24, 0xFFFFFFFFu, 2, 8000, 1, 12000), "[1.5sec@8000Hz]"},
    {"au_size_beyond_file_cut", describe_au, au(32, 999999, 3, 8000, 2, 32000), "[1.0sec@8000Hz]"},
    {"au_a_law", describe_au, au(24, 8000, 27, 8000, 1, 8000), "[1.0sec@8000Hz]"},
    {"au_unknown_encoding_rate_only", describe_au, au(24, 8000, 23, 8000, 1, 100), "[8000Hz]"},
    {"au_no_channels", describe_au, au(24, 8000, 2, 8000, 0, 100), ""},
    {"au_offset_inside_header", describe_au, au(8, 8000, 2, 8000, 1, 100), ""},
};

class NewerBuiltSoundTest : public ::testing::TestWithParam<BuiltSound> {};

// As with the built pictures, one neutral file name serves all rows, so the bytes alone decide.
TEST_P(NewerBuiltSoundTest, GivesTheTag) {
    const BuiltSound& s = GetParam();
    TempDir dir;
    test_support::write_file(dir / "SOUND", s.bytes);
    EXPECT_EQ(s.describe(test_support::dos(dir / "SOUND")).view(), std::string_view(s.tag));
}

INSTANTIATE_TEST_SUITE_P(Headers, NewerBuiltSoundTest, ::testing::ValuesIn(built_sounds),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Titles of real modules and MIDI songs ------------------------------------------

std::string data_folder() { return std::string(TAGWRIGHT_SOURCE) + "/tests/data/modules"; }

struct ModuleTitle {
    const char* file;
    Reader read;
    const char* title;  // as the corpus lists it
};

// Both tests below walk this table: one reads each module with its own reader, the other with all
// the remaining ones. A new row is thus checked for false matches too.
const ModuleTitle module_titles[] = {
    {"STEREO.IT", read_it_title, "Stereo Samples"},
    {"STORLEK7.IT", read_it_title, "note cut with sample"},
    {"STEREO.S3M", read_s3m_title, "Stereo Samples"},
    {"LOOP321.S3M", read_s3m_title, "Pattern Loop (ST 3.03b+)"},
    {"STEREO.XM", read_xm_title, "Stereo Samples"},
    {"FT2KXX.XM", read_xm_title, "Kxx misc, xx>speed"},
    {"TEMPO.MTM", read_mtm_title, "Tempo Testing"},
    {"ST22TEMP.STM", read_stm_title, "STM Tempo (2.2)"},
    {"ST2BREAK.STM", read_stm_title, "Bxx + Cxx order"},
};

TEST(ModuleTitles, RealModulesGiveTheirTitles) {
    for (const ModuleTitle& m : module_titles) {
        Text title = m.read(test_support::dos(data_folder() + "/" + m.file));
        // Trailing blanks are the merge's to cut.
        std::string shown(title.view());
        EXPECT_EQ(trimmed(shown), m.title) << m.file;
    }
}

TEST(ModuleTitles, EachReaderWantsItsOwnSignature) {
    Reader readers[] = {read_xm_title, read_s3m_title, read_it_title, read_mtm_title, read_stm_title};
    // Every reader is run over every module except those of its own format, and must find nothing.
    // The test on read skips all rows of one format, not just the current one.
    for (const ModuleTitle& m : module_titles) {
        for (Reader read : readers) {
            if (read == m.read) continue;
            EXPECT_TRUE(read(test_support::dos(data_folder() + "/" + m.file)).empty()) << m.file;
        }
    }
    TempDir dir;
    // Edge cases on made-up bytes. The first literal is given its length of 20 so that the NUL
    // stays in; the title ends there and "junk after" is not shown. STM's signature follows at
    // byte 20, where the spelling counts: "!scream!" in small letters is refused. The IT row shows
    // that the reader returns control bytes as they are.
    struct {
        Reader read;
        std::string bytes;
        const char* title;
    } cases[] = {
        {read_stm_title, std::string("Converted\0junk after", 20) + "BMOD2STM" + std::string(20, '\0'), "Converted"},
        {read_stm_title, std::string(20, 'x') + "!scream!" + std::string(20, '\0'), ""},
        {read_xm_title, "Extended Module: Short", ""},  // cut inside the title
        {read_mtm_title, "MTM\x10" + std::string(20, '\0') + "rest", ""},  // empty title
        {read_it_title, "IMPMTitle\x01with\x1b[2Jcontrols" + std::string(20, '\0'), "Title\x01with\x1b[2Jcontrols"},
    };
    for (const auto& c : cases) {
        test_support::write_file(dir / "M", c.bytes);
        EXPECT_EQ(c.read(test_support::dos(dir / "M")).view(), std::string_view(c.title)) << c.bytes;
    }
}

TEST(MidiTitle, Abc2midiSongGivesItsTitle) {
    // find_tool returns an empty string for a tool that is not installed.
    if (find_tool("abc2midi").empty()) GTEST_SKIP() << "abcmidi is not installed";
    TempDir dir;
    // The T: field is the tune's title, which abc2midi stores as a track name event; the notes
    // give the track something to hold.
    test_support::write_file(dir / "T.ABC", "X:1\nT:Morning Has Broken\nM:3/4\nL:1/4\nK:C\nCDE|FGA|\n");
    bool ok = false;
    std::string output = shell(dir.path(), "abc2midi T.ABC -o S.MID", ok);
    ASSERT_TRUE(ok) << output;
    EXPECT_EQ(read_midi_title(test_support::dos(dir / "S.MID")), "Morning Has Broken");
}

// A header of 6 bytes for format 1 with two tracks and 96 ticks to a quarter note, then the first
// track. The second track is announced but not written, which suits a reader that looks for the
// title in the first.
std::string midi(const std::string& first_track) {
    return "MThd" + be32(6) + be16(1) + be16(2) + be16(96) + "MTrk" + be32(static_cast<std::uint32_t>(first_track.size())) +
           first_track;
}

TEST(MidiTitle, FirstTrackNameOfTheFirstTrack) {
    TempDir dir;
    // A delta time of 0, the meta event FF 03 for a track name, its length 5 and the text. The s
    // suffix keeps the leading NUL, at which a plain literal would end.
    const std::string name = "\x00\xFF\x03\x05Intro"s;
    // In the second row the reader has to step over a note, a note without status byte that reuses
    // the 90 before it, a program change with one data byte instead of two, and a system exclusive
    // event measured by its length of 2. A wrong step would miss the name. The cut row states 64
    // characters and gives the four present. Two rows end the search without a title: a data byte
    // with no status before it, and a delta time longer than four bytes.
    struct {
        const char* what;
        std::string bytes;
        const char* title;
    } cases[] = {
        {"name first", midi(name + "\x00\xFF\x2F\x00"s), "Intro"},
        {"after notes and running status", midi("\x00\x90\x3C\x40\x10\x3E\x40\x00\xC0\x05\x00\xF0\x02\x7E\xF7"s + name),
         "Intro"},
        {"after a text event", midi("\x00\xFF\x01\x03" "abc"s + name), "Intro"},
        {"end of track first", midi("\x00\xFF\x2F\x00"s + name), ""},
        {"name cut by the file", midi("\x00\xFF\x03\x40Intr"s), "Intr"},
        {"header longer than six", "MThd" + be32(8) + std::string(8, '\0') + "MTrk" + be32(10) + name, "Intro"},
        {"no header", "MTrk" + be32(10) + name, ""},
        {"running status without status", midi("\x00\x3C\x40"s + name), ""},
        {"delta time of five bytes", midi("\x80\x80\x80\x80\x00"s + name), ""},
    };
    for (const auto& c : cases) {
        test_support::write_file(dir / "S.MID", c.bytes);
        EXPECT_EQ(read_midi_title(test_support::dos(dir / "S.MID")).view(), std::string_view(c.title)) << c.what;
    }
}

// ---- SAUCE records built byte by byte -----------------------------------------------

std::string field(const std::string& text, std::size_t size, char pad = ' ') {
    // Cuts text that is too long and pads text that is too short. std::min keeps the unsigned
    // subtraction from wrapping when the text is longer than the field.
    return text.substr(0, size) + std::string(size - std::min(size, text.size()), pad);
}

// pad fills the three names, as some records end them with blanks and others with NULs.
std::string sauce(const std::string& title, const std::string& author, const std::string& group, unsigned data_type,
                  unsigned file_type, unsigned width, unsigned height, char pad = ' ') {
    // The fields add up to 128 bytes: 7 of signature and version, 35 + 20 + 20 of names, 8 of
    // date, 4 of size, 2 of types, 8 of numbers, 2 single bytes and 22 at the end. The record is
    // found by its distance from the end of the file, so a change in length would break every
    // case.
    return Bytes().text("SAUCE00").text(field(title, 35, pad)).text(field(author, 20, pad)).text(field(group, 20, pad))
        .text("20261216").u32(1000).u8(data_type).u8(file_type).u16(width).u16(height).u16(0).u16(0).u8(0).u8(0)
        .zeros(22);
}

TEST(Sauce, TitleAuthorGroupAndCharacterSize) {
    TempDir dir;
    const std::string art = "\x1b[1;33mHello\x1b[0m\r\n";
    // Five letters and one line of 64 characters, the form in which comments stand right before a
    // record.
    const std::string comment = "COMNT" + field("A comment line", 64);
    // The size is shown for data type 1 with file types 0 and 1, and for type 6. It is left out
    // for file type 3 and data type 2, and when it is 0x0. Without any of the three names the
    // whole text is empty, even with a size present. In the row with control bytes the escape
    // character becomes a blank and the final one is dropped. The last row is one byte short of a
    // record.
    struct {
        const char* what;
        std::string bytes;
        const char* text;
    } cases[] = {
        {"ansi with all parts", art + "\x1A" + sauce("Sunrise", "Artist", "Group", 1, 1, 80, 25),
         "Sunrise by Artist (Group) [80x25]"},
        {"comment block before", art + "\x1A" + comment + sauce("Sunrise", "Artist", "", 1, 1, 80, 50),
         "Sunrise by Artist [80x50]"},
        {"nul padded", art + sauce("Sunrise", "", "Group", 1, 0, 132, 40, '\0'), "Sunrise (Group) [132x40]"},
        {"no title", art + sauce("", "Artist", "Group", 1, 1, 80, 25), "by Artist (Group) [80x25]"},
        {"group alone", art + sauce("", "", "Group", 1, 1, 0, 0), "(Group)"},
        {"title ending in control bytes", art + sauce("Sun\x1b[5mset\x07", "Artist", "", 1, 1, 80, 25),
         "Sun [5mset by Artist [80x25]"},
        {"nothing named", art + sauce("", "", "", 1, 1, 80, 25), ""},
        {"xbin size", art + sauce("Bin", "A", "G", 6, 0, 160, 60), "Bin by A (G) [160x60]"},
        {"ripscript pixels not shown", art + sauce("Rip", "A", "G", 1, 3, 640, 350), "Rip by A (G)"},
        {"bitmap size not shown", art + sauce("Pic", "", "", 2, 0, 320, 200), "Pic"},
        {"no record", art + std::string(200, ' '), ""},
        {"other version", art + "SAUCE01" + sauce("Sunrise", "A", "G", 1, 1, 80, 25).substr(7), ""},
        {"only the record", sauce("Sunrise", "A", "G", 1, 1, 80, 25), "Sunrise by A (G) [80x25]"},
        {"shorter than a record", sauce("Sunrise", "A", "G", 1, 1, 80, 25).substr(1), ""},
    };
    for (const auto& c : cases) {
        test_support::write_file(dir / "ART.ANS", c.bytes);
        EXPECT_EQ(describe_sauce(test_support::dos(dir / "ART.ANS")).view(), std::string_view(c.text)) << c.what;
    }
}

// ---- Newer variants of the old formats (bit 31) -------------------------------------

std::string bmp_header(std::uint32_t info_size, std::int32_t width, std::int32_t height, unsigned bits,
                       std::int32_t colours_used) {
    // The longer headers begin with the same fields as the 40-byte one, so these are written first
    // and the rest is zeros. The picture offset is 14 + info_size, behind the whole header.
    Bytes b;
    b.text("BM").u32(0).u32(0).u32(14 + info_size).u32(info_size).u32(static_cast<std::uint32_t>(width))
        .u32(static_cast<std::uint32_t>(height)).u16(1).u16(bits).u32(0).u32(0).u32(0).u32(0)
        .u32(static_cast<std::uint32_t>(colours_used));
    // Sixteen more bytes stand for the start of the picture data, so the file does not end with
    // its header.
    return b.fill_to(14 + info_size + 16);
}

std::string os2v2(std::int32_t width, std::int32_t height, unsigned bits) {
    // The 16-byte info header begins with 32-bit sizes, unlike the older OS/2 header; the width of
    // 70000 in the table needs them. The bits take up bytes 28 and 29, so the row cut to 29 bytes
    // loses half of them.
    return Bytes().text("BM").u32(0).u32(0).u32(30).u32(16).u32(static_cast<std::uint32_t>(width))
        .u32(static_cast<std::uint32_t>(height)).u16(1).u16(bits).zeros(8);
}

std::string gif_without_global(unsigned local_bits, const std::string& before_image) {
    // The screen flags are 0, so there is no global table, and their low bits alone would suggest
    // 2 colours. The image descriptor 2C then sets bit 7 for a table of its own: local_bits 3
    // means 2^4 = 16 entries of 3 bytes, which is 3 << 4 = 48. The shortest possible picture data
    // and the closing 3B follow.
    return Bytes().text("GIF89a").u16(10).u16(8).u8(0x00).u8(0).u8(0).text(before_image).u8(0x2C).u16(0).u16(0)
        .u16(10).u16(8).u8(0x80 | local_bits).zeros(3 << (local_bits + 1)).u8(2).u8(0).u8(0x3B);
}

// riff_size, byte_rate and data_size are written as given, whatever data_bytes says, so the rows
// can state figures that contradict the contents.
std::string wav(unsigned channels, unsigned bits, std::uint32_t rate, std::uint32_t byte_rate, std::uint32_t riff_size,
                const std::string& chunks_before_data, std::uint32_t data_size, std::size_t data_bytes) {
    // With nothing before it the data chunk begins at byte 36 and the samples at 44: 12 bytes of
    // RIFF header and 24 of fmt chunk come first.
    return Bytes().text("RIFF").u32(riff_size).text("WAVEfmt ").u32(16).u16(1).u16(channels).u32(rate).u32(byte_rate)
        .u16(channels * bits / 8).u16(bits).text(chunks_before_data).text("data").u32(data_size).zeros(data_bytes);
}

// Each row sets exactly one of the two function pointers and leaves the other null; the test picks
// the call by that.
struct Variant {
    const char* name;
    Picture picture;  // or
    Reader sound;
    std::string bytes;
    const char* newer;  // with bit 31 clear
    const char* old;    // with bit 31 set
};

// A graphic control extension: 21 F9, a block of 4 bytes and the closing 0. The explicit length
// keeps the NUL bytes in.
const std::string gce = std::string("\x21\xF9\x04\x01\x00\x00\x00\x00", 8);
// A comment in two blocks, of 5 and 3 characters, and a closing 0, so the describer must follow
// the chain of blocks. The literal is split after \x03 because a, b and c are hex digits and would
// be read as part of the escape.
const std::string comment_ext = "\x21\xFE\x05hello\x03" "abc" + std::string(1, '\0');

// The old WAV lengths agree with the RIFF size over the stated byte rate: 976436 / 176400 = 5.5,
// and 176436 / 44100 = 4.0. The newer ones use the data chunk and the sample format: 176400 bytes
// / 4 / 44100 = 1.0 in both rows. For BMP the old reading refuses the longer headers and keeps the
// minus sign of a top-down height. Where both columns agree, the switch must make no difference.
const Variant variants[] = {
    {"bmp_v4_header", describe_bmp, nullptr, bmp_header(108, 640, 480, 8, 0), "[640x480x256]", ""},
    {"bmp_v5_header", describe_bmp, nullptr, bmp_header(124, 64, 48, 24, 0), "[64x48x16.7m]", ""},
    {"bmp_52_header", describe_bmp, nullptr, bmp_header(52, 64, 48, 16, 0), "[64x48x65536]", ""},
    {"bmp_top_down_positive", describe_bmp, nullptr, bmp_header(40, 64, -48, 8, 0), "[64x48x256]", "[64x-48x256]"},
    {"bmp_top_down_v5", describe_bmp, nullptr, bmp_header(124, 64, -48, 32, 0), "[64x48x16.7m]", ""},
    {"bmp_colours_used_above_8_bits_ignored", describe_bmp, nullptr, bmp_header(40, 2, 3, 24, 256), "[2x3x16.7m]",
     "[2x3x256]"},
    {"bmp_colours_used_at_8_bits_kept", describe_bmp, nullptr, bmp_header(124, 2, 3, 8, 16), "[2x3x16]", ""},
    {"bmp_os2_v2", describe_bmp, nullptr, os2v2(70000, 200, 8), "[70000x200x256]", ""},
    {"bmp_os2_v2_cut_short", describe_bmp, nullptr, os2v2(70000, 200, 8).substr(0, 29), "", ""},
    {"bmp_smaller_header_still_refused", describe_bmp, nullptr, bmp_header(20, 64, 48, 8, 0), "", ""},
    {"gif_local_table", describe_gif, nullptr, gif_without_global(3, ""), "[10x8x16]", "[10x8x2]"},
    {"gif_local_table_behind_extensions", describe_gif, nullptr, gif_without_global(7, gce + comment_ext),
     "[10x8x256]", "[10x8x2]"},
    {"gif_no_table_at_all", describe_gif, nullptr,
     Bytes().text("GIF89a").u16(10).u16(8).u8(0x01).u8(0).u8(0).u8(0x2C).zeros(8).u8(0x00).bytes, "[10x8x4]",
     "[10x8x4]"},
    // 44100 Hz 16-bit stereo, 176400 bytes of data: 1.0 s, whatever follows the data or the byte-rate says.
    {"wav_chunk_behind_data", nullptr, describe_wav, wav(2, 16, 44100, 176400, 176400 + 36 + 800000, "", 176400, 176400),
     "[1.0sec@44100Hz]", "[5.5sec@44100Hz]"},
    {"wav_wrong_byte_rate", nullptr, describe_wav, wav(2, 16, 44100, 44100, 176400 + 36, "", 176400, 176400),
     "[1.0sec@44100Hz]", "[4.0sec@44100Hz]"},
    {"wav_data_not_at_36", nullptr, describe_wav,
     wav(1, 8, 8000, 8000, 8000 + 36 + 26, "LIST" + Bytes().u32(17).text(std::string(17, 'i')).u8(0).bytes, 8000, 8000),
     "[1.0sec@8000Hz]", "[1.0sec@8000Hz]"},
    {"wav_data_size_unknown_runs_to_the_end", nullptr, describe_wav, wav(1, 8, 8000, 8000, 0x7FFFFFF0, "", 0xFFFFFFFFu, 4000),
     "[0.5sec@8000Hz]", "[268435.5sec@8000Hz]"},
    {"wav_data_size_as_stated", nullptr, describe_wav, wav(1, 8, 8000, 8000, 80036, "", 80000, 400),
     "[10.0sec@8000Hz]", "[10.0sec@8000Hz]"},
};

class VariantTest : public ::testing::TestWithParam<Variant> {};

// Runs both readings on the same file, the only difference being the switch word.
TEST_P(VariantTest, NewerWithBit31ClearOldWithItSet) {
    const Variant& v = GetParam();
    TempDir dir;
    test_support::write_file(dir / "F", v.bytes);
    for (bool newer : {true, false}) {
        // Setting the bit turns the newer variants off, so the old reading is a word with this one
        // bit set. The object is made anew in each pass, before the describer runs.
        Switches switches(newer ? describer_switches::everything_on : 1u << kinds::newer_variants_bit);
        // Pictures go through picture_of, so their three texts are checked in both readings as
        // well.
        Text tag = v.picture ? picture_of(v.picture, dir / "F") : v.sound(test_support::dos(dir / "F"));
        EXPECT_EQ(tag.view(), std::string_view(newer ? v.newer : v.old)) << (newer ? "newer" : "old");
    }
}

INSTANTIATE_TEST_SUITE_P(Headers, VariantTest, ::testing::ValuesIn(variants),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NewerVariants, ImageMagickBmpWithTheLatestHeader) {
    if (!tools_present({"convert", "identify"})) GTEST_SKIP() << "ImageMagick is not installed";
    TempDir dir;
    bool ok = false;
    // The plain BMP: prefix lets convert write its newest header, where BMP3: would ask for the
    // 40-byte one.
    std::string output = shell(dir.path(), "convert rose: -resize 37x23! -type TrueColor BMP:P.BMP", ok);
    ASSERT_TRUE(ok) << output;
    std::string size = trimmed(shell(dir.path(), "identify -format '%wx%h' P.BMP", ok));
    // Headers longer than 40 bytes are recognised with the newer variants on; with them off the
    // tag would be empty.
    Switches switches(describer_switches::everything_on);
    EXPECT_EQ(std::string(picture_of(describe_bmp, dir / "P.BMP").view()), "[" + size + "x16.7m]");
}

struct ModuleCheck {
    const char* what;
    std::string bytes;
    bool module;
};

// Puts a four-letter signature at byte 1080, where modules with 31 samples have theirs.
std::string with_signature(const std::string& signature) {
    // The filler EE is 238, far above the highest volume of 64, so these bytes cannot pass for the
    // layout with fifteen samples. Just the signature can make them a module, which is why "PP20"
    // is refused.
    return Bytes().text("Title").fill_to(20).fill_to(1080, '\xEE').text(signature).fill_to(2000).bytes;
}

// Builds the older layout, which has no signature; the three parameters are the values that tell
// it from other data.
std::string fifteen_samples(unsigned volume, unsigned song_length, unsigned pattern) {
    Bytes b;
    b.text("Old song").fill_to(20);
    // A sample entry has 30 bytes: 22 of name, 2 of length, the fine tuning, the volume and twice
    // 2 for the loop. The fifteen entries begin at byte 20 and end at 470, where the song length
    // follows. All of them get the same volume.
    for (int i = 0; i < 15; ++i) b.text("sample").fill_to(20 + 30 * i + 22).u16(100).u8(0).u8(volume).u16(0).u16(1);
    b.u8(song_length).u8(120).u8(pattern).fill_to(600 + 128).zeros(1024);
    return b;
}

// The accepted layout sits at the upper volume limit of 64, and each refused one changes a single
// value: volume 65, song length 0 or pattern 64. The text that is too short must be refused
// without a layout to read.
TEST(NewerVariants, ModNeedsASignatureOrAFifteenSampleLayout) {
    TempDir dir;
    const ModuleCheck cases[] = {
        {"M.K.", with_signature("M.K."), true},
        {"FLT8", with_signature("FLT8"), true},
        {"6CHN", with_signature("6CHN"), true},
        {"16CH", with_signature("16CH"), true},
        {"CD81", with_signature("CD81"), true},
        {"fifteen samples", fifteen_samples(64, 3, 2), true},
        {"packed (no signature, loud samples)", with_signature("PP20"), false},
        {"volume above 64", fifteen_samples(65, 3, 2), false},
        {"song length 0", fifteen_samples(64, 0, 2), false},
        {"pattern above 63", fifteen_samples(64, 3, 64), false},
        {"too short for a layout", "Title only", false},
    };
    for (const ModuleCheck& c : cases) {
        test_support::write_file(dir / "S.MOD", c.bytes);
        EXPECT_EQ(looks_like_module(test_support::dos(dir / "S.MOD")), c.module) << c.what;
    }
}

// Without a palette the colours are 2 to the power of bits times planes, held to 16: 1 x 3 gives
// 8, 1 x 4 gives 16, and 8 x 1 would give 256 but shows 16.
TEST(Mends, PcxWithoutPaletteShowsAtMostItsBitsColours) {
    TempDir dir;
    struct {
        unsigned bits, planes;
        const char* colours;
    } cases[] = {{1, 1, "2"}, {2, 1, "4"}, {1, 2, "4"}, {1, 3, "8"}, {1, 4, "16"}, {4, 1, "16"}, {8, 1, "16"}};
    for (const auto& c : cases) {
        // Corners 0 and 9 make a 10x10 picture. The 128 bytes are too few for a palette of 769, so
        // none can be found.
        test_support::write_file(dir / "P.PCX", Bytes().u8(10).u8(5).u8(1).u8(c.bits).u16(0).u16(0).u16(9).u16(9)
                                                    .fill_to(65).u8(c.planes).fill_to(128).bytes);
        // Runs with the old formats alone and with everything on, since this result must not
        // depend on the switches.
        for (std::uint32_t word : {describer_switches::old_formats_only, describer_switches::everything_on}) {
            Switches switches(word);
            Text width, height, colours;
            describe_pcx(test_support::dos(dir / "P.PCX"), width, height, colours);
            EXPECT_EQ(colours.view(), std::string_view(c.colours)) << c.bits << " bits, " << c.planes << " planes";
        }
    }
}

// ---- Files past 4 GB ---------------------------------------------------------------

// A sound of hours passes 4 GB: its length comes from the whole size, and what
// stands at its end (an ID3v1 tag, Ogg's last page, a SAUCE record) is read
// there. The files are sparse: head bytes, a hole, tail bytes.
TEST(PastFourGigabytes, LengthsAndTailsComeFromTheWholeSize) {
    // 64 bits wide, because 5 * gib does not fit into 32.
    constexpr std::uint64_t gib = 1ull << 30;
    // A 26-byte header and one sound block. Its 3-byte length of 102 counts the rate byte and the
    // packing byte with the 100 samples. The rate byte 156 means 1000000 / (256 - 156) = 10000 Hz.
    // The expected length of 536870.9 s comes from the file's 5 GiB at one byte a sample, not from
    // the 102 stated.
    const std::string voc_sound = Bytes().text("Creative Voice File").u8(26).u16(26).u16(0x010A).u16(0x1129)
                                      .u8(1).u24(2 + 100).u8(156).u8(0).zeros(100);  // 10000 Hz, unpacked
    // size is that of the finished file. The head is written at its start and the tail so that it
    // ends exactly there.
    struct {
        const char* what;
        Reader describe;
        std::uint64_t size;
        std::string head, tail;
        const char* tag;
    } cases[] = {
        // 128 kbit/s is 16000 bytes a second.
        {"mp3 of 3 GB", describe_mp3, 3 * gib, mp3_frames(2), "", "[201326.6sec@44100Hz]"},
        {"mp3 of 5 GB with an ID3v1 tag", describe_mp3, 5 * gib, mp3_frames(2), "TAG" + std::string(125, ' '),
         "[335544.3sec@44100Hz]"},
        {"ogg whose last page lies past 4 GB", describe_ogg, 5 * gib, ogg_page(2, 0, 7, vorbis_id(44100)),
         ogg_page(4, 44100ull * 36000, 7, "b"), "[36000.0sec@44100Hz]"},
        {"au of unknown size", describe_au, 5 * gib, au(24, 0xFFFFFFFFu, 2, 8000, 1, 0), "", "[671088.6sec@8000Hz]"},
        {"wav whose data runs to the end", describe_wav, 5 * gib, wav(1, 8, 8000, 8000, 0x7FFFFFF0, "", 0xFFFFFFFFu, 0),
         "", "[671088.6sec@8000Hz]"},
        // Written to a pipe: every size all ones (ffprobe counts 1,610,612,725 samples).
        {"wav of 6 GB from a stream", describe_wav, 6 * gib,
         wav(2, 16, 44100, 176400, 0xFFFFFFFFu, "", 0xFFFFFFFFu, 0), "", "[36521.8sec@44100Hz]"},
        // 5 GiB less the 44 header bytes at 176,400 bytes a second; the 32-bit
        // sizes hold the rest after 4 GiB (6,087.0 seconds).
        {"wav of 5 GB whose sizes wrapped", describe_wav, 5 * gib,
         wav(2, 16, 44100, 176400, static_cast<std::uint32_t>(5 * gib - 8), "", static_cast<std::uint32_t>(5 * gib - 44), 0),
         "", "[30434.9sec@44100Hz]"},
        // 1 GiB of data stated in a file of 5 GiB: not the rest cut to 32 bits, so as stated.
        {"wav of 5 GB whose data ends before the file does", describe_wav, 5 * gib,
         wav(2, 16, 44100, 176400, static_cast<std::uint32_t>(5 * gib - 8), "", static_cast<std::uint32_t>(gib), 0),
         "", "[6087.0sec@44100Hz]"},
        {"voc", describe_voc, 5 * gib, voc_sound, "", "[536870.9sec@10000Hz]"},
        {"sauce record at the end", describe_sauce, 5 * gib, "\x1b[0mArt\r\n", "\x1A" + sauce("Sunrise", "Artist", "", 1, 1, 80, 25),
         "Sunrise by Artist [80x25]"},
    };
    TempDir dir;
    // One setting serves all cases, as the WAV rows need the newer reading by the data chunk.
    Switches switches(describer_switches::everything_on);
    for (const auto& c : cases) {
        {
            // The same name is used again for each case, and trunc clears what the last one left.
            // The inner block closes the stream, so that all bytes are written out before the file
            // is resized and read.
            std::ofstream out(dir / "BIG", std::ios::binary | std::ios::trunc);
            out << c.head;
            // Seeking past the end and writing there leaves a gap that reads as zeros and takes up
            // little room where the file system supports sparse files. With an empty tail nothing
            // is written here, so the file does not grow yet.
            out.seekp(static_cast<std::streamoff>(c.size - c.tail.size()));
            out << c.tail;
            ASSERT_TRUE(out.good()) << c.what << ": the sparse file cannot be made here";
        }
        std::filesystem::resize_file(dir / "BIG", c.size);  // the hole at the end, when no tail closes it
        EXPECT_EQ(c.describe(test_support::dos(dir / "BIG")).view(), std::string_view(c.tag)) << c.what;
    }
}

}  // namespace
