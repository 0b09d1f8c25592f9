// The host-only describers (video, AAC sound, WEBP, TIFF, ISO 9660 labels and
// chip tunes) on files that ffmpeg, ImageMagick and xorriso made at test time,
// the expected texts taken from ffprobe, identify and the label written; chip
// tunes built byte by byte from the formats' layouts; files that are not what
// their extension says; and sparse files past 4 GB, read a few bytes deep.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tagwrite/titles/host_chip_tunes.h"
#include "tagwrite/discs/host_disc_images.h"
#include "tagwrite/video/host_iso_media.h"
#include "tagwrite/pictures/host_pictures.h"
#include "tagwrite/video/host_video.h"
#include "tagwrite/pictures/image_describers.h"
#include "tests/support/test_support.h"
#include "tests/tagwrite/describer_fixtures.h"
#include "tests/tagwrite/host_kind_fixtures.h"

using describer_fixtures::Bytes;
using describer_fixtures::shell;
using describer_fixtures::tenths_of;
using describer_fixtures::tools_present;
using describer_fixtures::trimmed;
using test_support::TempDir;
using namespace host_kind_fixtures;
using namespace std::string_literals;

namespace {

using Picture = Text (*)(const Text&, Text&, Text&, Text&);
using Reader = Text (*)(const Text&);

// Readers take and return Text, so the host path goes through test_support::dos first, and the
// view is copied into a std::string that outlives the temporary result.
std::string text_of(Reader read, const std::string& file) { return std::string(read(test_support::dos(file)).view()); }

// Runs a picture describer and holds it to both of its outputs, the returned tag and the three
// texts set by reference. The texts start as w, h and c, markers that no real size or colour count
// would give, so a describer that writes to them and then returns no tag is caught.
std::string picture_of(Picture describe, const std::string& file) {
    Text width("w"), height("h"), colours("c");
    Text tag = describe(test_support::dos(file), width, height, colours);
    // A recognised file must return the same tag that format_dimension_tag builds from the three
    // texts, so the parts and the whole cannot drift apart.
    if (!tag.empty()) EXPECT_EQ(tag, format_dimension_tag(width, height, colours));
    else EXPECT_TRUE(width == "w" && height == "h" && colours == "c") << "texts set for an unrecognised file";
    return std::string(tag.view());
}

// "2.320000" as tenths of a second, a half rounded up.
std::string seconds_text(const std::string& decimal) {
    // Works in whole microseconds, so no floating-point error can move a value across the rounding
    // edge that these tests compare.
    unsigned long long whole = 0, micro = 0;
    // Room for the six digits that the scan admits and the terminator; it stays empty when the
    // number has no decimal point.
    char fraction[8] = "";
    // One converted item is enough, so "2" passes without a fraction. An empty string or "N/A"
    // converts nothing and yields "?", which matches no tag and so fails the comparison.
    if (std::sscanf(decimal.c_str(), "%llu.%6[0-9]", &whole, fraction) < 1) return "?";
    // Zeros go on the right because the digits are a fraction: "5" becomes 500000 microseconds,
    // and "05" becomes 050000, which is 50000.
    std::string digits = std::string(fraction) + "000000";
    micro = std::stoull(digits.substr(0, 6));
    // For "2.320000" this passes 2320000 units at 1000000 a second, which gives 2.3.
    return tenths_of(whole * 1000000 + micro, 1000000);
}

// One value of ffprobe's flat output ("key=value" lines).
std::string probed(const std::string& output, const std::string& key) {
    // The first match anywhere in the output counts, not just one at a line start, so a key must
    // not also be the tail of another key printed before it.
    std::size_t at = output.find(key + "=");
    if (at == std::string::npos) return "";
    std::size_t end = output.find('\n', at);
    // With "width=320" on the first line, at is 0, end is 9 and the key has 5 letters, so 9 - 0 -
    // 5 - 1 leaves the 3 characters "320". A last line without a newline runs to the end of the
    // output.
    return output.substr(at + key.size() + 1, end == std::string::npos ? std::string::npos : end - at - key.size() - 1);
}

// ---- Video and sound made by ffmpeg ----------------------------------------------------

struct MadeClip {
    // Becomes the last part of the gtest name, so it must be unique in the table and hold just
    // letters, digits and underscores.
    const char* name;
    // Relative to the test's own directory. Its extension also tells ffmpeg which container to
    // write, unless the arguments name one with -f.
    const char* file;
    const char* make;  // ffmpeg arguments behind the inputs
    const char* sound;  // a sine input at this rate, or none
    const char* picture;  // testsrc size:rate:duration
    // The describer that has to recognise this container; several extensions share one.
    Reader describe;
};

// Rows carry no expected text, because ffprobe supplies it from the finished file. Where there is
// sound, -shortest ends the clip with the shorter stream. The +faststart row puts the movie box
// ahead of the media data, while ffmpeg otherwise writes it behind, so the describer has to find
// it in both places.
const MadeClip made_clips[] = {
    {"mp4_h264_with_sound", "X.MP4", "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest", "44100",
     "320x240:25:2", describe_mp4},
    {"mp4_mpeg4_silent", "X.MP4", "-c:v mpeg4", nullptr, "176x144:10:3.3", describe_mp4},
    {"mp4_moov_first", "X.MP4", "-c:v libx264 -preset ultrafast -c:a aac -shortest -movflags +faststart", "22050",
     "64x48:30:1.5", describe_mp4},
    {"mov_mjpeg_pcm", "X.MOV", "-c:v mjpeg -c:a pcm_s16le -shortest", "8000", "160x120:12:2.5", describe_mp4},
    {"m4v_h264", "X.M4V", "-c:v libx264 -preset ultrafast -f mp4", nullptr, "96x64:15:1.2", describe_mp4},
    {"mkv_ffv1_flac", "X.MKV", "-c:v ffv1 -c:a flac -shortest", "48000", "200x100:24:2.7", describe_matroska},
    {"mkv_h264_silent", "X.MKV", "-c:v libx264 -preset ultrafast", nullptr, "320x180:25:4.4", describe_matroska},
    {"webm_vp8_opus", "X.WEBM", "-c:v libvpx -deadline realtime -cpu-used 8 -c:a libopus -shortest", "48000",
     "160x90:25:1.4", describe_matroska},
    {"avi_mpeg4_mp3", "X.AVI", "-c:v mpeg4 -c:a libmp3lame -shortest", "22050", "240x160:25:2", describe_avi},
    {"avi_mjpeg_silent", "X.AVI", "-c:v mjpeg", nullptr, "128x96:10:3.7", describe_avi},
};

// Builds and runs the ffmpeg command for one row. The return value is the command's output, which
// the caller needs to tell a missing encoder from a real failure; ok reports success.
std::string make_clip(const std::string& dir, const MadeClip& c, bool& ok) {
    std::string picture = c.picture;
    // The picture text is cut at its first and last colon. In "320x240:25:2" these are at 7 and
    // 10, which gives the size "320x240", the rate "25" and the duration "2".
    std::size_t first = picture.find(':'), second = picture.rfind(':');
    std::string command = "ffmpeg -v error -y -f lavfi -i testsrc=size=" + picture.substr(0, first) +
                          ":rate=" + picture.substr(first + 1, second - first - 1) +
                          ":duration=" + picture.substr(second + 1);
    // The tone is given the same duration as the picture. It has to be added before the codec
    // arguments, since ffmpeg applies options to the next file named and those belong to the
    // output.
    if (c.sound) command += " -f lavfi -i sine=sample_rate="s + c.sound + ":duration=" + picture.substr(second + 1);
    return shell(dir, command + " " + c.make + " " + c.file, ok);
}

class MadeClipTest : public ::testing::TestWithParam<MadeClip> {};

// Two independent readers look at the same file: ffprobe supplies the size and length, and the
// describer must arrive at the same tag.
TEST_P(MadeClipTest, AgreesWithFfprobe) {
    const MadeClip& c = GetParam();
    if (!tools_present({"ffmpeg", "ffprobe"})) GTEST_SKIP() << "ffmpeg missing";
    TempDir dir;
    bool ok = false;
    std::string output = make_clip(dir.path(), c, ok);
    // An ffmpeg built without one of the codecs skips that row; any other failure still stops the
    // test at the assertion below.
    if (!ok && output.find("Unknown encoder") != std::string::npos) GTEST_SKIP() << output;
    ASSERT_TRUE(ok) << output;
    // Limits the output to three values as plain key=value lines: nw=1 drops the section wrappers,
    // which suits probed(). The duration is the container's, not the video stream's.
    std::string probe = shell(dir.path(), std::string("ffprobe -v error -select_streams v:0 -show_entries "
                                                      "stream=width,height -show_entries format=duration -of "
                                                      "default=nw=1 ") + c.file, ok);
    ASSERT_TRUE(ok) << probe;
    // A probe of width 320, height 240 and duration 2.000000 gives "[320x240 2.0sec]".
    std::string expected = "[" + probed(probe, "width") + "x" + probed(probe, "height") + " " +
                           seconds_text(probed(probe, "duration")) + "sec]";
    EXPECT_EQ(text_of(c.describe, dir / c.file), expected);
}

// The last argument names each test after its row instead of its index, so a failing row can be
// read off, or chosen with a gtest filter, by name.
INSTANTIATE_TEST_SUITE_P(Ffmpeg, MadeClipTest, ::testing::ValuesIn(made_clips),
                         [](const auto& info) { return std::string(info.param.name); });

struct MadeSound {
    const char* name;
    // Rate and length stay text because they are pasted into the ffmpeg command; the expected tag
    // is built from what ffprobe reports, not from these.
    const char* rate;
    const char* seconds;
};

const MadeSound made_sounds[] = {
    {"cd_rate", "44100", "3.2"}, {"half_rate", "22050", "1.1"}, {"dat_rate", "48000", "0.6"}, {"phone", "8000", "2"},
};

class MadeM4aTest : public ::testing::TestWithParam<MadeSound> {};

// The sound counterpart of the clip test, with the sample rate in place of the picture size. There
// is no skip for a missing encoder here: once the tools are present, a failed ffmpeg run fails the
// test.
TEST_P(MadeM4aTest, AgreesWithFfprobe) {
    const MadeSound& s = GetParam();
    if (!tools_present({"ffmpeg", "ffprobe"})) GTEST_SKIP() << "ffmpeg missing";
    TempDir dir;
    bool ok = false;
    std::string output = shell(dir.path(), "ffmpeg -v error -y -f lavfi -i sine=sample_rate="s + s.rate +
                                               ":duration=" + s.seconds + " -c:a aac X.M4A", ok);
    ASSERT_TRUE(ok) << output;
    std::string probe = shell(dir.path(), "ffprobe -v error -select_streams a:0 -show_entries stream=sample_rate "
                                          "-show_entries format=duration -of default=nw=1 X.M4A", ok);
    ASSERT_TRUE(ok) << probe;
    // A file that ffprobe reports as 3.200000 seconds at 44100 gives "[3.2sec@44100Hz]".
    std::string expected =
        "[" + seconds_text(probed(probe, "duration")) + "sec@" + probed(probe, "sample_rate") + "Hz]";
    EXPECT_EQ(text_of(describe_m4a, dir / "X.M4A"), expected);
}

INSTANTIATE_TEST_SUITE_P(Ffmpeg, MadeM4aTest, ::testing::ValuesIn(made_sounds),
                         [](const auto& info) { return std::string(info.param.name); });

// A clip's sound alone is no video, and a clip without sound no AAC file.
TEST(HostKinds, VideoAndSoundRowsEachWantTheirOwnTrack) {
    if (!tools_present({"ffmpeg"})) GTEST_SKIP() << "ffmpeg missing";
    TempDir dir;
    bool ok = false;
    // Joined with && so that a failure of the first command is not hidden by the success of the
    // second, and ok speaks for both files.
    std::string output = shell(dir.path(),
                               "ffmpeg -v error -y -f lavfi -i sine=duration=1 -c:a aac S.M4A && "
                               "ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:duration=1 -c:v mpeg4 V.MP4",
                               ok);
    ASSERT_TRUE(ok) << output;
    EXPECT_EQ(text_of(describe_mp4, dir / "S.M4A"), "");
    EXPECT_EQ(text_of(describe_m4a, dir / "V.MP4"), "");
    // Proves that V.MP4 is a readable clip, so the empty text from describe_m4a just above comes
    // from the missing sound track and not from a broken file.
    EXPECT_EQ(text_of(describe_mp4, dir / "V.MP4"), "[64x48 1.0sec]");
}

// ---- Pictures made by ImageMagick ------------------------------------------------------

struct MadePicture {
    const char* name;
    // ImageMagick picks the output format from this extension, so it has to fit the describer of
    // the row.
    const char* file;
    const char* make;  // convert arguments behind the rose, before the file
    Picture describe;
    const char* colours;  // "tiff": from the bits and samples identify reports
};

// The ! after a size makes ImageMagick ignore the aspect ratio of the built-in rose image and
// produce exactly that width and height. The TIFF rows vary the colour model, the bit depth and
// the byte order, since the colour part of the tag is derived from these.
const MadePicture made_pictures[] = {
    {"webp_lossy", "P.WEBP", "-resize 37x23!", describe_webp, "16.7m"},
    {"webp_lossless", "P.WEBP", "-resize 61x45! -define webp:lossless=true", describe_webp, "16.7m"},
    {"webp_alpha", "P.WEBP", "-resize 30x20! -alpha set -channel A -evaluate set 50% +channel", describe_webp, "16.7m"},
    {"tiff_rgb", "P.TIF", "-resize 37x23! -type TrueColor -depth 8", describe_tiff, "tiff"},
    {"tiff_rgba", "P.TIF", "-resize 37x23! -alpha set -type TrueColorAlpha -depth 8", describe_tiff, "tiff"},
    {"tiff_grey", "P.TIF", "-resize 50x40! -colorspace gray -depth 8", describe_tiff, "tiff"},
    {"tiff_grey_alpha", "P.TIF", "-resize 50x40! -colorspace gray -alpha set", describe_tiff, "tiff"},
    {"tiff_palette_256", "P.TIF", "-resize 50x40! -colors 200 -type Palette", describe_tiff, "tiff"},
    {"tiff_palette_16", "P.TIF", "-resize 50x40! -colors 16 -type Palette", describe_tiff, "tiff"},
    {"tiff_two", "P.TIF", "-resize 50x40! -monochrome -depth 1", describe_tiff, "tiff"},
    {"tiff_rgb16_motorola", "P.TIFF", "-resize 33x17! -depth 16 -endian MSB", describe_tiff, "tiff"},
};

class MadePictureTest : public ::testing::TestWithParam<MadePicture> {};

TEST_P(MadePictureTest, AgreesWithIdentify) {
    const MadePicture& p = GetParam();
    if (!tools_present({"convert", "identify"})) GTEST_SKIP() << "ImageMagick missing";
    TempDir dir;
    bool ok = false;
    std::string output = shell(dir.path(), std::string("convert rose: ") + p.make + " " + p.file, ok);
    ASSERT_TRUE(ok) << output;
    // Error output is discarded so that a warning cannot be taken for the first field. The format
    // puts size, depth, channels and the TIFF colour model in a fixed order, parted by blanks, for
    // the scan below.
    std::string reported = trimmed(shell(
        dir.path(), std::string("identify -format '%wx%h %z %[channels] %[tiff:photometric]' 2>/dev/null ") + p.file, ok));
    ASSERT_TRUE(ok) << reported;
    char size[32] = "", channels[16] = "", photometric[32] = "";
    unsigned depth = 0;
    // Three fields are enough because the colour model is blank for files that are not TIFF. The
    // widths 31 and 15 leave room for the terminator in each buffer.
    ASSERT_GE(std::sscanf(reported.c_str(), "%31s %u %15s %31s", size, &depth, channels, photometric), 3) << reported;
    std::string colours = p.colours;
    if (colours == "tiff") {
        std::string names = channels;
        // Samples per pixel decide the colour count. A palette picture is tested first: its pixels
        // hold one index, whatever channels identify names for the colours behind it. Names other
        // than gray, graya and srgb count as four samples.
        unsigned samples = std::string(photometric) == "palette" ? 1 : names == "gray" ? 1 : names == "graya" ? 2
                                                                       : names == "srgb" ? 3 : 4;
        unsigned bits = depth * samples;
        // 8 bits by 3 or 4 samples give 24 or 32, shown as "16.7m". 16 bits by 3 samples give 48,
        // shown as "48bit". Up to 16 bits the count is a power of two: 1 bit gives 2, 8 give 256,
        // and grey with alpha at 8 bits each gives 65536.
        colours = bits == 24 || bits == 32 ? "16.7m" : bits > 16 ? std::to_string(bits) + "bit"
                                                                 : std::to_string(1u << bits);
    }
    EXPECT_EQ(picture_of(p.describe, dir / p.file), "[" + std::string(size) + "x" + colours + "]");
}

INSTANTIATE_TEST_SUITE_P(ImageMagick, MadePictureTest, ::testing::ValuesIn(made_pictures),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Disc images made by xorriso ---------------------------------------------------------

TEST(HostKinds, IsoLabelIsTheVolumeIdentifierWritten) {
    if (!tools_present({"xorriso"})) GTEST_SKIP() << "xorriso missing";
    // A one-letter label and one with blanks inside show that the padding of the 32-byte field is
    // dropped while inner blanks survive.
    for (std::string label : {"TAGWRIGHT_2026", "A", "BBS FILES DISC 3"}) {
        // A new directory for each pass, so an image from the pass before can never be the one
        // read.
        TempDir dir;
        test_support::write_file(dir / "README.TXT", "files\r\n");
        bool ok = false;
        // The single quotes keep a label with blanks together as one argument, and 2>&1 brings
        // xorriso's messages into the text shown on failure.
        std::string output = shell(dir.path(), "xorriso -as mkisofs -quiet -V '" + label +
                                                   "' -o X.ISO README.TXT 2>&1", ok);
        ASSERT_TRUE(ok) << output;
        EXPECT_EQ(text_of(read_iso_label, dir / "X.ISO"), label);
    }
}

TEST(HostKinds, IsoLabelFollowsABootRecordAndIsEmptyWhenBlank) {
    // One 2048-byte volume descriptor: type, the CD001 mark, a version byte, then the label at
    // offset 40, padded with blanks to its 32 bytes. An empty label therefore gives a field of
    // blanks, not of zeros.
    auto descriptor = [](unsigned type, const std::string& label) {
        Bytes d;
        d.u8(type).text("CD001").u8(1).fill_to(40).text(label).fill_to(72, ' ').fill_to(2048);
        return d.bytes;
    };
    TempDir dir;
    // ISO 9660 leaves the first 16 sectors to the system, so the descriptors start at byte 16 *
    // 2048 = 32768.
    std::string area(16 * 2048, '\0');
    // Type 0 is a boot record, 1 the primary descriptor and 255 the end of the list. The reader
    // has to step over the boot record to reach the label in the second sector.
    test_support::write_file(dir / "B.ISO", area + descriptor(0, "") + descriptor(1, "SYSOP DISC") + descriptor(255, ""));
    test_support::write_file(dir / "E.ISO", area + descriptor(1, "") + descriptor(255, ""));
    // The end marker comes first, so the well-formed primary descriptor behind it must not be
    // used.
    test_support::write_file(dir / "N.ISO", area + descriptor(255, "") + descriptor(1, "AFTER THE END"));
    EXPECT_EQ(text_of(read_iso_label, dir / "B.ISO"), "SYSOP DISC");
    EXPECT_EQ(text_of(read_iso_label, dir / "E.ISO"), "");
    EXPECT_EQ(text_of(read_iso_label, dir / "N.ISO"), "");
}

// ---- Chip tunes built byte by byte -----------------------------------------------------

struct ChipTune {
    const char* name;
    const char* file;
    // The complete file as it is written to disk, zeros included, which is why it is a std::string
    // and not a C string.
    std::string bytes;
    Reader read;
    // Written in code page 437 bytes, so \x82 is an e with acute and \x81 a u with umlaut. Where a
    // hex digit follows an escape, the literal is split, as in "\x81" "ber"; otherwise the escape
    // would take in the letters b and e.
    std::string expected;
};

// Credit lines read "title by author (release or game)", and an empty part goes together with its
// joining words. In the SPC text form the artist starts at 0xB1, in the binary form at 0xB0, so
// taking one for the other shifts the name by a byte; one binary row fills length and fade with
// bytes that look like digits to provoke that. In the VGM row with foreign characters, a surrogate
// pair becomes a single question mark.
const ChipTune chip_tunes[] = {
    {"sid_all_parts", "T.SID", sid("PSID", 2, "Commando", "Rob Hubbard", "1985 Elite"), read_sid_title,
     "Commando by Rob Hubbard (1985 Elite)"},
    {"sid_no_released", "T.SID", sid("PSID", 2, "Zak Theme", "Chris Huelsbeck", ""), read_sid_title,
     "Zak Theme by Chris Huelsbeck"},
    {"sid_no_author", "T.SID", sid("RSID", 3, "Demo Tune", "", "1989 Group"), read_sid_title, "Demo Tune (1989 Group)"},
    {"sid_version_one_latin1", "T.SID", sid("PSID", 1, "Spa\xDF", "J\xFCrgen", "<?>"), read_sid_title,
     "Spa\xE1 by J\x81rgen (<?>)"},
    {"sid_full_fields", "T.SID", sid("PSID", 2, std::string(32, 'N'), std::string(32, 'A'), ""), read_sid_title,
     std::string(32, 'N') + " by " + std::string(32, 'A')},
    {"sid_unknown_version", "T.SID", sid("PSID", 9, "X", "Y", "Z"), read_sid_title, ""},
    {"sid_nothing_named", "T.SID", sid("PSID", 2, "", "", ""), read_sid_title, ""},
    {"nsf_all_parts", "T.NSF", nsf("Mega Man 2", "Takashi Tateishi", "1988 Capcom"), read_nsf_title,
     "Mega Man 2 by Takashi Tateishi (1988 Capcom)"},
    {"nsf_blank_padded", "T.NSF", nsf("Song   ", "", "1990"), read_nsf_title, "Song (1990)"},
    {"nsf_control_bytes_at_the_end", "T.NSF", nsf("Song\x07\x1b", "", "1990"), read_nsf_title, "Song (1990)"},
    {"spc_text_form", "T.SPC", spc(true, "Terra's Theme", "Final Fantasy 3", "Nobuo Uematsu"), read_spc_title,
     "Terra's Theme by Nobuo Uematsu (Final Fantasy 3)"},
    {"spc_binary_form", "T.SPC", spc(false, "Zelda Title", "Link to the Past", "Koji Kondo", 0x7F), read_spc_title,
     "Zelda Title by Koji Kondo (Link to the Past)"},
    {"spc_binary_form_digit_length", "T.SPC", spc(false, "Song", "Game", "Artist", 0x313131, 0x30303030), read_spc_title,
     "Song by Artist (Game)"},
    {"spc_without_tag", "T.SPC",
     [] {
         std::string s = spc(true, "Song", "Game", "Artist");
         // Byte 0x23 follows the 33-byte signature and two marker bytes and tells whether a tag is
         // present: 26 means yes, 27 no. The song and game texts stay in place, so the empty
         // result has to come from this flag.
         s[0x23] = 27;
         return s;
     }(),
     read_spc_title, ""},
    {"vgm_english_strings", "T.VGM", vgm(u"Green Hill Zone", u"Sonic the Hedgehog", u"Masato Nakamura"),
     read_vgm_title, "Green Hill Zone by Masato Nakamura (Sonic the Hedgehog)"},
    {"vgm_characters_cp437_lacks", "T.VGM", vgm(u"Caf\u00e9 \u00fcber \u266B \U0001F3B5!", u"", u"\u03b1\u03b2"),
     read_vgm_title, "Caf\x82 \x81" "ber ? ?! by \xE0?"},
    {"vgm_no_tag", "T.VGM", Bytes().text("Vgm ").u32(0x3C).u32(0x171).zeros(8).u32(0).fill_to(0x40).bytes,
     read_vgm_title, ""},
};

class ChipTuneTest : public ::testing::TestWithParam<ChipTune> {};

TEST_P(ChipTuneTest, CreditLine) {
    const ChipTune& t = GetParam();
    TempDir dir;
    test_support::write_file(dir / t.file, t.bytes);
    EXPECT_EQ(text_of(t.read, dir / t.file), t.expected);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ChipTuneTest, ::testing::ValuesIn(chip_tunes),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Files that are not what their extension says --------------------------------------

TEST(HostKinds, AFileOfAnotherKindGivesNothing) {
    TempDir dir;
    // Literals with zeros inside need the s suffix, or they would end at the first zero. In the
    // ftyp entry the size bytes 18 00 00 00 read big-endian as 402653184, far beyond the 28 bytes
    // of the file.
    std::vector<std::string> others = {
        "",
        "just some text that a caller named .mp4\r\n",
        "\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\0\x10\0\0\0\x10\x08\x02\0\0\0"s,
        Bytes().text("RIFF").u32(36).text("WAVEfmt ").u32(16).u16(1).u16(1).u32(8000).u32(8000).u16(1).u16(8).bytes,
        Bytes().text("RIFF").u32(20).text("WEBPVP8Z").u32(10).zeros(10).bytes,  // no VP8 chunk kind
        "\x18\0\0\0ftypisom"s + std::string(16, '\0'),                           // a box past the file's end
        "\x1A\x45\xDF\xA3\x84\x42\x82\x81x"s,                                    // EBML, but not Matroska
        "PSID\0\x02"s,                                                            // a header cut short
        "II\x2A\0\x08\0\0\0\0\0"s,                                                // a TIFF without entries
    };
    const Reader readers[] = {describe_mp4, describe_m4a, describe_matroska, describe_avi, read_sid_title,
                              read_nsf_title, read_spc_title, read_vgm_title, read_iso_label};
    const Picture pictures[] = {describe_webp, describe_tiff};
    // Crosses every entry with every reader and picture describer listed above. None of the
    // entries is a complete file of a kind these know, so an empty text is right for all pairs.
    for (std::size_t i = 0; i < others.size(); ++i) {
        // The neutral extension gives no hint of the kind, so the contents have to decide.
        std::string file = dir / ("F" + std::to_string(i) + ".DAT");
        test_support::write_file(file, others[i]);
        for (Reader read : readers) EXPECT_EQ(text_of(read, file), "") << "file " << i;
        for (Picture describe : pictures) EXPECT_EQ(picture_of(describe, file), "") << "file " << i;
    }
    // A file that does not exist gives an empty text as well.
    EXPECT_EQ(text_of(describe_mp4, dir / "MISSING.MP4"), "");
}

TEST(HostKinds, MadeFilesOfAnotherKindGiveNothing) {
    if (!tools_present({"ffmpeg", "convert"})) GTEST_SKIP() << "ffmpeg or ImageMagick missing";
    TempDir dir;
    bool ok = false;
    std::string output = shell(dir.path(),
                               "ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:duration=1 -c:v mpeg4 V.MKV && "
                               "ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:duration=1 -c:v mpeg4 V.AVI && "
                               "ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:duration=1 -c:v mpeg4 V.MP4 && "
                               "convert rose: P.PNG && convert rose: P.WEBP && convert rose: P.TIF",
                               ok);
    ASSERT_TRUE(ok) << output;
    struct Wrong {
        Reader read;
        const char* file;
    };
    // Some pairs are close relatives: AVI and WEBP are both RIFF files and differ in the form name
    // behind the size, so a check of the first four bytes alone would mix them up.
    for (Wrong w : {Wrong{describe_mp4, "V.MKV"}, Wrong{describe_mp4, "V.AVI"}, Wrong{describe_matroska, "V.MP4"},
                    Wrong{describe_avi, "V.MKV"}, Wrong{describe_avi, "P.WEBP"}, Wrong{describe_m4a, "P.PNG"},
                    Wrong{read_iso_label, "V.MP4"}, Wrong{read_vgm_title, "V.AVI"}})
        EXPECT_EQ(text_of(w.read, dir / w.file), "") << w.file;
    // Picture describers have another signature and cannot join the table; picture_of also checks
    // that they leave their three texts alone.
    EXPECT_EQ(picture_of(describe_webp, dir / "V.AVI"), "");
    EXPECT_EQ(picture_of(describe_tiff, dir / "P.WEBP"), "");
    EXPECT_EQ(picture_of(describe_webp, dir / "P.TIF"), "");
}

// ---- Crafted containers: lengths and sizes at their limits ---------------------------------

std::string video_tag_of(const std::string& bytes, Reader read = describe_mp4) {
    // The directory lives until the function returns, and text_of has copied the text by then. The
    // name stays X.MP4 even for Matroska bytes, so a reader gets no help from it.
    TempDir dir;
    test_support::write_file(dir / "X.MP4", bytes);
    return text_of(read, dir / "X.MP4");
}

TEST(HostKinds, MovieLengthsFromBothHeaderVersions) {
    // The file type box that opens the crafted movies: a brand and a minor version of zero.
    std::string ftyp = Boxes::box("ftyp", "isom" + Boxes::u32(0));
    std::string trak = Boxes::video_trak(1920, 1080);
    // 90 kHz ticks of a 3-hour film (past 32 bits), a half tenth exactly, and an open length.
    EXPECT_EQ(video_tag_of(ftyp + Boxes::box("moov", Boxes::mvhd(90000, 972000000ull + 4500, true) + trak)),
              "[1920x1080 10800.1sec]");
    // 2450 ticks at 1000 a second are 2.45 seconds, and the half tenth rounds up to 2.5. In the
    // 64-bit case above, 972004500 ticks at 90000 a second are 10800.05 seconds, shown as 10800.1.
    EXPECT_EQ(video_tag_of(ftyp + Boxes::box("moov", Boxes::mvhd(1000, 2450, false) + trak)), "[1920x1080 2.5sec]");
    // All ones in the 32-bit field stand for an unknown length, so the tag keeps the picture size
    // and leaves out the seconds.
    EXPECT_EQ(video_tag_of(ftyp + Boxes::box("moov", Boxes::mvhd(1000, 0xFFFFFFFFu, false) + trak)), "[1920x1080]");
    // A time scale of zero would mean dividing by zero; the header counts as unusable and no tag
    // comes back, not even the size.
    EXPECT_EQ(video_tag_of(ftyp + Boxes::box("moov", Boxes::mvhd(0, 2450, false) + trak)), "");
    EXPECT_EQ(video_tag_of(ftyp + Boxes::box("moov", Boxes::mvhd(1000, 2450, false))), "");  // no track
}

TEST(HostKinds, MatroskaDurationsInAnyTimeCodeScale) {
    // Without a scale element a Matroska unit is one millisecond, so 2450.0 is 2.45 seconds and
    // rounds up to 2.5.
    EXPECT_EQ(video_tag_of(matroska(ebml_double(0x4489, 2450.0), 640, 360), describe_matroska), "[640x360 2.5sec]");
    // A scale of 1000000000 nanoseconds makes the unit a whole second, so 36000.04 is already in
    // seconds and rounds down.
    EXPECT_EQ(video_tag_of(matroska(ebml_uint(0x2AD7B1, 1000000000) + ebml_double(0x4489, 36000.04), 640, 360),
                           describe_matroska),
              "[640x360 36000.0sec]");
    EXPECT_EQ(video_tag_of(matroska(ebml_uint(0x2AD7B1, 1) + ebml_double(0x4489, 1e300), 8, 8), describe_matroska),
              "");  // longer than any tag shows
    // 8589934592 is 2 to the power of 33, in milliseconds 8589934.592 seconds; a value cut to 32
    // bits would come out as 0.
    EXPECT_EQ(video_tag_of(matroska(ebml_double(0x4489, 8589934592.0), 8, 8), describe_matroska),
              "[8x8 8589934.6sec]");  // a duration of whole units beyond 32 bits
    // A negative length is treated like a missing one: the seconds go and the size stays. The
    // excessive length above differs, as it costs the whole tag.
    EXPECT_EQ(video_tag_of(matroska(ebml_double(0x4489, -5.0), 8, 8), describe_matroska), "[8x8]");
    EXPECT_EQ(video_tag_of(matroska("", 720, 576), describe_matroska), "[720x576]");
}

// ---- Sparse files of 5 GB: bounded reads, lengths that never wrap ------------------------

constexpr std::uint64_t five_gb = 5ull << 30;

using test_support::bytes_read_so_far;

// The header, then zeros to 5 GB that take no disk space.
std::string sparse_file(const TempDir& dir, const std::string& name, const std::string& header) {
    std::string path = dir / name;
    test_support::write_file(path, header);
    // Growing a file with truncate makes the added part read as zeros. A failure is reported here,
    // since the cases below would prove nothing on a short file.
    EXPECT_EQ(truncate(path.c_str(), static_cast<off_t>(five_gb)), 0);
    return path;
}

struct SparseCase {
    const char* name;
    // The bytes at the very start of the file; everything from there to 5 GB reads as zeros.
    std::string header;
    Reader read;
    std::string expected;
};

// In the decoy row a box size of 1 announces a 64-bit size, here 4294967296 + 16; its low half
// alone, 16, would land exactly on the moov box. A size of 0 lets the mdat box run to the end of
// the file. In the AVI rows 1000 frames of 40000 microseconds make 40.0 seconds, while the OpenDML
// total of 250000 frames takes precedence and makes 10000.0.
const SparseCase sparse_cases[] = {
    // The data box's 64-bit size passes 4 GB: the movie box behind it is out of
    // reach, and a size cut to 32 bits would have found the decoy movie box.
    {"mp4_movie_past_4gb",
     Boxes::box("ftyp", "isom" + Boxes::u32(0)) + Boxes::u32(1) + "mdat" + Boxes::u32(1) + Boxes::u32(16) +
         Boxes::box("moov", Boxes::mvhd(1000, 1000, false) + Boxes::video_trak(16, 16)),
     describe_mp4, ""},
    {"mp4_movie_first",
     Boxes::box("ftyp", "isom" + Boxes::u32(0)) +
         Boxes::box("moov", Boxes::mvhd(600, 3ull * 3600 * 600, false) + Boxes::video_trak(3840, 2160)) +
         Boxes::u32(0) + "mdat",
     describe_mp4, "[3840x2160 10800.0sec]"},
    {"mkv_clusters_to_5gb", matroska(ebml_double(0x4489, 7200000.0), 1280, 720, ebml(0x1F43B675, "")), describe_matroska,
     "[1280x720 7200.0sec]"},
    {"avi_main_header", avi_header(1000, 40000, 720, 576), describe_avi, "[720x576 40.0sec]"},
    {"avi_opendml_total", avi_header(1000, 40000, 720, 576, 250000), describe_avi, "[720x576 10000.0sec]"},
    // The tag's offset reaches past 4 GB, where no read goes.
    {"vgm_tag_past_4gb",
     Bytes().text("Vgm ").u32(0).u32(0x171).zeros(8).u32(0xFFFFFFF0u).text("Gd3 ").u32(0x100).u32(4).text("A\0\0\0"s)
         .bytes,
     read_vgm_title, ""},
};

class SparseTest : public ::testing::TestWithParam<SparseCase> {};

TEST_P(SparseTest, ReadsStayNearTheHeader) {
    const SparseCase& c = GetParam();
    TempDir dir;
    std::string path = sparse_file(dir, "S.DAT", c.header);
    // Sampled after the file is made and right before the single call, so the difference covers
    // the reader's own work.
    std::uint64_t before = bytes_read_so_far();
    std::string text = text_of(c.read, path);
    std::uint64_t read = bytes_read_so_far() - before;
    EXPECT_EQ(text, c.expected);
    // A reader that scanned the zeros, or loaded the file whole, would go far beyond 64 KB.
    EXPECT_LT(read, 64u * 1024) << "bytes read from a 5 GB file";
}

INSTANTIATE_TEST_SUITE_P(FiveGigabytes, SparseTest, ::testing::ValuesIn(sparse_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HostKinds, SparsePicturesAndImagesPast4gb) {
    TempDir dir;
    // A TIFF whose directory lies at the 32-bit edge, and one at its start.
    std::string far = sparse_file(dir, "F.TIF", "II\x2A\0\xF0\xFF\xFF\xFF"s);
    // A little-endian TIFF with its directory at offset 8 and three entries of tag, type, count
    // and value. The width 70000 is stored as a 32-bit value because it passes 65535; the height
    // 50000 still fits 16 bits, but just unsigned. With 8 bits and no entry for samples, the
    // colour count is 256.
    std::string near = sparse_file(dir, "N.TIF", Bytes().text("II\x2A").u8(0).u32(8).u16(3).u16(256).u16(4).u32(1)
                                                      .u32(70000).u16(257).u16(3).u32(1).u32(50000).u16(258).u16(3)
                                                      .u32(1).u32(8).bytes);
    // Type, mark and version take 7 bytes and the 33 zeros bring the label to offset 40. The first
    // escape stands in a literal of its own, or it would swallow the C, D and digits that follow.
    std::string iso = sparse_file(dir, "I.ISO", std::string(16 * 2048, '\0') + "\x01" "CD001\x01"s +
                                                    std::string(33, '\0') + field("HUGE DISC", 32, ' '));
    std::uint64_t before = bytes_read_so_far();
    // The directory offset 0xFFFFFFF0 lies inside the 5 GB file, but just zeros are stored there,
    // so there is no entry to describe.
    EXPECT_EQ(picture_of(describe_tiff, far), "");
    EXPECT_EQ(picture_of(describe_tiff, near), "[70000x50000x256]");
    EXPECT_EQ(text_of(read_iso_label, iso), "HUGE DISC");
    // One limit of 64 KB covers the three reads together.
    EXPECT_LT(bytes_read_so_far() - before, 64u * 1024);
}

}  // namespace
