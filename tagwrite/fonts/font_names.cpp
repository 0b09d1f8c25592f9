/*
 * Finds a font's title by following big-endian offsets through the file: the table directory leads
 * to the name table, and its records lead to the strings. read_font_title opens and closes the
 * file and tells a collection from a single font, while the helpers only borrow the handle. They
 * report failure through their values, a FontFile whose font is false or an empty Text, so a file
 * that cannot be followed ends as an empty result.
 */
#include "tagwrite/fonts/font_names.h"

#include <string_view>

#include "platform/platform.h"
#include "shared/byte_order.h"
#include "shared/path_helpers.h"
#include "tagwrite/header_reader.h"
#include "tagwrite/text_fields.h"

namespace {

using namespace std::string_view_literals;

// Caps on the loops below: both counts are 16-bit fields of the file, so a damaged one could ask
// for 65535 reads.
constexpr std::uint16_t tables_read = 256, names_read = 2048;
constexpr std::uint16_t field_bytes = 512;
constexpr std::uint16_t full_name = 4, version_string = 5;
constexpr std::uint16_t windows = 3, mac = 1, mac_roman = 0, us_english = 0x409;

// font stays false until the directory loop has finished and a name table of nonzero length was
// found. name_table counts from the start of the file, even for a font inside a collection.
struct FontFile {
    bool font = false;
    bool cff = false;  // PostScript outlines: an OpenType font
    std::uint32_t name_table = 0, name_length = 0;
};

// The table directory of the font at at: its version, then a record per table.
FontFile read_directory(platform::File file, std::uint64_t at) {
    FontFile font;
    std::uint8_t h[16];
    if (!read_at(file, at, h, 12)) return font;
    std::uint32_t version = be32(h);
    if (version != 0x00010000u && !bytes_equal(h, "OTTO"sv) && !bytes_equal(h, "true"sv)) return font;
    std::uint16_t tables = be16(h + 4);
    bool glyf = false;
    for (std::uint16_t i = 0; i < tables && i < tables_read; ++i) {
        // Record i stands 16 * i bytes past the 12-byte header: record 2 of a font at 0 is at 44.
        // A short read drops the font, even when its name table was already found.
        if (!read_at(file, at + 12 + i * 16u, h, 16)) return font;
        if (bytes_equal(h, "name"sv)) {
            font.name_table = be32(h + 8);
            font.name_length = be32(h + 12);
        }
        glyf = glyf || bytes_equal(h, "glyf"sv);
        font.cff = font.cff || bytes_equal(h, "CFF "sv) || bytes_equal(h, "CFF2"sv);
    }
    // Without either outline table (a font of bitmaps) its version says which.
    if (!glyf && !font.cff && read_at(file, at, h, 4)) font.cff = bytes_equal(h, "OTTO"sv);
    font.font = font.name_length != 0;
    return font;
}

// How much a name record is wanted: the Windows Unicode entry in US English
// first, then any Windows Unicode entry, then a Mac Roman one.
std::uint8_t preference(std::uint16_t platform, std::uint16_t encoding, std::uint16_t language) {
    if (platform == windows && (encoding == 1 || encoding == 10)) return language == us_english ? 3 : 2;
    if (platform == mac && encoding == mac_roman) return 1;
    return 0;
}

struct NameChoice {
    std::uint8_t rank = 0;
    std::uint32_t offset = 0;
    std::uint16_t length = 0;
    bool mac = false;
};

Text name_text(platform::File file, std::uint64_t strings, const NameChoice& choice, std::uint64_t table_end) {
    std::uint8_t bytes[field_bytes];
    // A longer string is cut to 512 bytes, an even number, so the cut splits no UTF-16 unit.
    std::uint16_t count = choice.length < field_bytes ? choice.length : field_bytes;
    std::uint64_t at = strings + choice.offset;
    // The sum is 64-bit and cannot wrap; a string that would run past the end of the name table is
    // refused.
    if (choice.rank == 0 || at + count > table_end || !read_at(file, at, bytes, count)) return Text();
    return field_text(bytes, count, choice.mac ? Encoding::mac_roman : Encoding::utf16_be);
}

struct FontNames {
    Text full_name, version;
};

// Name IDs 4 and 5 of the name table.
FontNames read_names(platform::File file, const FontFile& font) {
    FontNames names;
    std::uint8_t h[12];
    if (!read_at(file, font.name_table, h, 6)) return names;
    std::uint16_t count = be16(h + 2);
    std::uint64_t strings = static_cast<std::uint64_t>(font.name_table) + be16(h + 4);
    std::uint64_t table_end = static_cast<std::uint64_t>(font.name_table) + font.name_length;
    NameChoice chosen[2];
    for (std::uint16_t i = 0; i < count && i < names_read; ++i) {
        if (!read_at(file, static_cast<std::uint64_t>(font.name_table) + 6 + i * 12u, h, 12)) break;
        std::uint16_t id = be16(h + 6);
        if (id != full_name && id != version_string) continue;
        std::uint8_t rank = preference(be16(h), be16(h + 2), be16(h + 4));
        // IDs 4 and 5 are neighbours, so they index slots 0 and 1.
        NameChoice& best = chosen[id - full_name];
        // Strictly greater: of two records with equal rank the first stays, and rank 0 is never
        // taken.
        if (rank > best.rank) best = {rank, be16(h + 10), be16(h + 8), be16(h) == mac};
    }
    names.full_name = name_text(file, strings, chosen[0], table_end);
    names.version = name_text(file, strings, chosen[1], table_end);
    return names;
}

}  // namespace

LeadAndTitle read_font_title(const Text& path) {
    platform::File file = platform::open_read(path);
    if (file == platform::no_file) return {};
    LeadAndTitle found;
    std::uint8_t h[16];
    if (read_at(file, 0, h, 16) && bytes_equal(h, "ttcf"sv)) {
        // A collection: the first font's name and how many fonts it holds, each
        // with an offset in its header.
        std::uint32_t fonts = be32(h + 8);
        // A 12-byte header is followed by a 4-byte offset per font, so a file of 1012 bytes has
        // room for at most 250. The 16 bytes already read keep the subtraction from going below
        // zero, and the upper bound keeps the signed cast below positive.
        bool counted = fonts != 0 && fonts < 0x80000000u && fonts <= (platform::file_size(file) - 12) / 4;
        FontFile first = counted ? read_directory(file, be32(h + 12)) : FontFile();
        Text name = first.font ? read_names(file, first).full_name : Text();
        if (!name.empty())
            found = {"TrueType Collection: ", name + " (" + int_to_text(static_cast<std::int32_t>(fonts)) +
                                                  (fonts == 1 ? " font)"sv : " fonts)"sv)};
    } else {
        FontFile font = read_directory(file, 0);
        if (font.font) {
            FontNames names = read_names(file, font);
            if (!names.full_name.empty()) found = {font.cff ? "OpenType Font: " : "TrueType Font: ", joined(names.full_name, ", "sv, names.version)};
        }
    }
    platform::file_close(file);
    if (found.title.empty()) return {};
    return found;
}
