#include "tagwrite/sounds/song_tags.h"

#include <string_view>

#include "platform/platform.h"
#include "shared/byte_order.h"
#include "tagwrite/header_reader.h"
#include "tagwrite/video/host_iso_media.h"
#include "tagwrite/text_fields.h"

namespace {

using namespace std::string_view_literals;

// Bytes of one field read at most: 60 characters of four-byte UTF-8 with room
// for blanks in front.
constexpr std::uint16_t field_bytes = 512;

struct SongFields {
    Text title, artist, album, date;
    bool complete() const { return !title.empty() && !artist.empty() && !album.empty() && !date.empty(); }
};

Text credit_of(const SongFields& song) {
    if (song.title.empty()) return Text();
    return bracketed(joined(song.artist, " - "sv, song.title), joined(song.album, ", "sv, year_of(song.date)));
}

bool same_letters(const std::uint8_t* bytes, std::string_view word) {
    for (std::size_t i = 0; i < word.size(); ++i) {
        std::uint8_t c = bytes[i] >= 'a' && bytes[i] <= 'z' ? static_cast<std::uint8_t>(bytes[i] - 32) : bytes[i];
        if (c != static_cast<std::uint8_t>(word[i])) return false;
    }
    return true;
}

// Where a field's bytes are read into.
struct FieldBuffer {
    std::uint8_t bytes[field_bytes];
};

// ---- Bytes of a tag, read through a small window -------------------------------------

// The bytes of one region of the file, read forward through a buffer. With
// unsynchronisation (ID3v2.3's, which covers the whole tag) a 00 byte after FF
// is dropped, so the region can only be read through; otherwise a skip is a seek.
struct TagBytes {
    platform::File file;
    std::uint64_t position;  // the next byte of the file not yet in the buffer
    std::uint64_t end;       // first byte behind the region
    bool unsynchronised = false;
    std::uint32_t budget = 65536;  // raw bytes it may still read
    std::uint8_t buffer[256] = {};
    std::uint16_t have = 0, next = 0;
    bool after_ff = false;

    bool refill() {
        std::uint64_t left = end - position;
        std::uint16_t count = left < sizeof buffer ? static_cast<std::uint16_t>(left) : sizeof buffer;
        if (count == 0 || count > budget || !platform::file_seek(file, position)) return false;
        // A tag cut short by the file's end still holds the frames before it.
        std::int32_t got = platform::file_read(file, buffer, count);
        if (got <= 0 || got > count) return false;
        budget -= count;
        position += static_cast<std::uint16_t>(got);
        have = static_cast<std::uint16_t>(got);
        next = 0;
        return true;
    }
    bool byte(std::uint8_t& b) {
        for (;;) {
            if (next == have && !refill()) return false;
            b = buffer[next++];
            bool dropped = unsynchronised && after_ff && b == 0;
            after_ff = b == 0xFF;
            if (!dropped) return true;
        }
    }
    bool read(std::uint8_t* out, std::uint32_t count) {
        for (std::uint32_t i = 0; i < count; ++i)
            if (!byte(out[i])) return false;
        return true;
    }
    bool skip(std::uint64_t count) {
        if (unsynchronised) {
            std::uint8_t b;
            for (std::uint64_t i = 0; i < count; ++i)
                if (!byte(b)) return false;
            return true;
        }
        std::uint64_t at = position - (have - next);
        if (count > end - at) return false;
        position = at + count;
        have = next = 0;
        return true;
    }
};

// ---- ID3v2 ---------------------------------------------------------------------------

std::uint32_t syncsafe(const std::uint8_t* b) {
    return static_cast<std::uint32_t>(b[0] & 0x7F) << 21 | static_cast<std::uint32_t>(b[1] & 0x7F) << 14 |
           static_cast<std::uint32_t>(b[2] & 0x7F) << 7 | (b[3] & 0x7F);
}

constexpr std::uint16_t id3_frames_read = 512;

struct FrameName {
    std::string_view v22, v23;  // the three-letter name of ID3v2.2, the four-letter one after it
    Text SongFields::*field;
};
constexpr FrameName id3_frames[] = {
    {"TT2"sv, "TIT2"sv, &SongFields::title}, {"TP1"sv, "TPE1"sv, &SongFields::artist},
    {"TAL"sv, "TALB"sv, &SongFields::album}, {"TYE"sv, "TYER"sv, &SongFields::date},
    {""sv, "TDRC"sv, &SongFields::date},
};

// A text frame: its encoding byte, then the text; of several strings (2.4) the first.
Text id3_text(std::uint8_t* content, std::uint16_t count) {
    if (count < 1) return Text();
    constexpr Encoding encodings[4] = {Encoding::latin1, Encoding::utf16_marked, Encoding::utf16_be, Encoding::utf8};
    if (content[0] > 3) return Text();
    return field_text(content + 1, count - 1u, encodings[content[0]]);
}

// Takes out the 00 bytes that follow FF; the new count.
std::uint16_t resynchronised(std::uint8_t* bytes, std::uint16_t count) {
    std::uint16_t kept = 0;
    for (std::uint16_t i = 0; i < count; ++i)
        if (!(bytes[i] == 0 && i > 0 && bytes[i - 1] == 0xFF)) bytes[kept++] = bytes[i];
    return kept;
}

void read_id3v2(platform::File file, SongFields& song) {
    std::uint8_t h[10];
    if (!read_at(file, 0, h, sizeof h) || !bytes_equal(h, "ID3"sv)) return;
    std::uint8_t version = h[3], flags = h[5];
    if (version < 2 || version > 4 || ((h[6] | h[7] | h[8] | h[9]) & 0x80)) return;
    if (version == 2 && (flags & 0x40)) return;  // 2.2's compression was never defined
    TagBytes tag{file, 10, 10 + static_cast<std::uint64_t>(syncsafe(h + 6))};
    tag.unsynchronised = version < 4 && (flags & 0x80);
    bool all_frames_unsynchronised = version == 4 && (flags & 0x80);
    std::uint8_t b[10];
    if (version >= 3 && (flags & 0x40)) {  // an extended header
        if (!tag.read(b, 4)) return;
        std::uint64_t rest = version == 3 ? be32(b) : syncsafe(b) < 4 ? 0 : syncsafe(b) - 4u;
        if (!tag.skip(rest)) return;
    }
    std::uint8_t header = version == 2 ? 6 : 10, name = version == 2 ? 3 : 4;
    FieldBuffer field;
    for (std::uint16_t frame = 0; frame < id3_frames_read && !song.complete(); ++frame) {
        if (!tag.read(b, header) || b[0] == 0) return;  // the end, or padding
        std::uint32_t size = version == 2 ? (static_cast<std::uint32_t>(b[3]) << 16 | b[4] << 8 | b[5])
                             : version == 3 ? be32(b + 4) : syncsafe(b + 4);
        std::uint8_t format = version == 2 ? 0 : b[9];
        // 2.3: compressed 80h, encrypted 40h, a group byte 20h; 2.4: a group byte
        // 40h, compressed 08h, encrypted 04h, unsynchronised 02h, a length 01h.
        bool unreadable = version == 3 ? (format & 0xC0) != 0 : version == 4 && (format & 0x0C) != 0;
        std::uint32_t extra = version == 3 ? ((format & 0x20) ? 1 : 0)
                              : version == 4 ? ((format & 0x40) ? 1 : 0) + ((format & 0x01) ? 4 : 0) : 0;
        Text SongFields::*wanted = nullptr;
        for (const FrameName& known : id3_frames) {
            std::string_view spelled = version == 2 ? known.v22 : known.v23;
            if (spelled.size() == name && bytes_equal(b, spelled) && (song.*known.field).empty()) wanted = known.field;
        }
        if (!wanted || unreadable || size < extra) {
            if (!tag.skip(size)) return;
            continue;
        }
        if (!tag.skip(extra)) return;
        size -= extra;
        std::uint16_t count = size < sizeof field.bytes ? static_cast<std::uint16_t>(size) : sizeof field.bytes;
        if (!tag.read(field.bytes, count) || !tag.skip(size - count)) return;
        if (version == 4 && (all_frames_unsynchronised || (format & 0x02))) count = resynchronised(field.bytes, count);
        song.*wanted = id3_text(field.bytes, count);
    }
}

// The 128 bytes at the end: title, artist and album of 30 bytes, the year of 4.
void read_id3v1(platform::File file, SongFields& song) {
    platform::FileOffset size = platform::file_size(file);
    std::uint8_t t[128];
    if (size < sizeof t || !read_at(file, size - sizeof t, t, sizeof t) || !bytes_equal(t, "TAG"sv)) return;
    song.title = field_text(t + 3, 30, Encoding::latin1);
    song.artist = field_text(t + 33, 30, Encoding::latin1);
    song.album = field_text(t + 63, 30, Encoding::latin1);
    song.date = field_text(t + 93, 4, Encoding::latin1);
}

// ---- Vorbis comments -----------------------------------------------------------------

struct CommentName {
    std::string_view key;  // with its '='
    Text SongFields::*field;
};
constexpr CommentName comment_names[] = {
    {"TITLE="sv, &SongFields::title}, {"ARTIST="sv, &SongFields::artist},
    {"ALBUM="sv, &SongFields::album}, {"DATE="sv, &SongFields::date},
};
constexpr std::uint8_t longest_key = 7;
constexpr std::uint16_t comments_read = 1024;

// The bytes of one Ogg packet, page after page of its stream; the pages' own
// headers are skipped, the lacing values tell where the packet ends.
struct OggPacket {
    platform::File file;
    std::uint32_t serial = 0;
    std::uint64_t page_end = 0;          // first byte behind the current page
    std::uint64_t at = 0;                // the next byte of the packet
    std::uint8_t lacing[255] = {};
    std::uint8_t segments = 0, segment = 0;
    std::uint16_t left = 0;              // bytes left in the current segment
    bool last_segment = false;           // the current segment ends the packet
    std::uint16_t pages_left = 512;
    std::uint32_t budget = 262144;       // bytes it may still read

    // The next page of this stream from position on; continued: whether it must go
    // on with a packet of the page before.
    bool load_page(std::uint64_t position, bool continued) {
        std::uint8_t h[27];
        while (pages_left > 0) {
            --pages_left;
            if (budget < sizeof h + 255u || !read_at(file, position, h, sizeof h) || !bytes_equal(h, "OggS"sv) ||
                h[4] != 0)
                return false;
            segments = h[26];
            budget -= sizeof h + segments;
            if (!read_exact(file, lacing, segments)) return false;
            std::uint64_t body = 0;
            for (std::uint8_t i = 0; i < segments; ++i) body += lacing[i];
            at = position + sizeof h + segments;
            page_end = at + body;
            if (le32(h + 14) == serial) {
                segment = 0;
                return continued == ((h[5] & 1) != 0);
            }
            position = page_end;
        }
        return false;
    }
    bool start_segment() {
        while (segment >= segments)
            if (!load_page(page_end, !last_segment)) return false;
        left = lacing[segment];
        last_segment = lacing[segment] < 255;
        ++segment;
        return true;
    }
    // Moves to the start of the next packet.
    bool next_packet() {
        for (;;) {
            at += left;
            left = 0;
            if (last_segment) return start_segment();
            if (!start_segment()) return false;
        }
    }
    // count bytes of the packet into out (out null: skipped); false at its end.
    bool take(std::uint8_t* out, std::uint32_t count) {
        while (count > 0) {
            while (left == 0) {
                if (last_segment || !start_segment()) return false;
            }
            std::uint16_t n = count < left ? static_cast<std::uint16_t>(count) : left;
            if (out) {
                if (budget < n || !read_at(file, at, out, n)) return false;
                budget -= n;
                out += n;
            }
            at += n;
            left = static_cast<std::uint16_t>(left - n);
            count -= n;
        }
        return true;
    }
};

// The bytes of a Vorbis comment: a packet of an Ogg stream, or a FLAC block.
struct CommentBytes {
    OggPacket* packet;  // null: the FLAC block in tag
    TagBytes* block;
    bool take(std::uint8_t* out, std::uint32_t count) {
        if (packet) return packet->take(out, count);
        return out ? block->read(out, count) : block->skip(count);
    }
};

// The vendor string, the number of comments, then each as its length and KEY=value.
void read_comments(CommentBytes bytes, SongFields& song) {
    std::uint8_t b[4];
    if (!bytes.take(b, 4) || !bytes.take(nullptr, le32(b)) || !bytes.take(b, 4)) return;
    std::uint32_t count = le32(b);
    FieldBuffer field;
    for (std::uint32_t i = 0; i < count && i < comments_read && !song.complete(); ++i) {
        if (!bytes.take(b, 4)) return;
        std::uint32_t length = le32(b);
        std::uint8_t start = length < longest_key ? static_cast<std::uint8_t>(length) : longest_key;
        if (!bytes.take(field.bytes, start)) return;
        const CommentName* named = nullptr;
        for (const CommentName& name : comment_names)
            if (name.key.size() <= start && same_letters(field.bytes, name.key)) named = &name;
        if (!named || !(song.*named->field).empty()) {
            if (!bytes.take(nullptr, length - start)) return;
            continue;
        }
        std::uint32_t rest = length - start;
        std::uint16_t more = rest < field_bytes - longest_key ? static_cast<std::uint16_t>(rest) : field_bytes - longest_key;
        if (!bytes.take(field.bytes + start, more) || !bytes.take(nullptr, rest - more)) return;
        std::uint16_t key = static_cast<std::uint16_t>(named->key.size());
        song.*named->field = field_text(field.bytes + key, start + more - key, Encoding::utf8);
    }
}

// The comment header: the second packet of the first stream, Vorbis or Opus.
void read_ogg_comments(platform::File file, SongFields& song) {
    std::uint8_t h[27];
    if (!read_at(file, 0, h, sizeof h) || !bytes_equal(h, "OggS"sv)) return;
    OggPacket packet{file, le32(h + 14)};
    std::uint8_t b[8];
    if (!packet.load_page(0, false) || !packet.start_segment() || !packet.next_packet() || !packet.take(b, 7)) return;
    if (bytes_equal(b, "\x03vorbis"sv) || (packet.take(b + 7, 1) && bytes_equal(b, "OpusTags"sv)))
        read_comments({&packet, nullptr}, song);
}

constexpr std::uint8_t flac_blocks_read = 128;
constexpr std::uint8_t flac_comment_block = 4;

// The metadata blocks behind "fLaC": a header of type and length each.
void read_flac_comments(platform::File file, std::uint64_t start, SongFields& song) {
    platform::FileOffset size = platform::file_size(file);
    TagBytes blocks{file, start + 4, size};
    std::uint8_t h[4];
    for (std::uint8_t i = 0; i < flac_blocks_read && blocks.read(h, 4); ++i) {
        std::uint32_t length = static_cast<std::uint32_t>(h[1]) << 16 | h[2] << 8 | h[3];
        if ((h[0] & 0x7F) == flac_comment_block) {
            TagBytes block{file, blocks.position - (blocks.have - blocks.next), 0};
            block.end = block.position + length;
            read_comments({nullptr, &block}, song);
            return;
        }
        if ((h[0] & 0x80) || !blocks.skip(length)) return;
    }
}

// ---- M4A -----------------------------------------------------------------------------

struct ItemName {
    std::string_view type;
    Text SongFields::*field;
};
constexpr ItemName item_names[] = {
    {"\xA9nam"sv, &SongFields::title}, {"\xA9" "ART"sv, &SongFields::artist},
    {"\xA9" "alb"sv, &SongFields::album}, {"\xA9" "day"sv, &SongFields::date},
};
constexpr std::uint32_t m4a_utf8 = 1, m4a_utf16 = 2;

// An item's data box: its type (UTF-8 or UTF-16), a locale, then the text.
void read_item(BoxWalk& walk, const Box& item, Text& field) {
    Box data;
    FieldBuffer buffer;
    if (!find_child(walk, item.content, item.end, "data"sv, data) || data.end - data.content < 8) return;
    std::uint64_t text = data.end - data.content - 8;
    std::uint16_t count = text < field_bytes ? static_cast<std::uint16_t>(text) : field_bytes;
    if (!read_at(walk.file, data.content, buffer.bytes, 8)) return;
    std::uint32_t type = be32(buffer.bytes) & 0xFFFFFF;
    if ((type != m4a_utf8 && type != m4a_utf16) || !read_at(walk.file, data.content + 8, buffer.bytes, count)) return;
    field = field_text(buffer.bytes, count, type == m4a_utf8 ? Encoding::utf8 : Encoding::utf16_be);
}

void read_m4a_items(platform::File file, SongFields& song) {
    BoxWalk walk{file};
    Box moov, meta, ilst;
    if (!find_movie(walk, moov)) return;
    if (!find_path(walk, moov, {"udta"sv, "meta"sv}, meta) && !find_child(walk, moov.content, moov.end, "meta"sv, meta))
        return;
    // The MP4 meta box is a full box (four bytes of version and flags); QuickTime's is not.
    std::uint8_t b[4];
    if (!read_at(file, meta.content, b, 4)) return;
    if (be32(b) == 0) meta.content += 4;
    if (!find_child(walk, meta.content, meta.end, "ilst"sv, ilst)) return;
    std::uint8_t type[4];
    Box item;
    for (std::uint64_t position = ilst.content; position < ilst.end && !song.complete(); position = item.end) {
        if (!box_at(walk, position, ilst.end, type, item)) return;
        for (const ItemName& name : item_names)
            if (bytes_equal(type, name.type) && (song.*name.field).empty()) read_item(walk, item, song.*name.field);
    }
}

// ---- Which container ----------------------------------------------------------------

// Where the data behind an ID3v2 tag at the start begins (0 without one).
std::uint64_t after_id3v2(const std::uint8_t h[10]) {
    if (!bytes_equal(h, "ID3"sv) || ((h[6] | h[7] | h[8] | h[9]) & 0x80)) return 0;
    return 10 + static_cast<std::uint64_t>(syncsafe(h + 6)) + ((h[5] & 0x10) ? 10 : 0);
}

}  // namespace

Text read_song_credit(const Text& path) {
    platform::File file = platform::open_read(path);
    if (file == platform::no_file) return Text();
    SongFields song;
    std::uint8_t h[10];
    if (read_at(file, 0, h, sizeof h)) {
        std::uint64_t start = after_id3v2(h);
        std::uint8_t magic[4];
        if (read_at(file, start, magic, 4) && bytes_equal(magic, "fLaC"sv)) {
            read_flac_comments(file, start, song);
        } else if (bytes_equal(h, "OggS"sv)) {
            read_ogg_comments(file, song);
        } else if (bytes_equal(h + 4, "ftyp"sv) || bytes_equal(h + 4, "moov"sv)) {
            read_m4a_items(file, song);
        } else {
            read_id3v2(file, song);
            if (song.title.empty()) {
                song = SongFields();
                read_id3v1(file, song);
            }
        }
    }
    platform::file_close(file);
    return credit_of(song);
}
