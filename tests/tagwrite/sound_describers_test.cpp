/*
 * Checks the readers of WAV and VOC files and of module titles, together with the rounding and
 * multiplying they are measured by, against exact texts. Most files are put together byte by byte
 * from small builders, written to a temporary folder by describe_bytes and read back; an empty
 * text means the file was not recognised. The two rules for halves are tested on their own first
 * and show again in the formats: a WAV rounds halves to even, a VOC rounds them up. At the end sox
 * writes real files, and its own reading of them gives the expected text.
 */
#include "tagwrite/sounds/sound_describers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>

#include "tagwrite/tenths.h"
#include "tests/support/test_support.h"
#include "tests/tagwrite/describer_fixtures.h"

using describer_fixtures::Bytes;
using test_support::TempDir;
using namespace std::string_literals;

namespace {

// The describers open files by name, so the bytes have to be on disk first. The Text comes back by
// value and is still good when the folder object is gone. The default name has no extension, so
// only the content can tell the format.
Text describe_bytes(Text (*describe)(const Text&), const std::string& bytes, const char* name = "SOUND") {
    TempDir dir;
    test_support::write_file(dir / name, bytes);
    return describe(test_support::dos(dir / name));
}

// ---- Rounded tenths -------------------------------------------------------------

TEST(RoundedTenths, RoundsExactHalvesByTheChosenRule) {
    // Each row is worked out under both rules, which differ only at exact halves with an even
    // digit before them: 0.25 gives 0.2 or 0.3, while 0.15 gives 0.2 both ways. In the row
    // 123450/10000, rounding to 12.35 first would give 12.4.
    struct Case {
        std::uint64_t numerator, denominator;
        const char* to_even;
        const char* up;
    } cases[] = {
        {110250, 11025, "10.0", "10.0"},
        {0, 7, "0.0", "0.0"},
        {4, 100, "0.0", "0.0"},     // 0.04
        {5, 100, "0.0", "0.1"},     // 0.05: a half, 0 is even
        {15, 100, "0.2", "0.2"},    // 0.15: a half, 2 is even
        {25, 100, "0.2", "0.3"},    // 0.25
        {26, 100, "0.3", "0.3"},
        {1, 3, "0.3", "0.3"},
        {2, 3, "0.7", "0.7"},
        {123449, 10000, "12.3", "12.3"},
        {123450, 10000, "12.3", "12.3"},  // 12.345: rounded once, not by way of 12.35
        {124500, 10000, "12.4", "12.5"},  // 12.45
        {2147483647, 10, "214748364.7", "214748364.7"},  // the largest that fits
        {~0ull, ~0ull, "1.0", "1.0"},                    // no overflow in the remainder steps
        {1ull << 63, ~0ull, "0.5", "0.5"},               // a hair above a half
    };
    for (const Case& c : cases) {
        std::uint32_t even = 0, up = 0;
        ASSERT_TRUE(rounded_tenths(c.numerator, c.denominator, Halves::to_even, even)) << c.numerator;
        ASSERT_TRUE(rounded_tenths(c.numerator, c.denominator, Halves::up, up)) << c.numerator;
        // Wrapping the expected text in a string_view compares characters; a bare const char* in a
        // comparison could end up as a comparison of addresses.
        EXPECT_EQ(tenths_text(even).view(), std::string_view(c.to_even)) << c.numerator << "/" << c.denominator;
        EXPECT_EQ(tenths_text(up).view(), std::string_view(c.up)) << c.numerator << "/" << c.denominator;
    }
}

TEST(RoundedTenths, RefusesWhatDoesNotFit) {
    // The 99 is a marker: the last check wants it unchanged, so a refused call must not write to
    // its result.
    std::uint32_t tenths = 99;
    EXPECT_FALSE(rounded_tenths(5, 0, Halves::up, tenths));
    // 214748364.8 is 2147483648 tenths, one more than the 2147483647 that the table above shows as
    // fitting.
    EXPECT_FALSE(rounded_tenths(2147483648ull, 10, Halves::to_even, tenths));  // 2^31 tenths
    EXPECT_FALSE(rounded_tenths(4294967295ull * 2 - 1, 20, Halves::up, tenths));  // rounds up past the top
    EXPECT_FALSE(rounded_tenths(~0ull, 1, Halves::up, tenths));
    EXPECT_EQ(tenths, 99u);
}

// A size times a small factor: exact up to 64 bits, all ones (too long to show) past them.
TEST(SaturatedProduct, ExactOrAllOnesNeverWrapped) {
    // All ones can also be an exact result: 0x100000001 times 0xFFFFFFFF is 2^64 - 1. A caller
    // cannot tell that from a product that was too large. The row before the all_ones one gives
    // 2^64 - 8, the largest multiple of 8 that fits.
    constexpr std::uint64_t all_ones = ~0ull;
    struct {
        std::uint64_t a;
        std::uint32_t b;
        std::uint64_t product;
    } cases[] = {
        {0, 8, 0},
        {5ull << 30, 8, 40ull << 30},
        {0xFFFFFFFFull, 0xFFFFFFFFu, 0xFFFFFFFE00000001ull},  // the largest 32 x 32
        {1ull << 61, 8, all_ones},                            // 2^64: one past
        {(1ull << 61) - 1, 8, all_ones - 7},
        {all_ones, 1, all_ones},
        {0x100000001ull, 0xFFFFFFFFu, 0xFFFFFFFFFFFFFFFFull},
        {0x100000002ull, 0xFFFFFFFFu, all_ones},              // carries out of the high half
    };
    for (const auto& c : cases) EXPECT_EQ(saturated_product(c.a, c.b), c.product) << c.a << " x " << c.b;
}

TEST(RoundedTenths, AgreesWithWideArithmetic) {
    // The fixed seed gives the same 20000 pairs on each run, so a failure can be repeated.
    std::mt19937_64 random(4);
    for (int i = 0; i < 20000; ++i) {
        // Mostly the sizes that sound files give, now and then anything at all.
        std::uint64_t numerator = random() >> (i % 3 == 0 ? 0 : 28);
        // A shifted value has 24 bits, and adding 1 makes that range 1 to 2^24, so it cannot be
        // zero. The steps of 2, 3 and 5 share no factor, so each rule for halves meets each mix of
        // large and small operands.
        std::uint64_t denominator = (random() >> (i % 5 == 0 ? 0 : 40)) + 1;
        Halves halves = i % 2 ? Halves::up : Halves::to_even;
        // Ten times a 64-bit number needs up to 68 bits, so the reference works in 128, where
        // neither this product nor the doubled remainder below can overflow.
        unsigned __int128 scaled = static_cast<unsigned __int128>(numerator) * 10;
        unsigned __int128 q = scaled / denominator, r = scaled % denominator;
        // Doubling the remainder compares it with half the denominator without a fraction. At an
        // exact half, to_even adds one only when the quotient is odd.
        if (2 * r > denominator || (2 * r == denominator && (halves == Halves::up || (q & 1)))) ++q;
        std::uint32_t tenths = 0;
        // Judged after the rounding, so a quotient that reaches 2^31 only by being rounded up has
        // to be refused as well.
        bool fits = q <= 0x7FFFFFFF;
        ASSERT_EQ(rounded_tenths(numerator, denominator, halves, tenths), fits) << numerator << "/" << denominator;
        if (fits) {
            ASSERT_EQ(tenths, static_cast<std::uint32_t>(q)) << numerator << "/" << denominator;
        }
    }
}

// ---- WAV --------------------------------------------------------------------------

std::string wav(std::uint32_t riff_size, unsigned channels, std::uint32_t rate, std::uint32_t byte_rate,
                unsigned bits, const char* form = "WAVE", const char* format = "fmt ") {
    // Only the 44 header bytes are made: 12 for RIFF, 24 for the format chunk and 8 for the start
    // of the data chunk. No samples follow, since the expected seconds come from the RIFF size
    // alone: 110250 / 11025 is 10.0. For a size below 36 the data length wraps around, which the
    // small rows rely on not mattering.
    return Bytes()
        .text("RIFF").u32(riff_size).text(form).text(format).u32(16)
        .u16(1).u16(channels).u32(rate).u32(byte_rate).u16(channels * bits / 8).u16(bits)
        .text("data").u32(riff_size - 36);
}

TEST(DescribeWav, GivesSecondsAndRate) {
    // The stereo row shows which rate divides: 297270 / 88200 is 3.37, shown as 3.4, where the
    // sample rate of 22050 would give 13.5. Sizes and rates with the top bit set count as negative
    // and are refused. The last row is one byte short of the 44 of the header.
    struct Case {
        const char* what;
        std::string bytes;
        const char* tag;
    } cases[] = {
        {"8-bit mono", wav(110250, 1, 11025, 11025, 8), "[10.0sec@11025Hz]"},
        {"16-bit stereo divides by bytes per second", wav(297270, 2, 22050, 88200, 16), "[3.4sec@22050Hz]"},
        {"16-bit stereo, ten seconds", wav(882036, 2, 22050, 88200, 16), "[10.0sec@22050Hz]"},
        {"below a twentieth", wav(500, 1, 11025, 11025, 8), "[0.0sec@11025Hz]"},
        {"half goes to even, down", wav(2205, 1, 22050, 22050, 8), "[0.1sec@22050Hz]"},   // 0.1 exactly
        {"0.05 goes to 0.0", wav(5, 1, 100, 100, 8), "[0.0sec@100Hz]"},
        {"0.15 goes to 0.2", wav(15, 1, 100, 100, 8), "[0.2sec@100Hz]"},
        {"0.25 goes to 0.2", wav(25, 1, 100, 100, 8), "[0.2sec@100Hz]"},
        {"negative size is a damaged header", wav(static_cast<std::uint32_t>(-110250), 1, 11025, 11025, 8), ""},
        {"other form type", wav(110250, 1, 11025, 11025, 8, "AVI "), ""},
        {"lower-case form type", wav(110250, 1, 11025, 11025, 8, "wave"), ""},
        {"no format chunk first", wav(110250, 1, 11025, 11025, 8, "WAVE", "LIST"), ""},
        {"format chunk without blank", wav(110250, 1, 11025, 11025, 8, "WAVE", "fmt\0"), ""},
        {"not RIFF", "RIFX" + wav(110250, 1, 11025, 11025, 8).substr(4), ""},
        {"sample rate 0", wav(110250, 1, 0, 11025, 8), ""},
        {"negative sample rate", wav(110250, 1, 0x80000000u, 11025, 8), ""},
        {"byte rate 0", wav(110250, 1, 11025, 0, 8), ""},
        {"tenths do not fit", wav(0x7FFFFFFF, 1, 1, 1, 8), ""},
        {"cut inside the header", wav(110250, 1, 11025, 11025, 8).substr(0, 43), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(describe_bytes(describe_wav, c.bytes).view(), std::string_view(c.tag)) << c.what;
}

// ---- VOC --------------------------------------------------------------------------

const std::string voc_header = Bytes().text("Creative Voice File").u8(26).u16(26).u16(0x010A).u16(0x1129);

std::string sound_block(unsigned time_constant, unsigned pack, std::size_t data) {
    // The length field counts the time constant, the packing byte and the data, but not the 4
    // bytes of type and length. The whole block is therefore 6 + data bytes, which is where the
    // filling stops.
    return Bytes().u8(1).u24(static_cast<std::uint32_t>(data + 2)).u8(time_constant).u8(pack).fill_to(6 + data, '\x80');
}
// Three bytes of payload: the length of the silence in two, then the time constant that gives a
// rate.
std::string silence_block(unsigned time_constant) { return Bytes().u8(3).u24(3).u16(1000).u8(time_constant); }
std::string block(unsigned type, const std::string& payload) {
    return Bytes().u8(type).u24(static_cast<std::uint32_t>(payload.size())).text(payload);
}
// The fields after the length take 12 bytes, 4 + 1 + 1 + 2 + 4, so the block has 16 + data bytes
// in all. data_bytes stands at the start of the data and is part of that count, not added to it.
std::string typed_sound_block(std::uint32_t rate, unsigned bits, unsigned channels, std::size_t data,
                              const std::string& data_bytes = "") {
    Bytes b;
    b.u8(9).u24(static_cast<std::uint32_t>(12 + data)).u32(rate).u8(bits).u8(channels).u16(0).u32(0).text(data_bytes);
    return b.fill_to(16 + data, '\x80');
}
// A VOC of exactly size bytes: the header, the blocks, then filler.
std::string voc(const std::string& blocks, std::size_t size = 0) {
    // The header takes 26 bytes: 20 of signature and three 16-bit numbers. The total size matters
    // for a plain sound block, whose seconds come from the size of the file: 54945 bytes at 10989
    // a second are 5.0 seconds, though the block itself holds only 100.
    return Bytes().text(voc_header).text(blocks).fill_to(size);
}

TEST(DescribeVoc, TakesTheFirstBlockThatGivesARate) {
    // Laid out like a silence block with time constant 100. A reader that stepped into the payload
    // instead of over it would report 1000000 / 156 = 6410 Hz and no seconds, so the wrong answer
    // is easy to tell from the right one.
    std::string text_looking_like_silence = Bytes().u8(3).u24(3).u16(0).u8(100);
    // A time constant t means 1000000 / (256 - t): 165 gives 10989 and 0 gives 3906. Silence, a
    // marker or a repeat before the sound leaves only the rate, and in the silence row that is the
    // rate of the silence block, not of the sound after it. The typed stereo row is 176400 bytes
    // at 44100 x 2 x 2 a second, one second. A block that ends before its needed fields gives an
    // empty text.
    struct Case {
        const char* what;
        std::string bytes;
        const char* tag;
    } cases[] = {
        {"sound block", voc(sound_block(165, 0, 100), 54945), "[5.0sec@10989Hz]"},
        {"packed sound doubles", voc(sound_block(165, 1, 100), 54945), "[10.0sec@10989Hz]"},
        {"pack method 3", voc(sound_block(165, 3, 100), 54945), "[20.0sec@10989Hz]"},
        {"time constant 0", voc(sound_block(0, 0, 10), 3906 * 3), "[3.0sec@3906Hz]"},
        {"time constant 255", voc(sound_block(255, 0, 10), 50000), "[0.1sec@1000000Hz]"},  // 0.05 rounds up
        {"silence first", voc(silence_block(165) + sound_block(100, 0, 10), 54945), "[10989Hz]"},
        {"marker first", voc(block(4, "\x01\x00"s) + sound_block(165, 0, 10), 54945), "[10989Hz]"},
        {"repeat start first", voc(block(6, "\xff\xff"s) + sound_block(165, 0, 10), 54945), "[10989Hz]"},
        {"repeat end first", voc(block(7, "") + sound_block(165, 0, 10), 54945), "[10989Hz]"},
        {"text block skipped whole", voc(block(5, text_looking_like_silence) + sound_block(165, 0, 10), 54945),
         "[5.0sec@10989Hz]"},
        {"continuation skipped whole", voc(block(2, std::string(7, '\0')) + sound_block(165, 0, 10), 54945),
         "[5.0sec@10989Hz]"},
        {"extended block skipped whole", voc(block(8, "\x00\x00\x00\x01"s) + sound_block(165, 0, 10), 54945),
         "[5.0sec@10989Hz]"},
        {"unknown packing skipped whole", voc(block(1, "\xa5\x07"s + text_looking_like_silence) + sound_block(165, 0, 10), 54945),
         "[5.0sec@10989Hz]"},
        {"unknown type skipped whole", voc(block(200, text_looking_like_silence) + sound_block(165, 0, 10), 54945),
         "[5.0sec@10989Hz]"},
        {"typed sound", voc(typed_sound_block(44100, 16, 2, 176400)), "[1.0sec@44100Hz]"},
        {"typed sound, half rounds up", voc(typed_sound_block(8000, 8, 1, 400)), "[0.1sec@8000Hz]"},
        {"typed sound after a marker", voc(block(4, "\x01\x00"s) + typed_sound_block(8000, 8, 1, 400)), "[8000Hz]"},
        {"typed sound without channels skipped",
         voc(typed_sound_block(8000, 8, 0, 4, "\x03\x03\x00\x00"s) + sound_block(165, 0, 10), 54945), "[5.0sec@10989Hz]"},
        {"typed sound without bits skipped", voc(typed_sound_block(8000, 0, 1, 0) + sound_block(165, 0, 10), 54945),
         "[5.0sec@10989Hz]"},
        {"typed sound without rate skipped", voc(typed_sound_block(0, 8, 1, 0) + sound_block(165, 0, 10), 54945),
         "[5.0sec@10989Hz]"},
        {"typed sound shorter than its fields", voc(Bytes().u8(9).u24(4).u32(8000).u8(8).u8(1).zeros(6)), "[0.0sec@8000Hz]"},
        {"header only", voc(""), ""},
        {"terminator first", voc(Bytes().u8(0).text(sound_block(165, 0, 10))), ""},
        {"only blocks without a rate", voc(block(5, "hello") + block(4, "\x01\x00"s)), ""},
        {"block length past the end", voc(Bytes().u8(5).u24(0xFFFFFF).text("short")), ""},
        {"ends inside a length", voc(Bytes().u8(1).u16(100)), ""},
        {"ends inside a sound block", voc(Bytes().u8(1).u24(100).u8(165)), ""},
        {"ends inside a silence block", voc(Bytes().u8(3).u24(3).u16(5)), ""},
        {"ends inside a typed block", voc(Bytes().u8(9).u24(100).u32(8000).u8(8).u8(1)), ""},
        {"signature ends in 27", "Creative Voice File\x1b" + voc(sound_block(165, 0, 10)).substr(20), ""},
        {"signature in capitals", "CREATIVE VOICE FILE\x1a" + voc(sound_block(165, 0, 10)).substr(20), ""},
        {"cut inside the header", voc("").substr(0, 25), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(describe_bytes(describe_voc, c.bytes).view(), std::string_view(c.tag)) << c.what;
}

// ---- Module titles ----------------------------------------------------------------

TEST(ReadModTitle, TakesUpToTwentyCharacters) {
    // The title is a std::string so that the eight NULs of the first row count in the comparison.
    // The text ends at 20 characters, at a CR or at Ctrl-Z, whichever comes first, while LF and
    // NUL are kept as ordinary characters.
    struct Case {
        const char* what;
        std::string bytes;
        std::string title;
    } cases[] = {
        {"NUL padding kept", "space debris"s + std::string(8, '\0') + "rest of the module", "space debris"s + std::string(8, '\0')},
        {"long first line", "0123456789abcdefghijKLMNOP", "0123456789abcdefghij"},
        {"cut at CR", "two\r\nlines and more text", "two"},
        {"LF kept", "two\nlines and more text", "two\nlines and more t"},
        {"cut at Ctrl-Z", "end\x1amore", "end"},
        {"short file", "abcde", "abcde"},
        {"empty file", "", ""},
        {"CR first", "\rtitle", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(std::string(describe_bytes(read_mod_title, c.bytes).view()), c.title) << c.what;
}

TEST(SoundDescribers, MissingFileIsNotRecognised) {
    // The folder exists but the file does not, so this covers a failed open and not a bad path.
    // Each reader has to answer with an empty text.
    TempDir dir;
    Text missing = test_support::dos(dir / "NOFILE.WAV");
    EXPECT_TRUE(describe_wav(missing).empty());
    EXPECT_TRUE(describe_voc(missing).empty());
    EXPECT_TRUE(read_mod_title(missing).empty());
}

// ---- Sounds written by sox ----------------------------------------------------

std::string one_decimal(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    return text;
}

// The fields are strings because they go to sox as arguments unchanged. The extension of the file
// chooses the format sox writes as well as the describer that reads it.
struct Encoded {
    const char* file;
    const char* rate;
    const char* channels;
    const char* bits;
    const char* seconds;
};

class EncodedSoundTest : public ::testing::TestWithParam<Encoded> {};

TEST_P(EncodedSoundTest, AgreesWithSox) {
    const Encoded& e = GetParam();
    std::string sox = describer_fixtures::find_tool("sox");
    if (sox.empty()) GTEST_SKIP() << "sox is not installed";
    TempDir dir;
    std::string file = dir / e.file;
    bool ok = false;
    // The first -n stands for no input file; the sound comes from the synth effect, a sine of 440
    // Hz for the given seconds.
    std::string output = describer_fixtures::run_tool(
        sox, {"-n", "-r", e.rate, "-c", e.channels, "-b", e.bits, file, "synth", e.seconds, "sine", "440"}, ok);
    ASSERT_TRUE(ok) << output;
    // sox's own reading of the file it wrote: its length and rate.
    std::string stat = describer_fixtures::run_tool(sox, {file, "-n", "stat"}, ok);
    ASSERT_TRUE(ok) << stat;
    std::size_t at = stat.find("Length (seconds):");
    ASSERT_NE(at, std::string::npos) << stat;
    // 17 is the length of "Length (seconds):". strtod skips the blanks after it and stops at the
    // end of the number.
    double length = std::strtod(stat.c_str() + at + 17, nullptr);
    // The rate is read back from the file instead of taken from the row, because a VOC sound block
    // keeps only a time constant: 1000000 divided by a whole number gives 10989 or 11111, but not
    // 11025.
    std::string rate = describer_fixtures::run_tool(describer_fixtures::find_tool("soxi"), {"-r", file}, ok);
    ASSERT_TRUE(ok) << rate;
    while (!rate.empty() && (rate.back() == '\n' || rate.back() == '\r')) rate.pop_back();

    bool is_wav = std::string_view(e.file).ends_with(".wav");
    // Both describers have the same signature, so the conditional yields a function pointer that
    // is called right away.
    Text tag = (is_wav ? describe_wav : describe_voc)(test_support::dos(file));
    EXPECT_EQ(std::string(tag.view()), "[" + one_decimal(length) + "sec@" + rate + "Hz]");
}

// The lengths lie well away from a half tenth, 3.37 and 1.72 being the nearest, so the different
// rounding of printf, WAV and VOC does not show here.
const Encoded encoded[] = {
    {"mono8.wav", "11025", "1", "8", "10"},
    {"stereo16.wav", "22050", "2", "16", "3.37"},
    {"mono16.wav", "44100", "1", "16", "1.72"},
    {"mono8.voc", "11025", "1", "8", "2.5"},      // an old sound block with a time constant
    {"stereo16.voc", "22050", "2", "16", "1.3"},  // a typed sound block
};

INSTANTIATE_TEST_SUITE_P(Sox, EncodedSoundTest, ::testing::ValuesIn(encoded),
                         [](const ::testing::TestParamInfo<Encoded>& info) {
                             std::string name = info.param.file;
                             // A test name may not hold a dot. The extension stays in the name,
                             // which keeps mono8.wav and mono8.voc apart. A file name without a
                             // dot would index past the string, so each row needs one.
                             name[name.find('.')] = '_';
                             return name;
                         });

}  // namespace
