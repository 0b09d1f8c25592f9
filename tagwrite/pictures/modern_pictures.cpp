#include "tagwrite/pictures/modern_pictures.h"

#include <string_view>

#include "platform/platform.h"
#include "shared/byte_order.h"
#include "shared/path_helpers.h"
#include "tagwrite/header_reader.h"
#include "tagwrite/pictures/image_describers.h"

namespace {

using namespace std::string_view_literals;

constexpr std::uint32_t largest_side = 0x7FFFFFFFu;  // what a signed 32-bit text can show

// Sets the three texts and builds the tag; a side of 0 or beyond 2^31 is a damaged header.
Text picture_tag(std::uint32_t w, std::uint32_t h, const Text& colour_text, Text& width, Text& height, Text& colours) {
    if (w == 0 || h == 0 || w > largest_side || h > largest_side || colour_text.empty()) return Text();
    width = int_to_text(static_cast<std::int32_t>(w));
    height = int_to_text(static_cast<std::int32_t>(h));
    colours = colour_text;
    return format_dimension_tag(width, height, colours);
}

// ---- JPEG ---------------------------------------------------------------------

constexpr std::uint8_t jpeg_dht = 0xC4, jpeg_jpg = 0xC8, jpeg_dac = 0xCC;
constexpr std::uint8_t jpeg_sos = 0xDA, jpeg_eoi = 0xD9;
// Segments walked before giving up: Exif, ICC and Adobe blocks stand before the
// frame, rarely more than a dozen.
constexpr std::uint8_t jpeg_segment_limit = 64;

bool is_frame_marker(std::uint8_t m) { return m >= 0xC0 && m <= 0xCF && m != jpeg_dht && m != jpeg_jpg && m != jpeg_dac; }
// Markers that stand alone, without a length: TEM and the restart markers.
bool stands_alone(std::uint8_t m) { return m == 0x01 || (m >= 0xD0 && m <= 0xD7); }

// ---- IFF ----------------------------------------------------------------------

constexpr std::uint32_t camg_ham = 0x800, camg_ehb = 0x80;
constexpr std::uint8_t iff_chunk_limit = 32;  // BMHD and CAMG stand before BODY

}  // namespace

Text describe_png(const Text& path, Text& width, Text& height, Text& colours) {
    constexpr std::string_view signature("\x89PNG\r\n\x1A\n", 8);
    std::uint8_t h[26];  // signature, IHDR length and name, width, height, depth, colour type
    if (!read_file_start(path, h, sizeof h) || !bytes_equal(h, signature) || !bytes_equal(h + 12, "IHDR"sv))
        return Text();
    std::uint8_t depth = h[24], bits;
    switch (h[25]) {
    case 0:  // grey
    case 3:  // palette
    case 4:  // grey and alpha: the alpha adds no colours
        bits = depth;
        break;
    case 2:  // RGB
    case 6:  // RGB and alpha
        bits = static_cast<std::uint8_t>(3 * depth);
        break;
    default:
        return Text();
    }
    if (depth == 0 || depth > 16) return Text();
    return picture_tag(be32(h + 16), be32(h + 20), colour_count_text(bits), width, height, colours);
}

// Progressive, lossless and arithmetic-coded frames are told like baseline ones:
// the first frame marker of any kind gives the picture's size.
Text describe_jpeg(const Text& path, Text& width, Text& height, Text& colours) {
    platform::File file = platform::open_read(path);
    if (file == platform::no_file) return Text();
    std::uint8_t b[10];
    Text tag;
    bool ok = read_exact(file, b, 2) && b[0] == 0xFF && b[1] == 0xD8;
    std::uint32_t position = 2;
    for (std::uint8_t segment = 0; ok && segment < jpeg_segment_limit; ++segment) {
        ok = read_at(file, position, b, 2) && b[0] == 0xFF;
        if (!ok) break;
        std::uint8_t marker = b[1];
        if (marker == 0xFF) {  // fill byte before a marker
            ++position;
            continue;
        }
        if (stands_alone(marker)) {
            position += 2;
            continue;
        }
        if (marker == jpeg_sos || marker == jpeg_eoi || marker == 0xD8) break;  // no frame before the data
        ok = read_exact(file, b + 2, 2);
        std::uint16_t length = ok ? be16(b + 2) : 0;
        if (length < 2) break;
        if (is_frame_marker(marker)) {
            // precision, height, width, components
            if (length >= 8 && read_exact(file, b + 4, 6)) {
                std::uint16_t bits = static_cast<std::uint16_t>(b[4] * b[9]);
                if (bits > 0 && bits < 256)
                    tag = picture_tag(be16(b + 7), be16(b + 5), colour_count_text(static_cast<std::uint8_t>(bits)),
                                      width, height, colours);
            }
            break;
        }
        position += 2u + length;
    }
    platform::file_close(file);
    return tag;
}

Text describe_ilbm(const Text& path, Text& width, Text& height, Text& colours) {
    platform::File file = platform::open_read(path);
    if (file == platform::no_file) return Text();
    std::uint8_t b[12];
    Text tag;
    bool ok = read_exact(file, b, 12) && bytes_equal(b, "FORM"sv);
    bool chunky = ok && bytes_equal(b + 8, "PBM "sv);
    ok = ok && (chunky || bytes_equal(b + 8, "ILBM"sv));
    std::uint32_t form_end = ok ? be32(b + 4) : 0;
    form_end = form_end > 0xFFFFFFF0u ? 0xFFFFFFF8u : form_end + 8;
    std::uint32_t position = 12, mode = 0;
    std::uint16_t w = 0, h = 0;
    std::uint8_t planes = 0;
    bool header = false;
    for (std::uint8_t chunk = 0; ok && chunk < iff_chunk_limit && position + 8 <= form_end; ++chunk) {
        if (!read_at(file, position, b, 8)) break;
        std::uint32_t size = be32(b + 4);
        if (bytes_equal(b, "BMHD"sv)) {
            if (size < 20 || !read_exact(file, b, 9)) break;
            w = be16(b);
            h = be16(b + 2);
            planes = b[8];
            header = true;
        } else if (bytes_equal(b, "CAMG"sv)) {
            if (size >= 4 && read_exact(file, b, 4)) mode = be32(b);
        } else if (bytes_equal(b, "BODY"sv)) {
            break;
        }
        if (size > 0xFFFFFFF0u - position) break;
        position += 8 + size + (size & 1);  // chunks are padded to an even length
    }
    platform::file_close(file);
    if (!header || planes == 0) return tag;
    Text colour_text;
    if (chunky) colour_text = "256"sv;
    else if ((mode & camg_ham) && planes == 6) colour_text = "4096"sv;
    else if ((mode & camg_ham) && planes == 8) colour_text = "262144"sv;
    else if ((mode & camg_ehb) && planes == 6) colour_text = "64"sv;
    else colour_text = colour_count_text(planes);
    return picture_tag(w, h, colour_text, width, height, colours);
}

Text describe_flic(const Text& path, Text& width, Text& height, Text& colours) {
    constexpr std::uint16_t fli_magic = 0xAF11, flc_magic = 0xAF12;
    std::uint8_t h[14];  // size, magic, frames, width, height, depth
    if (!read_file_start(path, h, sizeof h)) return Text();
    std::uint16_t magic = le16(h + 4), depth = le16(h + 12);
    if (magic != fli_magic && magic != flc_magic) return Text();
    if (depth == 0) depth = 8;  // early FLI writers left it empty: they only knew 256 colours
    if (depth > 32) return Text();
    // An FLI is always a 320 by 200 screen, whatever its header says.
    bool fli = magic == fli_magic;
    return picture_tag(fli ? 320 : le16(h + 8), fli ? 200 : le16(h + 10),
                       colour_count_text(static_cast<std::uint8_t>(depth)), width, height, colours);
}
