// Damaged headers of every kind, fed to every describer. The sanitizer build turns
// any read outside what was read from the file into a failure; this suite checks
// that each call ends, gives a well-formed result and leaves no file open.

#include <gtest/gtest.h>

#include <dirent.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tagwrite/image_describers.h"
#include "tagwrite/sound_describers.h"
#include "tests/support/test_support.h"
#include "tests/tagwrite/describer_fixtures.h"

using describer_fixtures::Bytes;
using test_support::TempDir;

namespace {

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
    std::string voc_header = Bytes().text("Creative Voice File").u8(26).u16(26).u16(0x010A).u16(0x1129);
    std::vector<std::string> s;
    s.push_back(Bytes().text("BM").u32(0).u32(0).u32(54).u32(40).u32(640).u32(480).u16(1).u16(8).zeros(16).u32(17).u32(0));
    s.push_back(Bytes().text("BM").u32(0).u32(0).u32(26).u32(12).u16(320).u16(200).u16(1).u16(8));
    s.push_back(Bytes().text("GIF89a").u16(320).u16(200).u8(0xF7).u8(0).u8(0));
    Bytes pcx;
    pcx.u8(10).u8(5).u8(1).u8(8).u16(0).u16(0).u16(639).u16(479).fill_to(65).u8(1).fill_to(900);
    pcx.bytes[900 - 769] = 12;
    s.push_back(pcx);
    s.push_back(pcx.bytes.substr(0, 769));
    s.push_back(Bytes().text("RIX3").u16(640).u16(480).u16(0xAF));
    s.push_back(Bytes().u8(0).u8(0).u8(2).zeros(9).u16(640).u16(480).u8(24).u8(0));
    s.push_back(Bytes().text("RIFF").u32(297270).text("WAVEfmt ").u32(16).u16(1).u16(2).u32(22050).u32(88200)
                    .u16(4).u16(16).text("data").u32(297234));
    s.push_back(Bytes().text(voc_header).u8(1).u24(12).u8(165).u8(0).fill_to(40, '\x80').u8(0));
    s.push_back(Bytes().text(voc_header).u8(4).u24(2).u16(1).u8(5).u24(3).text("abc").u8(3).u24(3).u16(9).u8(100));
    s.push_back(Bytes().text(voc_header).u8(8).u24(4).u32(0x01000000).u8(9).u24(20).u32(44100).u8(16).u8(2).zeros(14));
    s.push_back(Bytes().text(voc_header).u8(6).u24(2).u16(3).u8(7).u24(0).u8(2).u24(1).u8(0).u8(1).u24(2).u8(0).u8(9));
    s.push_back(std::string("space debris\0\0\0\0\0\0\0\0M.K.", 24));
    return s;
}

std::string mutate(std::string bytes, std::mt19937& random) {
    static const std::uint8_t interesting[] = {0, 1, 2, 3, 4, 7, 8, 9, 12, 13, 26, 40, 0x7F, 0x80, 0xFE, 0xFF};
    auto below = [&](std::size_t n) { return n == 0 ? std::size_t(0) : std::size_t(random() % n); };
    int changes = 1 + static_cast<int>(below(6));
    for (int i = 0; i < changes; ++i) {
        switch (below(6)) {
        case 0:  // flip a bit
            if (!bytes.empty()) bytes[below(bytes.size())] ^= static_cast<char>(1u << below(8));
            break;
        case 1:  // a byte that headers give meaning to
            if (!bytes.empty()) bytes[below(bytes.size())] = static_cast<char>(interesting[below(sizeof interesting)]);
            break;
        case 2:  // a whole random byte
            if (!bytes.empty()) bytes[below(bytes.size())] = static_cast<char>(random());
            break;
        case 3:  // cut short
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
    std::string_view inside = tag.substr(1, tag.size() - 4);
    std::size_t at = inside.find("sec@");
    if (at == std::string_view::npos) return seconds_optional && is_digits(inside);
    std::string_view seconds = inside.substr(0, at), rate = inside.substr(at + 4);
    if (!seconds.empty() && seconds.front() == '-') seconds.remove_prefix(1);
    std::size_t point = seconds.find('.');
    return is_digits(rate) && point != std::string_view::npos && point + 2 == seconds.size() &&
           is_digits(seconds.substr(0, point)) && is_digits(seconds.substr(point + 1));
}

// Which describers recognised the file, one bit each in the order they are called.
unsigned check_all_describers(const std::string& file, const std::string& bytes) {
    unsigned recognised = 0, bit = 1;
    Text path = test_support::dos(file);
    struct Picture {
        const char* name;
        Text (*describe)(const Text&, Text&, Text&, Text&);
        std::size_t always_from;  // file size from which any bytes make a tag; 0: a signature is tested
    } pictures[] = {{"bmp", describe_bmp, 0},
                    {"gif", describe_gif, 0},
                    {"pcx", describe_pcx, 0},
                    {"colorix", describe_colorix, 8},
                    {"tga", describe_tga, 17}};
    for (const Picture& p : pictures) {
        Text width("w"), height("h"), colours("c");
        Text tag = p.describe(path, width, height, colours);
        if (!tag.empty()) recognised |= bit;
        bit <<= 1;
        if (tag.empty()) {
            EXPECT_TRUE(width == "w" && height == "h" && colours == "c") << p.name;
            EXPECT_TRUE(p.always_from == 0 || bytes.size() < p.always_from) << p.name;
        } else if (p.describe == describe_tga) {
            EXPECT_EQ(tag, "[" + std::string(width.view()) + "x" + std::string(height.view()) + "x" +
                               std::string(colours.view()) + "bit]");
        } else if (tag != "[TEXT]") {
            EXPECT_EQ(tag, format_dimension_tag(width, height, colours)) << p.name;
        }
    }
    Text wav = describe_wav(path);
    EXPECT_TRUE(wav.empty() || is_sound_tag(wav.view(), false)) << wav.view();
    Text voc = describe_voc(path);
    EXPECT_TRUE(voc.empty() || is_sound_tag(voc.view(), true)) << voc.view();
    Text title = read_mod_title(path);
    EXPECT_LE(title.size(), 20u);
    EXPECT_LE(title.size(), bytes.size());
    EXPECT_EQ(title.view().find_first_of("\r\x1a"), std::string_view::npos);
    if (!wav.empty()) recognised |= 1u << 5;
    if (!voc.empty()) recognised |= 1u << 6;
    if (!title.empty()) recognised |= 1u << 7;
    return recognised;
}

TEST(DescriberFuzz, DamagedHeadersNeverBreakADescriber) {
    const std::vector<std::string> starting_points = seeds();
    const char* names[] = {"FUZZ.SCI", "FUZZ.SCE", "FUZZ.SCZ", "FUZZ.SCX"};
    std::mt19937 random(1994);
    TempDir dir;
    int descriptors = open_descriptors();
    unsigned ever_recognised = 0;
    for (int round = 0; round < 2000 && !HasFailure(); ++round) {
        std::string bytes;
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
    EXPECT_EQ(ever_recognised, 0xFFu);
}

TEST(DescriberFuzz, LongTrainOfEmptyBlocksEnds) {
    TempDir dir;
    std::string file = dir / "TRAIN.VOC";
    Bytes voc;
    voc.text("Creative Voice File").u8(26).u16(26).u16(0x010A).u16(0x1129);
    for (int i = 0; i < 50000; ++i) voc.u8(5).u24(0);
    voc.u8(1).u24(2).u8(165).u8(0);
    test_support::write_file(file, voc);
    // The whole file counts as sound: 200032 bytes at 10989 Hz.
    EXPECT_EQ(describe_voc(test_support::dos(file)), "[18.2sec@10989Hz]");
}

}  // namespace
