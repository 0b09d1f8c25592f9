#include "tagwrite/pictures/image_describers.h"

#include <string_view>

#include "platform/platform.h"
#include "shared/byte_order.h"
#include "shared/kinds.h"
#include "shared/path_helpers.h"
#include "tagwrite/header_reader.h"
#include "tagwrite/run_state.h"

namespace {

using namespace std::string_view_literals;  // lengths known when compiled: no strlen on DOS

// ---- BMP --------------------------------------------------------------------

constexpr std::uint16_t bmp_signature = 0x4D42;  // "BM"
constexpr std::uint16_t bmp_file_header = 18;    // up to and with the info-header size
constexpr std::uint16_t bmp_windows_info = 40;
constexpr std::uint16_t bmp_windows_fields = 32;  // offsets 18 to 49
constexpr std::uint16_t bmp_os2_info = 12;
constexpr std::uint16_t bmp_os2_fields = 7;  // offsets 18 to 24
constexpr std::uint16_t bmp_os2v2_info = 16;     // OS/2 2.x: 32-bit sizes, planes, bits
constexpr std::uint16_t bmp_os2v2_fields = 12;   // offsets 18 to 29

// The power of two that colour_count_text(bits) stands for ("16.7m" is 2 to the 24th).
std::uint8_t bits_shown(std::uint8_t bits) { return bits == 32 ? 24 : bits; }

// The colours-used field overrides the bit count, but never so that the text claims
// more colours than the bit count can hold: a 1-bit picture is never "16".
Text bmp_colour_text(std::uint8_t bits, std::int32_t colours_used) {
    if (colours_used == 0) return colour_count_text(bits);
    std::uint8_t rule_bits = colours_used > 16 ? 8 : 4;  // "256" or "16"; negative counts as "16"
    if (rule_bits > bits_shown(bits)) return colour_count_text(bits);
    return Text(rule_bits == 8 ? "256"sv : "16"sv);
}

// ---- GIF ----------------------------------------------------------------------

constexpr std::uint8_t gif_image = 0x2C, gif_extension = 0x21;
constexpr std::uint16_t gif_block_limit = 256;  // extension sub-blocks passed before giving up

// The colour count of the first image's local table, walking past the extension
// blocks that stand before it; 0 when there is none.
std::int32_t gif_local_colours(platform::File file, std::uint32_t position) {
    std::uint8_t b[10];
    for (std::uint16_t blocks = 0; blocks < gif_block_limit; ++blocks) {
        if (!read_at(file, position, b, 1)) return 0;
        if (b[0] == gif_image) {
            if (!read_exact(file, b, 9) || !(b[8] & 0x80)) return 0;
            return static_cast<std::int32_t>(2) << (b[8] & 7);
        }
        if (b[0] != gif_extension || !read_exact(file, b, 2)) return 0;
        position += 2;  // introducer and label; b[1] is the first sub-block's size
        while (b[1] != 0 && ++blocks < gif_block_limit) {
            position += 1u + b[1];
            if (!read_at(file, position, b + 1, 1)) return 0;
        }
        position += 1;  // the terminating empty sub-block
    }
    return 0;
}

// ---- ColoRIX ----------------------------------------------------------------

struct ColorixLetter {
    char letter;
    std::string_view colours;
};

// The third letter of the extension names the screen mode the picture was saved in.
constexpr ColorixLetter colorix_letters[] = {
    {'D', "16"},  {'E', "16"},  {'G', "16"},  {'P', "16"},  {'R', "16"},  {'U', "16"},  {'F', "256"},
    {'I', "256"}, {'K', "256"}, {'L', "256"}, {'N', "256"}, {'O', "256"}, {'Q', "256"}, {'W', "256"},
};

constexpr char colorix_text_letter = 'Z';  // SCZ: a text screen, no picture

}  // namespace

Text format_dimension_tag(const Text& width, const Text& height, const Text& colours) {
    Text tag("["sv);
    tag.append(width).append("x"sv).append(height).append("x"sv).append(colours).append("]"sv);
    return tag;
}

Text colour_count_text(std::uint8_t bits_per_pixel) {
    if (bits_per_pixel >= 1 && bits_per_pixel <= 16)
        return int_to_text(static_cast<std::int32_t>(1) << bits_per_pixel);
    if (bits_per_pixel == 24 || bits_per_pixel == 32) return Text("16.7m"sv);
    return int_to_text(bits_per_pixel) + "bit"sv;
}

Text describe_bmp(const Text& path, Text& width, Text& height, Text& colours) {
    std::uint8_t h[bmp_file_header + bmp_windows_fields];
    bool newer = kinds::newer_variants_on(run.config);
    platform::File file = platform::open_read(path);
    if (file == platform::no_file) return Text();
    bool ok = read_exact(file, h, bmp_file_header) && le16(h) == bmp_signature;
    std::uint16_t info_size = ok ? le16(h + 14) : 0;  // only the low 16 bits choose the layout
    // Later Windows headers (52 to 124 bytes) begin with the 40-byte one.
    if (newer && info_size > bmp_windows_info) info_size = bmp_windows_info;
    if (info_size == bmp_windows_info) ok = read_exact(file, h + bmp_file_header, bmp_windows_fields);
    else if (info_size == bmp_os2_info) ok = read_exact(file, h + bmp_file_header, bmp_os2_fields);
    else if (newer && info_size == bmp_os2v2_info) ok = read_exact(file, h + bmp_file_header, bmp_os2v2_fields);
    else ok = false;
    platform::file_close(file);
    if (!ok) return Text();

    if (info_size == bmp_os2_info) {
        width = int_to_text(le16(h + 18));
        height = int_to_text(le16(h + 20));
        colours = colour_count_text(h[24]);
    } else if (!newer) {
        width = int_to_text(le32_signed(h + 18));
        height = int_to_text(le32_signed(h + 22));  // negative for a top-down picture
        colours = bmp_colour_text(h[28], le32_signed(h + 46));
    } else {
        std::int32_t w = le32_signed(h + 18), rows = le32_signed(h + 22);
        if (rows == INT32_MIN) return Text();
        width = int_to_text(w);
        height = int_to_text(rows < 0 ? -rows : rows);  // top-down pictures store it negative
        // Colours-used names a palette; above 8 bits there is none to name.
        bool palette = info_size == bmp_windows_info && h[28] <= 8;
        colours = palette ? bmp_colour_text(h[28], le32_signed(h + 46)) : colour_count_text(h[28]);
    }
    return format_dimension_tag(width, height, colours);
}

Text describe_gif(const Text& path, Text& width, Text& height, Text& colours) {
    constexpr std::uint8_t global_table = 0x80;
    constexpr std::uint16_t screen_descriptor_end = 13;
    std::uint8_t h[11];
    platform::File file = platform::open_read(path);
    if (file == platform::no_file) return Text();
    bool ok = read_exact(file, h, sizeof h) && h[0] == 'G' && h[1] == 'I' && h[2] == 'F';  // every version
    std::int32_t count = ok ? static_cast<std::int32_t>(2) << (h[10] & 7) : 0;
    // Without a global table the first image's own table tells the colours.
    if (ok && !(h[10] & global_table) && kinds::newer_variants_on(run.config)) {
        std::int32_t local = gif_local_colours(file, screen_descriptor_end);
        if (local != 0) count = local;
    }
    platform::file_close(file);
    if (!ok) return Text();
    width = int_to_text(le16(h + 6));
    height = int_to_text(le16(h + 8));
    colours = int_to_text(count);
    return format_dimension_tag(width, height, colours);
}

Text describe_pcx(const Text& path, Text& width, Text& height, Text& colours) {
    constexpr std::uint8_t manufacturer = 10, version = 5, palette_marker = 12;
    constexpr std::int32_t palette_tail = 769;  // the marker byte and a 768-byte palette
    std::uint8_t h[66];
    platform::File file = platform::open_read(path);
    if (file == platform::no_file) return Text();
    if (!read_exact(file, h, sizeof h) || h[0] != manufacturer || h[1] != version) {
        platform::file_close(file);
        return Text();
    }
    std::uint8_t marker = 0;
    platform::FileOffset size = platform::file_size(file);
    if (size >= palette_tail && platform::file_seek(file, size - palette_tail)) {
        std::uint8_t byte = 0;
        if (read_exact(file, &byte, 1)) marker = byte;
    }
    platform::file_close(file);

    // Taken in 16-bit two's complement, as the header's own arithmetic wraps.
    width = int_to_text(static_cast<std::int16_t>(static_cast<std::uint16_t>(le16(h + 8) - le16(h + 4) + 1)));
    height = int_to_text(static_cast<std::int16_t>(static_cast<std::uint16_t>(le16(h + 10) - le16(h + 6) + 1)));

    std::uint8_t bits_per_plane = h[3], planes = h[65];
    if (bits_per_plane == 8 && (planes == 3 || planes == 4)) colours = "16.7m"sv;  // true colour, marker or not
    else if (marker == palette_marker) colours = planes == 1 ? "256"sv : "16.7m"sv;
    // Without a palette of its own a picture shows at most 2^(bits x planes) colours.
    else if (bits_per_plane * planes >= 1 && bits_per_plane * planes < 4) colours = colour_count_text(static_cast<std::uint8_t>(bits_per_plane * planes));
    else colours = "16"sv;
    return format_dimension_tag(width, height, colours);
}

Text describe_colorix(const Text& path, Text& width, Text& height, Text& colours) {
    std::uint8_t h[8];  // the signature in the first four bytes is not examined
    if (!read_file_start(path, h, sizeof h)) return Text();
    width = int_to_text(le16(h + 4));
    height = int_to_text(le16(h + 6));
    char last = path.back();  // compared as written: no case folding
    colours = "??"sv;
    for (const ColorixLetter& entry : colorix_letters)
        if (entry.letter == last) colours = entry.colours;
    if (last == colorix_text_letter) return Text("[TEXT]"sv);
    return format_dimension_tag(width, height, colours);
}

Text describe_tga(const Text& path, Text& width, Text& height, Text& colours) {
    std::uint8_t h[17];  // nothing is tested: any 17 bytes make a tag
    if (!read_file_start(path, h, sizeof h)) return Text();
    width = int_to_text(le16(h + 12));
    height = int_to_text(le16(h + 14));
    colours = int_to_text(h[16]);
    Text tag("["sv);
    tag.append(width).append("x"sv).append(height).append("x"sv).append(colours).append("bit]"sv);
    return tag;
}
