#include "tagwrite/sounds/modern_sounds.h"

#include <string_view>

#include "platform/platform.h"
#include "shared/byte_order.h"
#include "shared/path_helpers.h"
#include "tagwrite/header_reader.h"
#include "tagwrite/tenths.h"

namespace {

using namespace std::string_view_literals;

// [S.Tsec@RHz] with the seconds numerator / denominator; [RHz] when the
// numerator is 0, which means the length is unknown.
Text sound_tag(std::uint64_t numerator, std::uint64_t denominator, std::uint32_t rate) {
    if (rate == 0 || rate > 0x7FFFFFFFu) return Text();
    Text tag("["sv);
    if (numerator != 0) {
        std::uint32_t tenths = 0;
        if (!rounded_tenths(numerator, denominator, Halves::up, tenths)) return Text();
        tag.append(tenths_text(tenths)).append("sec@"sv);
    }
    return tag.append(int_to_text(static_cast<std::int32_t>(rate))).append("Hz]"sv);
}

Text samples_tag(std::uint64_t samples, std::uint32_t rate) { return sound_tag(samples, rate, rate); }

// Reads up to count bytes at position; how many came (0 on failure).
std::uint16_t read_some(platform::File file, platform::FileOffset position, std::uint8_t* bytes, std::uint16_t count) {
    if (!platform::file_seek(file, position)) return 0;
    std::int32_t got = platform::file_read(file, bytes, count);
    return got > 0 && got <= count ? static_cast<std::uint16_t>(got) : 0;
}

// Where the data behind an ID3v2 tag begins (0 when there is none). Its size is
// stored in four 7-bit bytes; a footer adds 10 more.
std::uint32_t after_id3v2(platform::File file) {
    std::uint8_t h[10];
    if (!read_at(file, 0, h, sizeof h) || !bytes_equal(h, "ID3"sv)) return 0;
    if ((h[6] | h[7] | h[8] | h[9]) & 0x80) return 0;
    std::uint32_t size = (static_cast<std::uint32_t>(h[6]) << 21) | (static_cast<std::uint32_t>(h[7]) << 14) |
                         (static_cast<std::uint32_t>(h[8]) << 7) | h[9];
    return 10 + size + ((h[5] & 0x10) ? 10 : 0);
}

// ---- MPEG audio -------------------------------------------------------------------

// Bit rates in kbit/s divided by 8, index 1 to 14, for MPEG-1 layers I, II, III
// and MPEG-2/2.5 layer I, layers II and III.
constexpr std::uint8_t mpeg_kbits_8[5][14] = {
    {4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56},
    {4, 6, 7, 8, 10, 12, 14, 16, 20, 24, 28, 32, 40, 48},
    {4, 5, 6, 7, 8, 10, 12, 14, 16, 20, 24, 28, 32, 40},
    {4, 6, 7, 8, 10, 12, 14, 16, 18, 20, 22, 24, 28, 32},
    {1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 14, 16, 18, 20},
};
constexpr std::uint16_t mpeg1_rates[3] = {44100, 48000, 32000};
// Bytes searched for the first frame behind the ID3v2 tag (padding, junk).
constexpr std::uint16_t mpeg_search = 4096;

struct MpegFrame {
    std::uint32_t rate = 0;          // Hz
    std::uint32_t bit_rate = 0;      // bit/s; 0 for free format
    std::uint16_t samples = 0;       // per frame
    std::uint8_t side_info = 0;      // bytes between the header and a Xing/Info frame
    std::uint32_t length = 0;        // bytes of this frame; 0 for free format
};

bool decode_mpeg_header(const std::uint8_t* h, MpegFrame& frame) {
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return false;
    std::uint8_t version = (h[1] >> 3) & 3, layer = (h[1] >> 1) & 3;  // version 3: MPEG-1; layer 3: layer I
    std::uint8_t bit_index = h[2] >> 4, rate_index = (h[2] >> 2) & 3;
    if (version == 1 || layer == 0 || bit_index == 15 || rate_index == 3) return false;
    bool mpeg1 = version == 3, mono = (h[3] >> 6) == 3;
    frame.rate = mpeg1_rates[rate_index] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    std::uint8_t table = mpeg1 ? static_cast<std::uint8_t>(3 - layer) : (layer == 3 ? 3 : 4);
    frame.bit_rate = bit_index == 0 ? 0 : mpeg_kbits_8[table][bit_index - 1] * 8000u;
    frame.samples = layer == 3 ? 384 : (layer == 1 && !mpeg1) ? 576 : 1152;
    frame.side_info = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    std::uint8_t padding = (h[2] >> 1) & 1;
    if (layer == 3) frame.length = (12 * frame.bit_rate / frame.rate + padding) * 4;
    else frame.length = frame.samples / 8 * frame.bit_rate / frame.rate + padding;
    return true;
}

// The frame count of a Xing/Info or VBRI frame that stands first, 0 when none.
std::uint32_t vbr_frame_count(platform::File file, std::uint32_t frame_at, const MpegFrame& frame) {
    std::uint8_t b[18];
    if (read_at(file, frame_at + 4 + frame.side_info, b, 12) &&
        (bytes_equal(b, "Xing"sv) || bytes_equal(b, "Info"sv)) && (b[7] & 1))
        return be32(b + 8);
    if (read_at(file, frame_at + 36, b, 18) && bytes_equal(b, "VBRI"sv)) return be32(b + 14);
    return 0;
}

// A frame header is taken only when the next frame begins with one as well (or
// the file ends there): a stray FF Ex in other data is no sound.
bool frame_confirmed(platform::File file, std::uint32_t frame_at, const MpegFrame& frame, platform::FileOffset size) {
    if (frame.length == 0) return true;  // free format: nothing to measure the next frame by
    // frame_at lies within the first ID3v2 tag's 256 MB and a frame is short: no wrap.
    platform::FileOffset next = static_cast<platform::FileOffset>(frame_at) + frame.length;
    if (next + 4 > size) return next <= size;
    std::uint8_t h[4];
    MpegFrame second;
    return read_at(file, next, h, 4) && decode_mpeg_header(h, second) && second.rate == frame.rate;
}

// ---- Ogg ----------------------------------------------------------------------

constexpr std::uint32_t ogg_tail = 65536;  // the last page lies in the last 64 KB
constexpr std::uint16_t ogg_chunk = 256;

// The granule position of the last page of stream serial in the file's last 64 KB,
// searched backwards; false when there is none.
bool last_granule(platform::File file, platform::FileOffset size, std::uint32_t serial, std::uint64_t& granule) {
    platform::FileOffset floor = size > ogg_tail ? size - ogg_tail : 0;
    std::uint8_t b[ogg_chunk + 3];
    platform::FileOffset end = size;  // bytes from here on are searched
    while (end > floor) {
        platform::FileOffset start = end - floor > ogg_chunk ? end - ogg_chunk : floor;
        std::uint16_t count = static_cast<std::uint16_t>(end - start);
        // Three bytes of overlap find a capture pattern that straddles two chunks.
        std::uint16_t with_overlap = static_cast<std::uint16_t>(end + 3 <= size ? count + 3 : size - start);
        if (!read_at(file, start, b, with_overlap)) return false;
        for (std::uint16_t i = count; i-- > 0;) {
            if (i + 4u > with_overlap || !bytes_equal(b + i, "OggS"sv)) continue;
            std::uint8_t page[18];
            if (!read_at(file, start + i, page, sizeof page) || page[4] != 0 || le32(page + 14) != serial) continue;
            std::uint64_t g = le64(page + 6);
            if (g == ~static_cast<std::uint64_t>(0)) continue;  // no packet ends on this page
            granule = g;
            return true;
        }
        end = start;
    }
    return false;
}

// ---- AU -----------------------------------------------------------------------

// Bytes per sample by encoding number 0 to 7 (0: unknown); a-law is 27.
constexpr std::uint8_t au_sample_bytes[8] = {0, 1, 1, 2, 3, 4, 4, 8};
constexpr std::uint32_t au_alaw = 27, au_unknown_size = 0xFFFFFFFFu;

}  // namespace

// Free format (bit-rate index 0) gives the length only through a Xing/Info or
// VBRI frame count; without one the tag shows the rate alone.
Text describe_mp3(const Text& path) {
    platform::File file = platform::open_read(path);
    if (file == platform::no_file) return Text();
    platform::FileOffset size = platform::file_size(file);
    std::uint32_t start = after_id3v2(file);
    Text tag;
    std::uint8_t b[64];
    MpegFrame frame;
    bool found = false;
    std::uint32_t frame_at = start;
    for (std::uint32_t window = start; !found && window < start + mpeg_search; window += 60) {
        std::uint16_t got = read_some(file, window, b, sizeof b);
        for (std::uint8_t i = 0; i + 4 <= got && i < 60 && !found; ++i) {
            frame_at = window + i;
            found = decode_mpeg_header(b + i, frame) && frame_confirmed(file, frame_at, frame, size);
        }
        if (got < sizeof b) break;
    }
    if (found) {
        std::uint32_t frames = vbr_frame_count(file, frame_at, frame);
        if (frames != 0) {
            tag = samples_tag(static_cast<std::uint64_t>(frames) * frame.samples, frame.rate);
        } else if (frame.bit_rate == 0) {
            tag = samples_tag(0, frame.rate);
        } else {
            platform::FileOffset audio_end = size;
            std::uint8_t t[3];
            if (audio_end >= frame_at + 128u && read_at(file, audio_end - 128, t, 3) && bytes_equal(t, "TAG"sv))
                audio_end -= 128;  // an ID3v1 tag closes the file
            // Every bit rate is whole bytes a second, so bytes over bytes a second is
            // exact, and no size of file makes the numerator overflow.
            if (audio_end > frame_at) tag = sound_tag(audio_end - frame_at, frame.bit_rate / 8, frame.rate);
        }
    }
    platform::file_close(file);
    return tag;
}

// An Opus granule counts 48 kHz samples including the pre-skip, the decoder's
// start-up samples that are never played: the pre-skip is taken off.
Text describe_ogg(const Text& path) {
    platform::File file = platform::open_read(path);
    if (file == platform::no_file) return Text();
    platform::FileOffset size = platform::file_size(file);
    std::uint8_t b[27 + 255];
    Text tag;
    if (size > 0 && read_at(file, 0, b, 27) && bytes_equal(b, "OggS"sv) && b[4] == 0 && (b[5] & 2)) {
        std::uint8_t segments = b[26];
        std::uint32_t serial = le32(b + 14);
        std::uint8_t* packet = b + 27;
        std::uint32_t rate = 0, skip = 0;
        if (read_exact(file, packet, segments) && read_exact(file, packet, 19)) {
            if (bytes_equal(packet, "\x01vorbis"sv)) {
                rate = le32(packet + 12);
            } else if (bytes_equal(packet, "OpusHead"sv)) {
                rate = 48000;  // Opus always decodes at 48 kHz, whatever rate the input had
                skip = le16(packet + 10);
            }
        }
        std::uint64_t granule = 0;
        if (rate != 0 && last_granule(file, size, serial, granule))
            tag = samples_tag(granule > skip ? granule - skip : 0, rate);
        else if (rate != 0)
            tag = samples_tag(0, rate);
    }
    platform::file_close(file);
    return tag;
}

Text describe_flac(const Text& path) {
    platform::File file = platform::open_read(path);
    if (file == platform::no_file) return Text();
    std::uint32_t start = after_id3v2(file);
    std::uint8_t b[4 + 4 + 18];  // "fLaC", block header, STREAMINFO up to the sample count
    Text tag;
    if (read_at(file, start, b, sizeof b) && bytes_equal(b, "fLaC"sv) && (b[4] & 0x7F) == 0) {
        const std::uint8_t* info = b + 8;
        std::uint32_t rate = (static_cast<std::uint32_t>(info[10]) << 12) | (info[11] << 4) | (info[12] >> 4);
        std::uint64_t samples = (static_cast<std::uint64_t>(info[13] & 0x0F) << 32) | be32(info + 14);
        tag = samples_tag(samples, rate);  // 0 samples: the encoder did not know the length
    }
    platform::file_close(file);
    return tag;
}

Text describe_aiff(const Text& path) {
    platform::File file = platform::open_read(path);
    if (file == platform::no_file) return Text();
    std::uint8_t b[18];
    Text tag;
    bool ok = read_at(file, 0, b, 12) && bytes_equal(b, "FORM"sv) &&
              (bytes_equal(b + 8, "AIFF"sv) || bytes_equal(b + 8, "AIFC"sv));
    std::uint32_t position = 12;
    for (std::uint8_t chunk = 0; ok && chunk < 16; ++chunk) {
        if (!read_at(file, position, b, 8)) break;
        std::uint32_t size = be32(b + 4);
        if (bytes_equal(b, "COMM"sv)) {
            if (size < 18 || !read_exact(file, b, 18)) break;
            std::uint32_t frames = be32(b + 2);
            // The rate is an 80-bit extended number: sign and 15-bit exponent, then a
            // 64-bit mantissa with its point after the first bit. Whole hertz are kept.
            std::uint16_t exponent = be16(b + 8);
            std::uint64_t mantissa = (static_cast<std::uint64_t>(be32(b + 10)) << 32) | be32(b + 14);
            std::uint32_t rate = 0;
            if (exponent >= 16383 && exponent <= 16383 + 31) rate = static_cast<std::uint32_t>(mantissa >> (63 - (exponent - 16383)));
            tag = samples_tag(frames, rate);
            break;
        }
        if (size > 0xFFFFFFF0u - position) break;
        position += 8 + size + (size & 1);
    }
    platform::file_close(file);
    return tag;
}

// An encoding whose sample size is unknown gives the rate alone; an unknown data
// size (all ones) runs to the end of the file.
Text describe_au(const Text& path) {
    platform::File file = platform::open_read(path);
    if (file == platform::no_file) return Text();
    platform::FileOffset size = platform::file_size(file);
    std::uint8_t h[24];
    Text tag;
    if (size > 0 && read_exact(file, h, sizeof h) && bytes_equal(h, ".snd"sv)) {
        std::uint32_t offset = be32(h + 4), encoding = be32(h + 12);
        std::uint32_t rate = be32(h + 16), channels = be32(h + 20);
        platform::FileOffset bytes = be32(h + 8), rest = offset < size ? size - offset : 0;
        if (bytes == au_unknown_size || bytes > rest) bytes = rest;
        std::uint8_t sample = encoding < 8 ? au_sample_bytes[encoding] : encoding == au_alaw ? 1 : 0;
        if (offset >= 24 && channels != 0 && channels < 256) {
            if (sample == 0) tag = samples_tag(0, rate);
            else tag = sound_tag(bytes, static_cast<std::uint64_t>(rate) * channels * sample, rate);
        }
    }
    platform::file_close(file);
    return tag;
}
