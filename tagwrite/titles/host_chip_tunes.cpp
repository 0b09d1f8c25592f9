#include "tagwrite/titles/host_chip_tunes.h"

#include <string_view>

#include "platform/platform.h"
#include "shared/byte_order.h"
#include "tagwrite/header_reader.h"
#include "tagwrite/host_kind_helpers.h"
#include "tagwrite/merges.h"

namespace {

using namespace std::string_view_literals;

// Latin-1 is Unicode's first 256 characters.
Text latin1_field(const std::uint8_t* bytes, std::uint8_t length) {
    Text text = padded_field(bytes, length);
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = cp437_from_unicode(static_cast<std::uint8_t>(text[i]));
    return text;
}

// ---- SID --------------------------------------------------------------------------

constexpr std::uint8_t sid_header = 0x76;
constexpr std::uint8_t sid_name = 0x16, sid_author = 0x36, sid_released = 0x56, sid_field = 32;

// ---- NSF --------------------------------------------------------------------------

constexpr std::uint8_t nsf_header = 0x6E;
constexpr std::uint8_t nsf_name = 0x0E, nsf_artist = 0x2E, nsf_copyright = 0x4E, nsf_field = 32;

// ---- SPC --------------------------------------------------------------------------

constexpr std::uint8_t spc_header = 0xD1;  // up to the end of the text form's artist
constexpr std::uint8_t spc_has_tag = 0x23, spc_tag_present = 26;
constexpr std::uint8_t spc_song = 0x2E, spc_game = 0x4E, spc_field = 32;
constexpr std::uint8_t spc_length_field = 0xA9, spc_text_artist = 0xB1, spc_binary_artist = 0xB0;

// The text form keeps the song length and fade as digits (0xA9 to 0xB0); the
// binary form has numbers there, and its artist begins at 0xB0. A digit or NUL
// in every one of those bytes means the text form: a binary tag only looks so
// when its length, fade and the artist's first letter are all digits or zero.
bool spc_text_form(const std::uint8_t* h) {
    for (std::uint8_t i = spc_length_field; i <= spc_binary_artist; ++i)
        if (h[i] != 0 && (h[i] < '0' || h[i] > '9')) return false;
    return true;
}

// ---- VGM --------------------------------------------------------------------------

constexpr std::uint8_t vgm_gd3_offset = 0x14;
// The GD3 bytes read at most: the three wanted strings stand among its first
// seven, and a tag longer than this holds a story, not a title.
constexpr std::uint16_t gd3_limit = 4096;
constexpr std::uint8_t gd3_chunk = 128;
constexpr std::uint8_t gd3_track = 0, gd3_game = 2, gd3_author = 6, gd3_strings_wanted = 7;

// UTF-16 strings, NUL-ended, decoded into the wanted fields one code unit at a time.
struct Gd3Strings {
    Text fields[gd3_strings_wanted];
    std::uint8_t index = 0;
    bool after_high_surrogate = false;
    void add(std::uint16_t unit) {
        if (unit == 0) {
            ++index;
            after_high_surrogate = false;
            return;
        }
        bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        if (low && after_high_surrogate) {  // the pair was shown as one "?"
            after_high_surrogate = false;
            return;
        }
        after_high_surrogate = unit >= 0xD800 && unit <= 0xDBFF;
        fields[index].push_back(cp437_from_unicode(unit));
    }
    bool complete() const { return index >= gd3_strings_wanted; }
};

}  // namespace

Text read_sid_title(const Text& path) {
    std::uint8_t h[sid_header];
    if (!read_file_start(path, h, sizeof h) || !(bytes_equal(h, "PSID"sv) || bytes_equal(h, "RSID"sv))) return Text();
    std::uint16_t version = be16(h + 4);
    if (version < 1 || version > 4) return Text();
    return credit_line(latin1_field(h + sid_name, sid_field), latin1_field(h + sid_author, sid_field),
                       latin1_field(h + sid_released, sid_field));
}

Text read_nsf_title(const Text& path) {
    std::uint8_t h[nsf_header];
    if (!read_file_start(path, h, sizeof h) || !bytes_equal(h, "NESM\x1A"sv)) return Text();
    return credit_line(padded_field(h + nsf_name, nsf_field), padded_field(h + nsf_artist, nsf_field),
                       padded_field(h + nsf_copyright, nsf_field));
}

Text read_spc_title(const Text& path) {
    std::uint8_t h[spc_header];
    if (!read_file_start(path, h, sizeof h) || !bytes_equal(h, "SNES-SPC700 Sound File Data"sv) ||
        h[spc_has_tag] != spc_tag_present)
        return Text();
    std::uint8_t artist = spc_text_form(h) ? spc_text_artist : spc_binary_artist;
    return credit_line(padded_field(h + spc_song, spc_field), padded_field(h + artist, spc_field),
                       padded_field(h + spc_game, spc_field));
}

Text read_vgm_title(const Text& path) {
    platform::File file = platform::open_read(path);
    if (file == platform::no_file) return Text();
    std::uint8_t b[gd3_chunk];
    Gd3Strings strings;
    std::uint64_t gd3 = 0;
    bool ok = read_exact(file, b, 0x18) && bytes_equal(b, "Vgm "sv) && le32(b + vgm_gd3_offset) != 0;
    if (ok) gd3 = vgm_gd3_offset + static_cast<std::uint64_t>(le32(b + vgm_gd3_offset));
    ok = ok && read_at(file, gd3, b, 12) && bytes_equal(b, "Gd3 "sv);
    std::uint32_t length = ok ? le32(b + 8) : 0;
    if (length > gd3_limit) length = gd3_limit;
    length &= ~1u;  // whole code units
    for (std::uint32_t done = 0; ok && done < length && !strings.complete();) {
        std::uint16_t count = length - done < gd3_chunk ? static_cast<std::uint16_t>(length - done) : gd3_chunk;
        if (!read_at(file, gd3 + 12 + done, b, count)) break;
        for (std::uint16_t i = 0; i + 1 < count && !strings.complete(); i += 2) strings.add(le16(b + i));
        done += count;
    }
    platform::file_close(file);
    return credit_line(cleaned_title(strings.fields[gd3_track]), cleaned_title(strings.fields[gd3_author]),
                       cleaned_title(strings.fields[gd3_game]));
}
