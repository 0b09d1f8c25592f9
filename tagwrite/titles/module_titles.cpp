/*
 * Takes a title from the first bytes of a music file. For tracker modules, one shared routine
 * compares a signature at a fixed offset and copies a fixed title field, so the formats differ
 * only in their layout constants. A MIDI song has no such field, so its reader steps through the
 * first track's events until a name turns up. Nothing is kept between calls.
 */
#include "tagwrite/titles/module_titles.h"

#include <string_view>

#include "platform/platform.h"
#include "shared/byte_order.h"
#include "tagwrite/header_reader.h"

namespace {

using namespace std::string_view_literals;

// Offsets count from the start of the file. title_length is the full width of the field, which a
// title may fill without a closing NUL.
struct TrackerLayout {
    std::uint8_t signature_at;
    std::string_view signature;
    std::uint8_t title_at;
    std::uint8_t title_length;
};

constexpr TrackerLayout xm = {0, "Extended Module: "sv, 17, 20};
constexpr TrackerLayout s3m = {44, "SCRM"sv, 0, 28};
constexpr TrackerLayout it = {0, "IMPM"sv, 4, 26};
constexpr TrackerLayout mtm = {0, "MTM"sv, 4, 20};
constexpr TrackerLayout stm = {20, "!Scream!"sv, 0, 20};
// Must keep the offsets and signature length of stm: tracker_title sizes its read and takes the
// title by the first layout alone.
constexpr TrackerLayout stm_converted = {20, "BMOD2STM"sv, 0, 20};
// S3M reaches furthest, its signature ending at 44 + 4 = 48. This sizes the read buffer, so a
// longer layout must raise it.
constexpr std::uint8_t tracker_header = 48;  // covers every layout above

Text title_from(const std::uint8_t* bytes, std::uint8_t length) {
    Text title;
    for (std::uint8_t i = 0; i < length && bytes[i] != 0; ++i) title.push_back(static_cast<char>(bytes[i]));
    return title;
}

Text tracker_title(const Text& path, const TrackerLayout& layout, const TrackerLayout* other = nullptr) {
    std::uint8_t h[tracker_header];
    // Reads only to the later end of signature and title: 17 + 20 = 37 bytes for XM, 20 + 8 = 28
    // for STM.
    std::uint8_t needed = layout.signature_at + layout.signature.size();
    if (layout.title_at + layout.title_length > needed) needed = layout.title_at + layout.title_length;
    if (!read_file_start(path, h, needed)) return Text();
    bool matches = bytes_equal(h + layout.signature_at, layout.signature) ||
                   (other && bytes_equal(h + other->signature_at, other->signature));
    return matches ? title_from(h + layout.title_at, layout.title_length) : Text();
}

// ---- MIDI ---------------------------------------------------------------------

constexpr std::uint16_t midi_window = 256;  // the name stands among the first events
constexpr std::uint8_t meta = 0xFF, track_name = 0x03, end_of_track = 0x2F;

// A variable-length number: 7 bits a byte, high bit set on all but the last; at
// most four bytes. False when it runs past end.
bool read_number(const std::uint8_t* bytes, std::uint16_t end, std::uint16_t& at, std::uint32_t& value) {
    // Four bytes hold at most 28 bits, so value cannot overflow. The bytes 81 48 give 1 * 128 + 72
    // = 200.
    value = 0;
    for (std::uint8_t n = 0; n < 4; ++n) {
        if (at >= end) return false;
        std::uint8_t byte = bytes[at++];
        value = (value << 7) | (byte & 0x7F);
        if (!(byte & 0x80)) return true;
    }
    return false;
}

// Data bytes behind a channel message's status byte.
std::uint8_t channel_data_bytes(std::uint8_t status) {
    std::uint8_t kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

}  // namespace

Text read_xm_title(const Text& path) { return tracker_title(path, xm); }
Text read_s3m_title(const Text& path) { return tracker_title(path, s3m); }
Text read_it_title(const Text& path) { return tracker_title(path, it); }
Text read_mtm_title(const Text& path) { return tracker_title(path, mtm); }
Text read_stm_title(const Text& path) { return tracker_title(path, stm, &stm_converted); }

Text read_midi_title(const Text& path) {
    platform::File file = platform::open_read(path);
    if (file == platform::no_file) return Text();
    std::uint8_t b[midi_window];
    Text title;
    bool ok = read_exact(file, b, 8) && bytes_equal(b, "MThd"sv);
    std::uint32_t header = ok ? be32(b + 4) : 0;
    // The track chunk begins behind the header's stated length, with the usual 6 at 8 + 6 = 14.
    // Its 8-byte head is read last, so the next file_read starts at the first event.
    ok = ok && header >= 6 && header < 0x10000 && read_at(file, 8 + header, b, 8) && bytes_equal(b, "MTrk"sv);
    std::int32_t got = ok ? platform::file_read(file, b, midi_window) : 0;
    platform::file_close(file);
    if (got <= 0 || got > midi_window) return title;
    std::uint16_t end = static_cast<std::uint16_t>(got), at = 0;
    std::uint8_t status = 0;
    std::uint32_t value = 0;
    while (read_number(b, end, at, value) && at < end) {  // the delta time
        std::uint8_t byte = b[at];
        // Without a status byte, at stays where it is: this byte is already the first data byte of
        // an event that reuses the last status.
        if (byte & 0x80) {
            status = byte;
            ++at;
        } else if (status == 0 || status >= 0xF0) {
            break;  // running status is only for channel messages
        }
        if (status == meta) {
            if (at >= end) break;
            std::uint8_t type = b[at++];
            if (!read_number(b, end, at, value)) break;
            if (type == end_of_track) break;
            if (type == track_name) {
                // A name that runs past the window is kept as far as it was read.
                for (std::uint32_t i = 0; i < value && at + i < end && b[at + i] != 0; ++i)
                    title.push_back(static_cast<char>(b[at + i]));
                break;
            }
            // value may have 28 bits and at has 16, so it is compared with the bytes left before
            // it is added. A jump to end makes the next read_number fail, which ends the loop.
            at = value > static_cast<std::uint32_t>(end - at) ? end : static_cast<std::uint16_t>(at + value);
            status = 0;
        } else if (status == 0xF0 || status == 0xF7) {  // system exclusive
            if (!read_number(b, end, at, value)) break;
            at = value > static_cast<std::uint32_t>(end - at) ? end : static_cast<std::uint16_t>(at + value);
            status = 0;
        } else if (status >= 0xF0) {
            break;  // no other system message belongs in a file
        } else {
            // This can land up to two bytes past end, which read_number's test of at >= end
            // catches.
            at = static_cast<std::uint16_t>(at + channel_data_bytes(status));
        }
    }
    return title;
}
