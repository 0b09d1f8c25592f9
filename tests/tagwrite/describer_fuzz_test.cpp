// Damaged headers of every kind, fed to every describer. The sanitizer build turns
// any read outside what was read from the file into a failure; this suite checks
// that each call ends, gives a well-formed result and leaves no file open.

#include <gtest/gtest.h>

#include <dirent.h>

#include <random>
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
using test_support::TempDir;

namespace {

// Counts the entries of /proc/self/fd, one per open descriptor on Linux. The entries . and .. and
// the descriptor that opendir itself holds are counted too, so the number means something only
// beside that of another call. It is 0 when the folder cannot be opened.
int open_descriptors() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir)) ++count;
        closedir(dir);
    }
    return count;
}

// Well-formed starting points, one or more per format, for the mutations to damage.
std::vector<std::string> seeds() {
    // Twenty-six bytes: 19 of text, the byte 26, the header size, the version and a check word
    // made from the version (its complement 0xFEF5 plus 0x1234 is 0x1129 in 16 bits). The VOC
    // seeds below append blocks of a type byte, a 24-bit length and the data.
    std::string voc_header = Bytes().text("Creative Voice File").u8(26).u16(26).u16(0x010A).u16(0x1129);
    std::vector<std::string> s;
    // The 40-byte header names 17 colours in use, where 8 bits a pixel would allow 256.
    s.push_back(Bytes().text("BM").u32(0).u32(0).u32(54).u32(40).u32(640).u32(480).u16(1).u16(8).zeros(16).u32(17).u32(0));
    s.push_back(Bytes().text("BM").u32(0).u32(0).u32(26).u32(12).u16(320).u16(200).u16(1).u16(8));
    s.push_back(Bytes().text("GIF89a").u16(320).u16(200).u8(0xF7).u8(0).u8(0));
    Bytes pcx;
    // The picture window is inclusive, so 639 and 479 mean 640 by 480. The byte at offset 65 is
    // the number of planes.
    pcx.u8(10).u8(5).u8(1).u8(8).u16(0).u16(0).u16(639).u16(479).fill_to(65).u8(1).fill_to(900);
    // The marker of a 256-colour palette stands 769 bytes before the end of the file, here at
    // offset 900 - 769 = 131.
    pcx.bytes[900 - 769] = 12;
    s.push_back(pcx);
    // At 769 bytes the marker's place is the first byte of the file, which holds 10 and not 12.
    s.push_back(pcx.bytes.substr(0, 769));
    s.push_back(Bytes().text("RIX3").u16(640).u16(480).u16(0xAF));
    s.push_back(Bytes().u8(0).u8(0).u8(2).zeros(9).u16(640).u16(480).u8(24).u8(0));
    // A header alone: the data chunk claims 297234 bytes, about 3.4 seconds at 88200 bytes a
    // second, and none of them follow.
    s.push_back(Bytes().text("RIFF").u32(297270).text("WAVEfmt ").u32(16).u16(1).u16(2).u32(22050).u32(88200)
                    .u16(4).u16(16).text("data").u32(297234));
    // The block's data starts at offset 30 and claims 12 bytes, up to 42, while the file ends
    // after 41.
    s.push_back(Bytes().text(voc_header).u8(1).u24(12).u8(165).u8(0).fill_to(40, '\x80').u8(0));
    s.push_back(Bytes().text(voc_header).u8(4).u24(2).u16(1).u8(5).u24(3).text("abc").u8(3).u24(3).u16(9).u8(100));
    s.push_back(Bytes().text(voc_header).u8(8).u24(4).u32(0x01000000).u8(9).u24(20).u32(44100).u8(16).u8(2).zeros(14));
    s.push_back(Bytes().text(voc_header).u8(6).u24(2).u16(3).u8(7).u24(0).u8(2).u24(1).u8(0).u8(1).u24(2).u8(0).u8(9));
    // The length is given because the zeros inside would otherwise end the string after "space
    // debris".
    s.push_back(std::string("space debris\0\0\0\0\0\0\0\0M.K.", 24));
    return s;
}

// The low bytes of v, highest first, as the big-endian formats store them: be(640, 2) is 02 80.
// Bits above the asked width are dropped.
std::string be(std::uint32_t v, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}

// Starting points of the newer kinds and of the newer variants of the old formats.
std::vector<std::string> newer_seeds() {
    using namespace std::string_literals;
    std::vector<std::string> s;
    s.push_back("\x89PNG\r\n\x1A\n"s + be(13, 4) + "IHDR" + be(640, 4) + be(480, 4) + "\x08\x06" + std::string(7, '\0'));
    s.push_back("\xFF\xD8\xFF\xE0"s + be(16, 2) + std::string(14, 'j') + "\xFF\xC2"s + be(17, 2) + "\x08" + be(480, 2) +
                be(640, 2) + "\x03" + std::string(9, '\x11') + "\xFF\xDA");
    s.push_back("FORM"s + be(60, 4) + "ILBMBMHD" + be(20, 4) + be(320, 2) + be(200, 2) + std::string(4, '\0') + "\x06" +
                std::string(11, '\0') + "CAMG" + be(4, 4) + be(0x880, 4) + "BODY" + be(4, 4) + "data");
    s.push_back(Bytes().u32(2000).u16(0xAF12).u16(3).u16(640).u16(480).u16(8).fill_to(128).bytes);
    // One MPEG-1 layer III frame at 128 kbit/s and 44100 Hz, which is 144 * 128000 / 44100 = 417
    // bytes long. Xing follows the 4 header bytes and 32 zeros, and its counts differ from the
    // three frames really present.
    std::string frame = "\xFF\xFB\x90\x64"s + std::string(32, '\0') + "Xing" + be(15, 4) + be(77, 4) + be(32000, 4);
    frame.resize(417, '\x55');
    s.push_back("ID3\x03\x00\x00\x00\x00\x00\x04"s + "abcd" + frame + frame + frame);
    s.push_back("\xFF\xF3\x40\xC0"s + std::string(200, '\0') + "\xFF\xF3\x40\xC0"s + std::string(40, '\0') + "TAG" +
                std::string(125, ' '));
    std::string vorbis = Bytes().text("OggS").u8(0).u8(2).u32(0).u32(0).u32(7).u32(0).u32(0).u8(1).u8(30).u8(1)
                             .text("vorbis").u32(0).u8(2).u32(44100).zeros(15).bytes;
    // The final page carries the position 441000, which is 10 seconds at the 44100 Hz of the first
    // page. Both pages share the serial number 7, and 300 bytes of filler lie between them.
    std::string last = Bytes().text("OggS").u8(0).u8(4).u32(441000).u32(0).u32(7).u32(2).u32(0).u8(1).u8(3).text("end").bytes;
    s.push_back(vorbis + std::string(300, 'v') + last);
    // The first 14 bytes of the Vorbis end page, up to and including its position, are used again
    // here and completed with this stream's serial number 9.
    s.push_back(Bytes().text("OggS").u8(0).u8(2).u32(0).u32(0).u32(9).u32(0).u32(0).u8(1).u8(19).text("OpusHead").u8(1)
                    .u8(2).u16(312).u32(48000).u16(0).u8(0).text(last.substr(0, 14)).u32(9).u32(1).u32(0).u8(0).bytes);
    // The block is 0x22 = 34 bytes long: 10 + 8 + 16. Its packed fields give 0x0AC44 = 44100 Hz
    // and 0x86952 = 551250 samples, so 12.5 seconds.
    s.push_back("fLaC\x80\0\0\x22"s + std::string(10, '\0') + "\x0A\xC4\x42\xF0\x00\x08\x69\x52"s + std::string(16, '\0'));
    // The rate is an 80-bit float: exponent 0x400D - 0x3FFF = 14 with the mantissa 0xAC44 gives
    // 22050 Hz, so 66150 frames last 3 seconds.
    s.push_back("FORM"s + be(46, 4) + "AIFFCOMM" + be(18, 4) + be(2, 2) + be(66150, 4) + be(16, 2) + "\x40\x0D\xAC\x44"s +
                std::string(6, '\0') + "SSND" + be(8, 4) + std::string(8, '\0'));
    s.push_back(".snd"s + be(28, 4) + be(16000, 4) + be(3, 4) + be(8000, 4) + be(1, 4) + "info" + std::string(64, '\0'));
    s.push_back("Extended Module: Title of a song   \x1A" + std::string(40, '\0'));
    s.push_back(std::string("S3M title\0junk", 14) + std::string(30, '\0') + "SCRM" + std::string(20, '\0'));
    s.push_back("IMPMIt title" + std::string(40, '\0'));
    s.push_back("MTM\x10Mtm title" + std::string(40, '\0'));
    s.push_back("Stm title" + std::string(11, '\0') + "BMOD2STM" + std::string(20, '\0'));
    // The second note has no status byte of its own and relies on the 0x90 before it. A reader
    // must also step over the system exclusive and text events to reach the title.
    s.push_back("MThd"s + be(6, 4) + be(1, 2) + be(1, 2) + be(96, 2) + "MTrk" + be(40, 4) +
                "\x00\x90\x3C\x40\x10\x3E\x40\x00\xF0\x02\x7E\xF7\x00\xFF\x01\x02hi\x00\xFF\x03\x05Title\x00\xFF\x2F\x00"s);
    std::string record = Bytes().text("SAUCE00").text(std::string(35, 'T')).text(std::string(20, 'A')).text(std::string(20, 'G'))
                             .text("20261216").u32(5).u8(1).u8(1).u16(80).u16(25).zeros(28).bytes;
    s.push_back("art\x1A" + record);
    // A negative height marks rows stored from the top down; read as unsigned it would be
    // 4294967248 instead of 48.
    s.push_back(Bytes().text("BM").u32(0).u32(0).u32(138).u32(124).u32(64).u32(static_cast<std::uint32_t>(-48)).u16(1)
                    .u16(8).zeros(16).u32(17).fill_to(140).bytes);
    s.push_back(Bytes().text("BM").u32(0).u32(0).u32(30).u32(16).u32(70000).u32(200).u16(1).u16(8).bytes);
    // There is no global colour table, so the colours come from the image's own: 0x83 means
    // 2^(3+1) = 16 entries, the 48 bytes at the end. The comment block before it must be skipped
    // first.
    s.push_back(Bytes().text("GIF89a").u16(10).u16(8).u8(0).u8(0).u8(0).u8(0x21).u8(0xFE).u8(3).text("abc").u8(0).u8(0x2C)
                    .zeros(8).u8(0x83).zeros(48).bytes);
    s.push_back(Bytes().text("RIFF").u32(100).text("WAVEfmt ").u32(18).u16(1).u16(2).u32(22050).u32(88200).u16(4).u16(16)
                    .u16(0).text("LIST").u32(3).text("abc").u8(0).text("data").u32(400).zeros(60).bytes);
    return s;
}

// Works on its own copy of the seed and applies one to six changes, each to the result of the one
// before. All choices come from the given generator, so the same state gives the same damage.
std::string mutate(std::string bytes, std::mt19937& random) {
    static const std::uint8_t interesting[] = {0, 1, 2, 3, 4, 7, 8, 9, 12, 13, 26, 40, 0x7F, 0x80, 0xFE, 0xFF};
    // A number from 0 to n - 1. For n = 0 it gives 0, as a remainder by zero is undefined.
    auto below = [&](std::size_t n) { return n == 0 ? std::size_t(0) : std::size_t(random() % n); };
    int changes = 1 + static_cast<int>(below(6));
    for (int i = 0; i < changes; ++i) {
        switch (below(6)) {
        case 0:  // flip a bit
            // An earlier change may have cut the string to nothing, and then there is no byte to
            // write to; the two cases below test for the same reason.
            if (!bytes.empty()) bytes[below(bytes.size())] ^= static_cast<char>(1u << below(8));
            break;
        case 1:  // a byte that headers give meaning to
            if (!bytes.empty()) bytes[below(bytes.size())] = static_cast<char>(interesting[below(sizeof interesting)]);
            break;
        case 2:  // a whole random byte
            if (!bytes.empty()) bytes[below(bytes.size())] = static_cast<char>(random());
            break;
        case 3:  // cut short
            // The + 1 lets the cut leave any length from zero up to the whole string.
            bytes.resize(below(bytes.size() + 1));
            break;
        case 4:  // grow with random bytes
            for (std::size_t n = below(64); n > 0; --n) bytes.push_back(static_cast<char>(random()));
            break;
        default:  // grow with a run of one byte, such as a train of empty blocks
            bytes.append(below(2000), static_cast<char>(interesting[below(sizeof interesting)]));
            break;
        }
    }
    return bytes;
}

bool is_digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// [12.3sec@22050Hz] (a minus sign allowed first) or, when seconds is optional, [22050Hz].
bool is_sound_tag(std::string_view tag, bool seconds_optional) {
    if (tag.size() < 5 || tag.front() != '[' || !tag.ends_with("Hz]")) return false;
    // Drops the opening bracket and the closing "Hz]", 4 characters in all: the 9 of [22050Hz]
    // leave 22050.
    std::string_view inside = tag.substr(1, tag.size() - 4);
    std::size_t at = inside.find("sec@");
    if (at == std::string_view::npos) return seconds_optional && is_digits(inside);
    std::string_view seconds = inside.substr(0, at), rate = inside.substr(at + 4);
    if (!seconds.empty() && seconds.front() == '-') seconds.remove_prefix(1);
    std::size_t point = seconds.find('.');
    // Exactly one digit must follow the point: in 12.3 the point is at 2 and the size is 4.
    return is_digits(rate) && point != std::string_view::npos && point + 2 == seconds.size() &&
           is_digits(seconds.substr(0, point)) && is_digits(seconds.substr(point + 1));
}

// A picture describer's result: a tag built from the three texts it set, or the
// empty tag with the texts untouched.
bool check_picture(const char* name, Text (*describe)(const Text&, Text&, Text&, Text&), const Text& path,
                   std::size_t always_from, std::size_t size) {
    // Marker texts that show whether a describer that gives no tag has written to its outputs.
    Text width("w"), height("h"), colours("c");
    Text tag = describe(path, width, height, colours);
    if (tag.empty()) {
        EXPECT_TRUE(width == "w" && height == "h" && colours == "c") << name;
        // Where no signature is tested, an empty tag is right only for a file shorter than
        // always_from.
        EXPECT_TRUE(always_from == 0 || size < always_from) << name;
    } else if (describe == describe_tga) {
        EXPECT_EQ(tag, "[" + std::string(width.view()) + "x" + std::string(height.view()) + "x" +
                           std::string(colours.view()) + "bit]");
    } else if (tag != "[TEXT]") {
        EXPECT_EQ(tag, format_dimension_tag(width, height, colours)) << name;
    }
    return !tag.empty();
}

// Which describers recognised the file, one bit each in the order they are called.
std::uint32_t check_all_describers(const std::string& file, const std::string& bytes) {
    // The bit moves on after every call, recognised or not, so each describer keeps its place: 9
    // pictures, 7 sounds, the MOD title, the module test and 7 titles take bits 0 to 24.
    std::uint32_t recognised = 0, bit = 1;
    Text path = test_support::dos(file);
    struct Picture {
        const char* name;
        Text (*describe)(const Text&, Text&, Text&, Text&);
        std::size_t always_from;  // file size from which any bytes make a tag; 0: a signature is tested
    } pictures[] = {{"bmp", describe_bmp, 0},         {"gif", describe_gif, 0},   {"pcx", describe_pcx, 0},
                    {"colorix", describe_colorix, 8}, {"tga", describe_tga, 17},  {"png", describe_png, 0},
                    {"jpeg", describe_jpeg, 0},       {"ilbm", describe_ilbm, 0}, {"flic", describe_flic, 0}};
    for (const Picture& p : pictures) {
        if (check_picture(p.name, p.describe, path, p.always_from, bytes.size())) recognised |= bit;
        bit <<= 1;
    }
    struct Sound {
        const char* name;
        Text (*describe)(const Text&);
        bool seconds_optional;
    } sounds[] = {{"wav", describe_wav, false}, {"voc", describe_voc, true},  {"mp3", describe_mp3, true},
                  {"ogg", describe_ogg, true},  {"flac", describe_flac, true}, {"aiff", describe_aiff, true},
                  {"au", describe_au, true}};
    for (const Sound& s : sounds) {
        Text tag = s.describe(path);
        EXPECT_TRUE(tag.empty() || is_sound_tag(tag.view(), s.seconds_optional)) << s.name << " " << tag.view();
        if (!tag.empty()) recognised |= bit;
        bit <<= 1;
    }
    Text title = read_mod_title(path);
    EXPECT_LE(title.size(), 20u);
    EXPECT_LE(title.size(), bytes.size());
    // A carriage return or the byte 0x1A would end the description's first line early, as
    // exported() in describe_area.h reads it.
    EXPECT_EQ(title.view().find_first_of("\r\x1a"), std::string_view::npos);
    if (!title.empty()) recognised |= bit;
    bit <<= 1;
    if (looks_like_module(path)) recognised |= bit;
    bit <<= 1;
    struct Title {
        const char* name;
        Text (*read)(const Text&);
        std::size_t longest;
    } titles[] = {{"xm", read_xm_title, 20},   {"s3m", read_s3m_title, 28},  {"it", read_it_title, 26},
                  {"mtm", read_mtm_title, 20}, {"stm", read_stm_title, 20},  {"midi", read_midi_title, 255},
                  {"sauce", describe_sauce, 255}};
    for (const Title& t : titles) {
        Text text = t.read(path);
        EXPECT_LE(text.size(), t.longest) << t.name;
        EXPECT_LE(text.size(), bytes.size()) << t.name;
        if (!text.empty()) recognised |= bit;
        bit <<= 1;
    }
    return recognised;
}

TEST(DescriberFuzz, DamagedHeadersNeverBreakADescriber) {
    std::vector<std::string> starting_points = seeds();
    for (const std::string& seed : newer_seeds()) starting_points.push_back(seed);
    const char* names[] = {"FUZZ.SCI", "FUZZ.SCE", "FUZZ.SCZ", "FUZZ.SCX"};
    // A fixed seed makes every run draw the same files, so a reported round can be repeated.
    std::mt19937 random(1994);
    TempDir dir;
    // Counted after the temporary folder is made and before the first call, so that a difference
    // at the end comes from the rounds.
    int descriptors = open_descriptors();
    std::uint32_t ever_recognised = 0;
    for (int round = 0; round < 4000 && !HasFailure(); ++round) {
        // Half the rounds with the newer variants of the old formats, half without.
        describer_switches::Switches switches(round % 2 ? describer_switches::everything_on
                                                        : describer_switches::old_formats_only);
        std::string bytes;
        // Rounds 9, 19, 29 and so on: up to 119 random bytes, possibly none.
        if (round % 10 == 9) {  // now and then no format at all
            for (std::size_t n = random() % 120; n > 0; --n) bytes.push_back(static_cast<char>(random()));
        } else {
            bytes = mutate(starting_points[random() % starting_points.size()], random);
        }
        std::string file = dir / names[random() % 4];
        test_support::write_file(file, bytes);
        ever_recognised |= check_all_describers(file, bytes);
        if (HasFailure()) ADD_FAILURE() << "round " << round << ", " << bytes.size() << " bytes";
    }
    EXPECT_EQ(open_descriptors(), descriptors) << "a describer left a file open";
    // Damage that always broke the signatures would test nothing past them.
    EXPECT_EQ(ever_recognised, (1u << 25) - 1);
}

TEST(DescriberFuzz, LongTrainOfEmptyBlocksEnds) {
    TempDir dir;
    std::string file = dir / "TRAIN.VOC";
    Bytes voc;
    voc.text("Creative Voice File").u8(26).u16(26).u16(0x010A).u16(0x1129);
    for (int i = 0; i < 50000; ++i) voc.u8(5).u24(0);
    // The sound block comes after 50000 headers of 4 bytes each. Its rate byte 165 means 1000000 /
    // (256 - 165) = 10989 Hz, and 200032 / 10989 is 18.2 seconds.
    voc.u8(1).u24(2).u8(165).u8(0);
    test_support::write_file(file, voc);
    // The whole file counts as sound: 200032 bytes at 10989 Hz.
    EXPECT_EQ(describe_voc(test_support::dos(file)), "[18.2sec@10989Hz]");
}

}  // namespace
