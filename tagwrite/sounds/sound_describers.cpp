#include "tagwrite/sounds/sound_describers.h"

#include <string_view>
#include "platform/platform.h"
#include "shared/byte_order.h"
#include "shared/kinds.h"
#include "shared/path_helpers.h"
#include "tagwrite/header_reader.h"
#include "tagwrite/run_state.h"
#include "tagwrite/tenths.h"

namespace {

using namespace std::string_view_literals;  // lengths known when compiled: no strlen on DOS

// A size in a file times a small factor. A DOS size is below 2^32, so the
// product always fits; a host size may be any 64-bit number.
std::uint64_t size_times(platform::FileOffset size, std::uint32_t factor) {
    if constexpr (sizeof size == 4) return static_cast<std::uint64_t>(size) * factor;
    else return saturated_product(size, factor);
}

// ---- WAV ----------------------------------------------------------------------

struct WavData {
    bool found = false;
    platform::FileOffset size = 0;
};

constexpr std::uint8_t wav_chunk_limit = 16;  // fact, LIST, bext and the like stand before the data

// A data size that stands for "to the end of the file": 0 or all ones (streams
// written before their length was known), or on the host a file past 4 GB whose
// data size is what remains of it cut to 32 bits (a writer that wrapped).
bool data_runs_to_the_end(std::uint32_t size, platform::FileOffset remaining) {
    if (size == 0 || size == 0xFFFFFFFFu) return true;
    std::uint64_t whole = remaining;  // DOS sizes stay below 4 GB
    return (whole >> 32) != 0 && static_cast<std::uint32_t>(whole) == size;
}

// The data chunk among the chunks behind the format chunk.
WavData find_wav_data(platform::File file, std::uint32_t format_size, platform::FileOffset end) {
    WavData data;
    if (format_size > end) return data;
    platform::FileOffset position = 20 + static_cast<platform::FileOffset>(format_size) + (format_size & 1);
    std::uint8_t b[8];
    for (std::uint8_t chunk = 0; chunk < wav_chunk_limit && end >= 8 && position <= end - 8; ++chunk) {
        if (!read_at(file, position, b, 8)) break;
        std::uint32_t size = le32(b + 4);
        if (bytes_equal(b, "data"sv)) {
            data.found = true;
            data.size = data_runs_to_the_end(size, end - position - 8) ? end - position - 8 : size;
            break;
        }
        if (size > end - position - 8) break;
        position += 8 + static_cast<platform::FileOffset>(size) + (size & 1);
    }
    return data;
}

// Formats whose bytes are channels x bits x rate: PCM, float, A-law, mu-law, extensible.
bool plain_samples(std::uint16_t format) {
    return format == 1 || format == 3 || format == 6 || format == 7 || format == 0xFFFE;
}

// ---- MOD ----------------------------------------------------------------------

constexpr std::uint16_t mod_signature_at = 1080;
constexpr std::uint8_t mod_sample_size = 30;  // name, length, finetune, volume, loop start, loop length
constexpr std::string_view mod_signatures[] = {"M.K.", "M!K!", "M&K!", "FLT4", "FLT8", "4CHN", "6CHN", "8CHN",
                                               "CD81", "OKTA", "OCTA", "N.T.", "FA04", "FA06", "FA08", "TDZ4"};

bool is_digit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// The common signatures, and the counted ones: "xCHN" and "xxCH" (2 to 32 channels).
bool known_mod_signature(const std::uint8_t* b) {
    for (std::string_view signature : mod_signatures)
        if (bytes_equal(b, signature)) return true;
    if (is_digit(b[0]) && b[1] == 'C' && b[2] == 'H' && b[3] == 'N') return true;
    return is_digit(b[0]) && is_digit(b[1]) && b[2] == 'C' && b[3] == 'H';
}

// The 15-sample layout of the first trackers has no signature: its sample
// volumes, song length and pattern numbers must all be in range instead.
bool fifteen_sample_layout(platform::File file) {
    constexpr std::uint16_t samples_at = 20, song_at = 20 + 15 * 30;
    std::uint8_t b[mod_sample_size];
    for (std::uint8_t i = 0; i < 15; ++i) {
        if (!read_at(file, samples_at + i * mod_sample_size, b, mod_sample_size)) return false;
        if (b[24] > 15 || b[25] > 64) return false;  // finetune, volume
    }
    std::uint8_t song_length = 0;
    if (!read_at(file, song_at, &song_length, 1) || song_length == 0 || song_length > 128) return false;
    std::uint8_t order[mod_sample_size];
    for (std::uint8_t at = 0; at < 128; at = static_cast<std::uint8_t>(at + mod_sample_size)) {
        std::uint8_t count = 128 - at < mod_sample_size ? static_cast<std::uint8_t>(128 - at) : mod_sample_size;
        if (!read_at(file, song_at + 2 + at, order, count)) return false;
        for (std::uint8_t i = 0; i < count; ++i)
            if (order[i] > 63) return false;
    }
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
    platform::FileOffset file_size = 0;
    platform::FileOffset position = voc_header;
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
        rounded_tenths(size_times(scan.file_size, pack + 1u), rate, Halves::up, scan.tenths);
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
    scan.position += 4 + length;  // cannot wrap: position < the file's size, length < 2^24
}

}  // namespace

Text describe_wav(const Text& path) {
    std::uint8_t h[44];
    platform::File file = platform::open_read(path);
    if (file == platform::no_file) return Text();
    platform::FileOffset file_size = platform::file_size(file);
    bool ok = read_exact(file, h, sizeof h) && bytes_equal(h, "RIFF"sv) && bytes_equal(h + 8, "WAVE"sv) &&
              bytes_equal(h + 12, "fmt "sv);
    WavData data;
    if (ok && kinds::newer_variants_on(run.config)) data = find_wav_data(file, le32(h + 16), file_size);
    platform::file_close(file);
    if (!ok) return Text();
    std::int32_t riff_size = le32_signed(h + 4);
    std::int32_t sample_rate = le32_signed(h + 24);
    // Seconds are bytes over bytes per second: the sample rate alone is right only
    // for 8-bit mono sound.
    std::int32_t byte_rate = le32_signed(h + 28);
    // A negative RIFF size, like a rate of 0, is a damaged header, unless the data
    // chunk gives the length (a stream's RIFF size is all ones).
    if (sample_rate <= 0 || byte_rate <= 0 || (riff_size < 0 && !data.found)) return Text();
    std::uint64_t numerator = static_cast<std::uint32_t>(riff_size), denominator = static_cast<std::uint32_t>(byte_rate);
    if (data.found) {
        // The data chunk's own size, and a byte rate that the format fields make:
        // neither a chunk behind the sound nor a wrong byte-rate field can lengthen it.
        std::uint16_t format = le16(h + 20), channels = le16(h + 22), bits = le16(h + 34);
        numerator = data.size;
        if (plain_samples(format) && channels != 0 && bits != 0) {
            numerator = size_times(data.size, 8);
            denominator = static_cast<std::uint64_t>(channels) * bits * static_cast<std::uint32_t>(sample_rate);
        }
    }
    std::uint32_t tenths = 0;
    if (!rounded_tenths(numerator, denominator, Halves::to_even, tenths)) return Text();
    Text tag("["sv);
    tag.append(tenths_text(tenths)).append("sec@"sv).append(int_to_text(sample_rate)).append("Hz]"sv);
    return tag;
}

bool looks_like_module(const Text& path) {
    platform::File file = platform::open_read(path);
    if (file == platform::no_file) return false;
    std::uint8_t b[mod_sample_size];
    bool module = read_at(file, mod_signature_at, b, 4) && known_mod_signature(b);
    if (!module) module = fifteen_sample_layout(file);
    platform::file_close(file);
    return module;
}

Text describe_voc(const Text& path) {
    platform::File file = platform::open_read(path);
    if (file == platform::no_file) return Text();
    std::uint8_t h[voc_header];
    VocScan scan;
    scan.file_size = platform::file_size(file);
    if (!read_exact(file, h, voc_header) || !bytes_equal(h, voc_signature)) {
        platform::file_close(file);
        return Text();
    }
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
