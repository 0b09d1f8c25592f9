#include <string_view>

#include "shared/byte_order.h"
#include "shared/crc32.h"
#include "tagwrite/header_reader.h"
#include "tagwrite/programs/exe_layout.h"
#include "tagwrite/programs/windows_programs.h"

namespace {

using namespace std::string_view_literals;

// How far behind the program's image an archive may begin: a 7-Zip installer
// keeps its settings text between the two.
constexpr std::uint32_t search_window = 65536;
constexpr std::uint16_t chunk = 4096;
constexpr std::uint8_t overlap = 8;  // the longest signature, so none straddles two chunks unseen

// Headers read to check an ARJ or LHA signature, at most: two bytes of it turn up
// by chance in any 64 KB of packed data.
constexpr std::uint8_t header_checks = 16;
constexpr std::uint16_t arj_largest_header = 2600;
constexpr std::uint8_t arj_main_header = 2;

// An ARJ main header: its size, the header, and its CRC-32.
bool arj_header_at(platform::File file, std::uint64_t at) {
    std::uint8_t h[4 + arj_largest_header + 4];
    if (!read_at(file, at, h, 4)) return false;
    std::uint16_t size = le16(h + 2);
    if (size < 30 || size > arj_largest_header || !read_at(file, at + 4, h + 4, static_cast<std::uint16_t>(size + 4)))
        return false;
    return h[4 + 6] == arj_main_header && crc32_of(h + 4, size) == le32(h + 4 + size);
}

// An LHA header whose method "-lh?-" or "-lz?-" stands at its third byte: levels 0
// and 1 hold their length and a checksum in the first two bytes.
bool lha_header_at(platform::File file, std::uint64_t at) {
    std::uint8_t h[2 + 255];
    if (!read_at(file, at, h, 22)) return false;
    std::uint8_t level = h[20];
    if (level == 2) return le16(h) >= 24;
    if (level > 1 || h[0] < 20 || !read_at(file, at, h, static_cast<std::uint16_t>(2 + h[0]))) return false;
    std::uint8_t sum = 0;
    for (std::uint16_t i = 2; i < 2 + h[0]; ++i) sum = static_cast<std::uint8_t>(sum + h[i]);
    return sum == h[1];
}

bool lha_method(const std::uint8_t* b) {
    return b[0] == '-' && b[1] == 'l' && (b[2] == 'h' || b[2] == 'z') && b[4] == '-';
}

// The archive whose signature stands at b (file position at), checked as far as
// its signature lets a stray match through.
SelfExtracting archive_at(platform::File file, const std::uint8_t* b, std::uint64_t at, std::uint8_t& checks_left) {
    if (bytes_equal(b, "PK\x03\x04"sv) && le16(b + 4) <= 63) return SelfExtracting::zip;
    if (bytes_equal(b, "Rar!\x1A\x07\x00"sv) || bytes_equal(b, "Rar!\x1A\x07\x01\x00"sv)) return SelfExtracting::rar;
    if (bytes_equal(b, "7z\xBC\xAF\x27\x1C\x00"sv)) return SelfExtracting::seven_zip;
    bool arj = b[0] == 0x60 && b[1] == 0xEA, lha = lha_method(b + 2);
    if ((!arj && !lha) || checks_left == 0) return SelfExtracting::none;
    --checks_left;
    if (arj && arj_header_at(file, at)) return SelfExtracting::arj;
    if (lha && lha_header_at(file, at)) return SelfExtracting::lha;
    return SelfExtracting::none;
}

}  // namespace

SelfExtracting find_self_extracting_archive(const Text& path) {
    platform::File file = platform::open_read(path);
    if (file == platform::no_file) return SelfExtracting::none;
    SelfExtracting found = SelfExtracting::none;
    ExeLayout layout;
    platform::FileOffset size = platform::file_size(file);
    if (read_exe_layout(file, layout)) {
        std::uint64_t end = size - layout.image_end > search_window ? layout.image_end + search_window : size;
        std::uint8_t b[chunk + overlap];
        std::uint8_t checks_left = header_checks;
        for (std::uint64_t at = layout.image_end; found == SelfExtracting::none && at < end; at += chunk) {
            std::uint64_t left = size - at;
            std::uint16_t count = left < sizeof b ? static_cast<std::uint16_t>(left) : sizeof b;
            if (!read_at(file, at, b, count)) break;
            for (std::uint16_t i = 0; i < chunk && at + i < end && i + overlap <= count && found == SelfExtracting::none; ++i)
                found = archive_at(file, b + i, at + i, checks_left);
        }
    }
    platform::file_close(file);
    return found;
}
