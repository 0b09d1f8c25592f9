#include "tagwrite/pictures/host_pictures.h"

#include <string_view>

#include "platform/platform.h"
#include "shared/byte_order.h"
#include "tagwrite/header_reader.h"
#include "tagwrite/host_kind_helpers.h"

namespace {

using namespace std::string_view_literals;

constexpr std::uint8_t true_colour = 24;

// ---- TIFF -------------------------------------------------------------------------

constexpr std::uint16_t tag_width = 256, tag_height = 257, tag_bits = 258, tag_samples = 277;
constexpr std::uint16_t type_short = 3, type_long = 4;
// Entries looked at: they stand in tag order, and the four wanted ones come first.
constexpr std::uint16_t entry_limit = 64;
constexpr std::uint8_t entry_size = 12, entries_per_read = 16;

struct TiffReader {
    platform::File file;
    bool big_endian;
    std::uint16_t u16(const std::uint8_t* b) const { return big_endian ? be16(b) : le16(b); }
    std::uint32_t u32(const std::uint8_t* b) const { return big_endian ? be32(b) : le32(b); }
    // An entry's first value, when it is a SHORT or a LONG.
    bool first_value(const std::uint8_t* entry, std::uint32_t& value) const {
        std::uint16_t type = u16(entry + 2);
        std::uint32_t count = u32(entry + 4);
        if (count == 0 || (type != type_short && type != type_long)) return false;
        bool inline_value = type == type_short ? count <= 2 : count == 1;
        if (inline_value) {
            value = type == type_short ? u16(entry + 8) : u32(entry + 8);
            return true;
        }
        std::uint8_t b[4];
        if (!read_at(file, u32(entry + 8), b, type == type_short ? 2 : 4)) return false;
        value = type == type_short ? u16(b) : u32(b);
        return true;
    }
};

struct TiffImage {
    std::uint32_t width = 0, height = 0;
    std::uint32_t bits = 1, samples = 1;  // what the format takes when the tags are missing
};

bool read_directory(const TiffReader& tiff, std::uint32_t position, TiffImage& image) {
    std::uint8_t b[entries_per_read * entry_size];
    if (!read_at(tiff.file, position, b, 2)) return false;
    std::uint16_t count = tiff.u16(b);
    if (count > entry_limit) count = entry_limit;
    std::uint64_t at = static_cast<std::uint64_t>(position) + 2;
    for (std::uint16_t done = 0; done < count;) {
        std::uint16_t left = static_cast<std::uint16_t>(count - done);
        std::uint8_t batch = left < entries_per_read ? static_cast<std::uint8_t>(left) : entries_per_read;
        if (!read_at(tiff.file, at, b, static_cast<std::uint16_t>(batch * entry_size))) return false;
        for (std::uint8_t i = 0; i < batch; ++i) {
            const std::uint8_t* entry = b + i * entry_size;
            std::uint16_t tag = tiff.u16(entry);
            std::uint32_t* field = tag == tag_width ? &image.width : tag == tag_height ? &image.height
                                 : tag == tag_bits ? &image.bits : tag == tag_samples ? &image.samples : nullptr;
            if (field && !tiff.first_value(entry, *field)) return false;
            if (tag > tag_samples) return true;
        }
        done = static_cast<std::uint16_t>(done + batch);
        at += static_cast<std::uint64_t>(batch) * entry_size;
    }
    return true;
}

}  // namespace

Text describe_webp(const Text& path, Text& width, Text& height, Text& colours) {
    std::uint8_t h[30];  // RIFF header, the first chunk's header and its first ten bytes
    if (!read_file_start(path, h, sizeof h) || !bytes_equal(h, "RIFF"sv) || !bytes_equal(h + 8, "WEBP"sv))
        return Text();
    const std::uint8_t* data = h + 20;
    std::uint32_t w = 0, ht = 0;
    if (bytes_equal(h + 12, "VP8 "sv)) {
        if ((data[0] & 1) || !bytes_equal(data + 3, "\x9D\x01\x2A"sv)) return Text();  // a key frame starts the file
        w = le16(data + 6) & 0x3FFF;
        ht = le16(data + 8) & 0x3FFF;
    } else if (bytes_equal(h + 12, "VP8L"sv)) {
        if (data[0] != 0x2F) return Text();
        std::uint32_t bits = le32(data + 1);
        w = (bits & 0x3FFF) + 1;
        ht = ((bits >> 14) & 0x3FFF) + 1;
    } else if (bytes_equal(h + 12, "VP8X"sv)) {
        w = le24(data + 4) + 1;
        ht = le24(data + 7) + 1;
    } else {
        return Text();
    }
    return host_picture_tag(w, ht, true_colour, width, height, colours);
}

Text describe_tiff(const Text& path, Text& width, Text& height, Text& colours) {
    TiffReader tiff{platform::open_read(path), false};
    if (tiff.file == platform::no_file) return Text();
    std::uint8_t h[8];
    TiffImage image;
    bool ok = read_exact(tiff.file, h, sizeof h) &&
              (bytes_equal(h, "II\x2A\x00"sv) || bytes_equal(h, "MM\x00\x2A"sv));
    tiff.big_endian = h[0] == 'M';
    ok = ok && read_directory(tiff, tiff.u32(h + 4), image);
    platform::file_close(tiff.file);
    std::uint64_t bits = static_cast<std::uint64_t>(image.bits) * image.samples;
    if (!ok || bits == 0 || bits > 255) return Text();
    return host_picture_tag(image.width, image.height, static_cast<std::uint8_t>(bits), width, height, colours);
}
