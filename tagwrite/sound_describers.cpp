#include "tagwrite/sound_describers.h"

#include <string_view>
#include "platform/platform.h"
#include "shared/byte_order.h"
#include "shared/path_helpers.h"
#include "tagwrite/header_reader.h"
#include "tagwrite/tenths.h"

namespace {

using namespace std::string_view_literals;  // lengths known when compiled: no strlen on DOS

bool bytes_equal(const std::uint8_t* bytes, std::string_view expected) {
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (bytes[i] != static_cast<std::uint8_t>(expected[i])) return false;
    return true;
}

// ---- VOC ----------------------------------------------------------------------

constexpr std::string_view voc_signature("Creative Voice File\x1A", 20);
constexpr std::uint16_t voc_header = 26;  // the blocks always start here

enum VocBlock : std::uint8_t {
    voc_terminator = 0,
    voc_sound = 1,
    voc_silence = 3,
    voc_marker = 4,
    voc_repeat_start = 6,
    voc_repeat_end = 7,
    voc_typed_sound = 9,  // sound with its own rate, channels and sample width
};

struct VocScan {
    std::uint32_t file_size = 0;
    std::uint32_t position = voc_header;
    Text rate;
    std::uint32_t tenths = 0;
    bool show_seconds = true;
    bool done = false;
};

// Rate from the time constant of the old blocks: 1000000 / (256 - constant), 3906 to 1000000.
std::uint32_t rate_from_time_constant(std::uint8_t time_constant) {
    return 1000000u / (256u - time_constant);
}

// Reads the block at scan.position and moves past it. Every block but the
// terminator carries a 3-byte length, so a block that gives nothing is skipped
// whole and its data is never taken for a block type.
void scan_voc_block(platform::File file, VocScan& scan) {
    std::uint8_t b[16];  // type, length, and the largest fixed part read (type 9: 12 bytes)
    if (!platform::file_seek(file, scan.position) || !read_exact(file, b, 1) || b[0] == voc_terminator ||
        !read_exact(file, b + 1, 3)) {
        scan.done = true;
        return;
    }
    std::uint32_t length = le24(b + 1);
    std::uint8_t* fields = b + 4;
    switch (b[0]) {
    case voc_sound: {
        if (!read_exact(file, fields, 2)) {
            scan.done = true;
            return;
        }
        std::uint8_t pack = fields[1];
        if (pack > 3) break;  // an unknown packing says nothing about the rate
        std::uint32_t rate = rate_from_time_constant(fields[0]);
        scan.rate = int_to_text(static_cast<std::int32_t>(rate));
        // The whole file stands for the sound: its size, not the block's length.
        rounded_tenths(static_cast<std::uint64_t>(scan.file_size) * (pack + 1u), rate, Halves::up, scan.tenths);
        return;
    }
    case voc_silence:
        scan.show_seconds = false;
        if (!read_exact(file, fields, 3)) {
            scan.done = true;
            return;
        }
        scan.rate = int_to_text(static_cast<std::int32_t>(rate_from_time_constant(fields[2])));
        return;
    case voc_marker:
    case voc_repeat_start:
    case voc_repeat_end:
        // The file's length no longer tells how long it plays.
        scan.show_seconds = false;
        break;
    case voc_typed_sound: {
        if (!read_exact(file, fields, 12)) {
            scan.done = true;
            return;
        }
        std::uint32_t rate = le32(fields);
        std::uint8_t bits = fields[4], channels = fields[5];
        if (rate == 0 || rate > 0x7FFFFFFFu || bits == 0 || channels == 0) break;
        scan.rate = int_to_text(static_cast<std::int32_t>(rate));
        std::uint32_t sound_bytes = length > 12 ? length - 12 : 0;
        rounded_tenths(static_cast<std::uint64_t>(sound_bytes) * 8u,
                       static_cast<std::uint64_t>(rate) * channels * bits, Halves::up, scan.tenths);
        return;
    }
    default:
        break;
    }
    scan.position += 4 + length;  // cannot wrap: position < 2^31, length < 2^24
}

}  // namespace

Text describe_wav(const Text& path) {
    std::uint8_t h[44];
    if (!read_file_start(path, h, sizeof h)) return Text();
    if (!bytes_equal(h, "RIFF"sv) || !bytes_equal(h + 8, "WAVE"sv) || !bytes_equal(h + 12, "fmt "sv)) return Text();
    std::int32_t riff_size = le32_signed(h + 4);
    std::int32_t sample_rate = le32_signed(h + 24);
    // Seconds are bytes over bytes per second: the sample rate alone is right only
    // for 8-bit mono sound.
    std::int32_t byte_rate = le32_signed(h + 28);
    // A negative size, like a rate of 0, is a damaged header: no playing time to tell.
    if (sample_rate <= 0 || byte_rate <= 0 || riff_size < 0) return Text();
    std::uint32_t tenths = 0;
    if (!rounded_tenths(static_cast<std::uint32_t>(riff_size), static_cast<std::uint32_t>(byte_rate), Halves::to_even,
                        tenths))
        return Text();
    Text tag("["sv);
    tag.append(tenths_text(tenths)).append("sec@"sv).append(int_to_text(sample_rate)).append("Hz]"sv);
    return tag;
}

Text describe_voc(const Text& path) {
    platform::File file = platform::open_read(path);
    if (file == platform::no_file) return Text();
    std::uint8_t h[voc_header];
    std::int32_t size = platform::file_size(file);
    if (size < 0 || !read_exact(file, h, voc_header) || !bytes_equal(h, voc_signature)) {
        platform::file_close(file);
        return Text();
    }
    VocScan scan;
    scan.file_size = static_cast<std::uint32_t>(size);
    // Each block moves the position on by at least 4 bytes, so the scan ends.
    while (!scan.done && scan.rate.empty() && scan.position < scan.file_size) scan_voc_block(file, scan);
    platform::file_close(file);

    if (scan.rate.empty()) return Text();
    Text tag("["sv);
    if (scan.show_seconds) tag.append(tenths_text(scan.tenths)).append("sec@"sv);
    tag.append(scan.rate).append("Hz]"sv);
    return tag;
}

Text read_mod_title(const Text& path) {
    constexpr std::uint16_t title_length = 20;
    platform::File file = platform::open_read(path);
    if (file == platform::no_file) return Text();
    std::uint8_t bytes[title_length];
    std::uint16_t count = 0;
    while (count < title_length) {
        std::int32_t got = platform::file_read(file, bytes + count, static_cast<std::uint16_t>(title_length - count));
        if (got <= 0 || got > title_length - count) break;
        count = static_cast<std::uint16_t>(count + got);
    }
    platform::file_close(file);

    Text title;
    for (std::uint16_t i = 0; i < count; ++i) {
        if (bytes[i] == 13 || bytes[i] == 26) break;  // CR or end-of-file mark; NUL and LF belong to the title
        title.push_back(static_cast<char>(bytes[i]));
    }
    return title;
}
