/*
 * Walks the nested boxes of a media file to find its length, picture size and sound rate, reading
 * headers and a few fixed fields but no media data. box_at decodes and checks one box header, and
 * the searches are built on it. read_movie finds the movie box, reads its time scale and duration,
 * then lets read_track fill in the first usable video and sound track. One BoxWalk goes through
 * all of it, so its budget covers the whole file, not each level.
 */
#include "tagwrite/video/host_iso_media.h"

#include <string_view>

#include "platform/platform.h"
#include "shared/byte_order.h"
#include "tagwrite/header_reader.h"
#include "tagwrite/host_kind_helpers.h"

namespace {

using namespace std::string_view_literals;

// Serves as the parent's end for top-level boxes, whose real limit is the end of the file, and as
// the all-ones mark of an unknown 64-bit duration.
constexpr std::uint64_t open_end = ~static_cast<std::uint64_t>(0);

// Types a file of this family begins with: QuickTime's older files have no ftyp.
bool first_box_known(const std::uint8_t type[4]) {
    for (std::string_view known : {"ftyp"sv, "moov"sv, "mdat"sv, "wide"sv, "free"sv, "skip"sv, "pnot"sv})
        if (bytes_equal(type, known)) return true;
    return false;
}

}  // namespace

bool box_at(BoxWalk& walk, std::uint64_t position, std::uint64_t parent_end, std::uint8_t type[4], Box& box) {
    // Each header tried costs one, even when it turns out unreadable.
    if (walk.budget == 0) return false;
    --walk.budget;
    std::uint8_t h[16];
    if (!read_at(walk.file, position, h, 8)) return false;
    for (int i = 0; i < 4; ++i) type[i] = h[4 + i];
    std::uint64_t size = be32(h);
    std::uint64_t header = 8;
    if (size == 1) {  // a 64-bit size follows the type
        if (!read_at(walk.file, position + 8, h + 8, 8)) return false;
        size = (static_cast<std::uint64_t>(be32(h + 8)) << 32) | be32(h + 12);
        header = 16;
    } else if (size == 0) {  // runs to the end of its parent
        // At the top level parent_end is open_end, so such a box leaves no room for a sibling
        // behind it.
        size = parent_end - position;
    }
    // A size below its own header is refused, so every step moves forward. Comparing with the room
    // left, not adding first, keeps the sum from overflowing. A box at 100 of size 80 in a parent
    // ending at 300 gets content 108 and end 180.
    if (size < header || size > parent_end - position) return false;
    box.content = position + header;
    box.end = position + size;
    return true;
}

// found is also the loop's cursor: after a false return it may hold a sibling that did not match.
bool find_child(BoxWalk& walk, std::uint64_t from, std::uint64_t end, std::string_view wanted, Box& found) {
    std::uint8_t type[4];
    for (std::uint64_t position = from; position < end; position = found.end) {
        if (!box_at(walk, position, end, type, found)) return false;
        if (bytes_equal(type, wanted)) return true;
    }
    return false;
}

// parent is a copy, so it can move down a level at each step. Only the first box of each type is
// entered; there is no going back to try a second one.
bool find_path(BoxWalk& walk, Box parent, std::initializer_list<std::string_view> path, Box& found) {
    for (std::string_view type : path) {
        if (!find_child(walk, parent.content, parent.end, type, found)) return false;
        parent = found;
    }
    return true;
}

bool find_movie(BoxWalk& walk, Box& moov) {
    std::uint8_t type[4];
    Box first;
    if (!box_at(walk, 0, open_end, type, first) || !first_box_known(type)) return false;
    if (bytes_equal(type, "moov"sv)) {
        moov = first;
        return true;
    }
    // The movie box may stand behind the media data, so the search goes on from the end of the
    // first box.
    return find_child(walk, first.end, open_end, "moov"sv, moov);
}

namespace {

struct Movie {
    std::uint64_t duration = 0;  // in time-scale units; 0 when open
    std::uint32_t time_scale = 0;
    bool has_video = false;
    std::uint32_t width = 0, height = 0;
    bool has_sound = false;
    std::uint32_t rate = 0;
};

bool read_movie_header(BoxWalk& walk, const Box& moov, Movie& movie) {
    Box mvhd;
    std::uint8_t b[32];
    if (!find_child(walk, moov.content, moov.end, "mvhd"sv, mvhd) || !read_at(walk.file, mvhd.content, b, 1))
        return false;
    bool wide = b[0] == 1;  // version 1: 64-bit times
    // Version 0 has the time scale at 12 and a 4-byte duration at 16, so 20 bytes; version 1 has
    // them at 20 and 24, so 32.
    std::uint16_t needed = wide ? 32 : 20;
    if (mvhd.end - mvhd.content < needed || !read_at(walk.file, mvhd.content, b, needed)) return false;
    movie.time_scale = be32(b + (wide ? 20 : 12));
    movie.duration = wide ? (static_cast<std::uint64_t>(be32(b + 24)) << 32) | be32(b + 28) : be32(b + 16);
    if (movie.duration == (wide ? open_end : 0xFFFFFFFFu)) movie.duration = 0;  // all ones: not known
    // The duration is counted in units of the time scale, so zero fails the whole file.
    return movie.time_scale != 0;
}

void read_track(BoxWalk& walk, const Box& trak, Movie& movie) {
    Box mdia, hdlr, stsd;
    std::uint8_t b[44];
    if (!find_child(walk, trak.content, trak.end, "mdia"sv, mdia) ||
        !find_child(walk, mdia.content, mdia.end, "hdlr"sv, hdlr) || hdlr.end - hdlr.content < 12 ||
        !read_at(walk.file, hdlr.content, b, 12))
        return;
    bool video = bytes_equal(b + 8, "vide"sv), sound = bytes_equal(b + 8, "soun"sv);
    // Leaves a track that is neither kind, or whose kind has already been found.
    if ((!video || movie.has_video) && (!sound || movie.has_sound)) return;
    // version and flags, entry count, then the entry: size, format, 8 reserved
    // bytes; a picture entry's width and height, or a sound entry's rate (16.16)
    // lie 16 bytes further on.
    if (!find_path(walk, mdia, {"minf"sv, "stbl"sv, "stsd"sv}, stsd) || stsd.end - stsd.content < sizeof b ||
        !read_at(walk.file, stsd.content, b, sizeof b) || be32(b + 4) == 0)
        return;
    if (video) {
        movie.has_video = true;
        movie.width = be16(b + 40);
        movie.height = be16(b + 42);
    } else {
        movie.has_sound = true;
        // The upper half of the 16.16 number is the rate in whole Hz: AC 44 00 00 gives 44100.
        movie.rate = be16(b + 40);
        // A rate past 16 bits, or a newer sound entry, leaves the field at 0 or 1 Hz:
        // the media header's time scale is then the rate.
        Box mdhd;
        // 24 bytes cover the time scale in both versions, at 12 or at 20. If this fails, the rate
        // stays as it was.
        if (movie.rate <= 1 && find_child(walk, mdia.content, mdia.end, "mdhd"sv, mdhd) &&
            mdhd.end - mdhd.content >= 24 && read_at(walk.file, mdhd.content, b, 24))
            movie.rate = be32(b + (b[0] == 1 ? 20 : 12));
    }
}

bool read_movie(const Text& path, Movie& movie) {
    BoxWalk walk{platform::open_read(path)};
    if (walk.file == platform::no_file) return false;
    std::uint8_t type[4];
    Box moov;
    bool ok = find_movie(walk, moov) && read_movie_header(walk, moov, movie);
    Box trak;
    for (std::uint64_t position = moov.content; ok && position < moov.end; position = trak.end) {
        // A damaged box or a spent budget ends the search but keeps the tracks found so far.
        if (!box_at(walk, position, moov.end, type, trak)) break;
        if (bytes_equal(type, "trak"sv)) read_track(walk, trak, movie);
    }
    platform::file_close(walk.file);
    return ok;
}

}  // namespace

Text describe_mp4(const Text& path) {
    Movie movie;
    if (!read_movie(path, movie) || !movie.has_video) return Text();
    return video_tag(movie.width, movie.height, movie.duration, movie.time_scale);
}

Text describe_m4a(const Text& path) {
    Movie movie;
    if (!read_movie(path, movie) || !movie.has_sound) return Text();
    return host_sound_tag(movie.duration, movie.time_scale, movie.rate);
}
