#include "tagwrite/video/host_video.h"

#include <string_view>

#include "platform/platform.h"
#include "shared/byte_order.h"
#include "tagwrite/header_reader.h"
#include "tagwrite/host_kind_helpers.h"

namespace {

using namespace std::string_view_literals;

constexpr std::uint64_t open_end = ~static_cast<std::uint64_t>(0);

// ---- Matroska -------------------------------------------------------------------

constexpr std::uint32_t ebml_header = 0x1A45DFA3, doc_type = 0x4282;
constexpr std::uint32_t segment = 0x18538067, segment_info = 0x1549A966, tracks = 0x1654AE6B;
constexpr std::uint32_t cluster = 0x1F43B675;
constexpr std::uint32_t time_code_scale = 0x2AD7B1, duration_id = 0x4489;
constexpr std::uint32_t track_entry = 0xAE, track_type = 0x83, video_settings = 0xE0;
constexpr std::uint32_t pixel_width = 0xB0, pixel_height = 0xBA;
constexpr std::uint8_t video_track = 1;
constexpr std::uint64_t nanoseconds = 1000000000u;
// Element headers read in all: the header, Segment Info and the track entries
// stand before the first cluster; a damaged file must not walk for ever.
constexpr std::uint16_t element_budget = 512;

struct Element {
    std::uint32_t id = 0;
    std::uint64_t content = 0, end = 0;
};

struct EbmlWalk {
    platform::File file;
    std::uint16_t budget = element_budget;
};

// A variable-length number of 1 to max_length bytes at position: the count of
// leading zero bits of its first byte tells its length. keep_marker keeps the
// length bit (as element IDs are written); all_ones reports a size of all ones.
bool read_vint(EbmlWalk& walk, std::uint64_t& position, std::uint8_t max_length, bool keep_marker,
               std::uint64_t& value, bool& all_ones) {
    std::uint8_t b[8];
    if (!read_at(walk.file, position, b, 1)) return false;
    std::uint8_t length = 1;
    while (length <= 8 && !(b[0] & (0x80 >> (length - 1)))) ++length;
    if (length > max_length || !read_at(walk.file, position + 1, b + 1, static_cast<std::uint16_t>(length - 1)))
        return false;
    std::uint8_t marker = static_cast<std::uint8_t>(0x80 >> (length - 1));
    value = keep_marker ? b[0] : b[0] & (marker - 1);
    all_ones = (b[0] & (marker - 1)) == marker - 1;
    for (std::uint8_t i = 1; i < length; ++i) {
        value = (value << 8) | b[i];
        all_ones = all_ones && b[i] == 0xFF;
    }
    position += length;
    return true;
}

// The element at position inside a parent ending at parent_end; an element of
// unknown size runs to its parent's end.
bool element_at(EbmlWalk& walk, std::uint64_t position, std::uint64_t parent_end, Element& element) {
    if (walk.budget == 0) return false;
    --walk.budget;
    std::uint64_t id = 0, size = 0;
    bool unknown = false;
    if (!read_vint(walk, position, 4, true, id, unknown) || !read_vint(walk, position, 8, false, size, unknown))
        return false;
    if (position > parent_end) return false;
    if (unknown) size = parent_end - position;
    if (size > parent_end - position) return false;
    element.id = static_cast<std::uint32_t>(id);
    element.content = position;
    element.end = position + size;
    return true;
}

// The first child with the given id among the elements from..end.
bool find_element(EbmlWalk& walk, std::uint64_t from, std::uint64_t end, std::uint32_t id, Element& found) {
    for (std::uint64_t position = from; position < end; position = found.end) {
        if (!element_at(walk, position, end, found)) return false;
        if (found.id == id) return true;
    }
    return false;
}

// An unsigned number of up to 8 bytes, big-endian.
bool read_unsigned(EbmlWalk& walk, const Element& e, std::uint64_t& value) {
    std::uint64_t length = e.end - e.content;
    std::uint8_t b[8];
    if (length > 8 || !read_at(walk.file, e.content, b, static_cast<std::uint16_t>(length))) return false;
    value = 0;
    for (std::uint8_t i = 0; i < length; ++i) value = (value << 8) | b[i];
    return true;
}

bool doc_type_is_matroska(EbmlWalk& walk, const Element& header) {
    Element type;
    std::uint8_t b[8];
    if (!find_element(walk, header.content, header.end, doc_type, type)) return false;
    std::uint64_t length = type.end - type.content;
    if (length > 8 || !read_at(walk.file, type.content, b, static_cast<std::uint16_t>(length))) return false;
    std::string_view name(reinterpret_cast<const char*>(b), static_cast<std::size_t>(length));
    while (!name.empty() && name.back() == '\0') name.remove_suffix(1);
    return name == "matroska"sv || name == "webm"sv;
}

// An IEEE float of 4 or 8 bytes as mantissa * 2^exponent; false for a negative
// number, an infinity or NaN.
bool split_float(const std::uint8_t* b, std::uint8_t length, std::uint64_t& mantissa, std::int32_t& exponent) {
    std::uint64_t bits = 0;
    for (std::uint8_t i = 0; i < length; ++i) bits = (bits << 8) | b[i];
    bool wide = length == 8;
    std::uint8_t fraction_bits = wide ? 52 : 23;
    std::uint32_t exponent_mask = wide ? 0x7FF : 0xFF, bias = wide ? 1075 : 150;
    if (bits >> (wide ? 63 : 31)) return false;
    std::uint32_t stored = static_cast<std::uint32_t>(bits >> fraction_bits) & exponent_mask;
    if (stored == exponent_mask) return false;
    mantissa = bits & ((static_cast<std::uint64_t>(1) << fraction_bits) - 1);
    if (stored != 0) mantissa |= static_cast<std::uint64_t>(1) << fraction_bits;
    exponent = static_cast<std::int32_t>(stored == 0 ? 1 : stored) - static_cast<std::int32_t>(bias);
    return true;
}

// The duration (a float in time-code units) times scale nanoseconds as
// numerator / denominator seconds, in whole numbers. The mantissa keeps its top
// 32 bits: what goes is far below a tenth of a second. False for a negative or
// not-a-number duration; a length past 64 bits gives a fraction no tag shows.
bool duration_seconds(const std::uint8_t* b, std::uint8_t length, std::uint64_t scale, std::uint64_t& numerator,
                      std::uint64_t& denominator) {
    std::uint64_t mantissa = 0;
    std::int32_t exponent = 0;
    if (scale == 0 || scale > 0xFFFFFFFFu || !split_float(b, length, mantissa, exponent)) return false;
    while (mantissa > 0xFFFFFFFFu) {
        mantissa >>= 1;
        ++exponent;
    }
    numerator = mantissa * scale;
    denominator = nanoseconds;
    if (exponent > 0) {
        if (exponent >= 64 || numerator > (open_end >> exponent)) {
            numerator = open_end;
            denominator = 1;
            return true;
        }
        numerator <<= exponent;
    }
    for (; exponent < 0 && denominator < (static_cast<std::uint64_t>(1) << 62); ++exponent) denominator <<= 1;
    if (exponent < 0) numerator = exponent <= -64 ? 0 : numerator >> -exponent;
    return true;
}

struct Clip {
    std::uint64_t numerator = 0, denominator = 1;
    std::uint32_t width = 0, height = 0;
    bool has_info = false, has_video = false;
};

void read_segment_info(EbmlWalk& walk, const Element& info, Clip& clip) {
    std::uint64_t scale = 1000000;  // the default: milliseconds
    std::uint8_t duration[8];
    std::uint8_t duration_length = 0;
    Element e;
    for (std::uint64_t position = info.content; position < info.end; position = e.end) {
        if (!element_at(walk, position, info.end, e)) break;
        std::uint64_t length = e.end - e.content;
        if (e.id == time_code_scale) {
            if (!read_unsigned(walk, e, scale)) return;
        } else if (e.id == duration_id && (length == 4 || length == 8)) {
            if (!read_at(walk.file, e.content, duration, static_cast<std::uint16_t>(length))) return;
            duration_length = static_cast<std::uint8_t>(length);
        }
    }
    clip.has_info = true;
    if (duration_length == 0 || !duration_seconds(duration, duration_length, scale, clip.numerator, clip.denominator))
        clip.numerator = 0;
}

// The first entry whose type is video, with its pixel size.
void read_tracks(EbmlWalk& walk, const Element& list, Clip& clip) {
    Element entry;
    for (std::uint64_t position = list.content; !clip.has_video && position < list.end; position = entry.end) {
        if (!element_at(walk, position, list.end, entry)) return;
        Element type, video, side;
        std::uint64_t kind = 0, width = 0, height = 0;
        if (entry.id != track_entry || !find_element(walk, entry.content, entry.end, track_type, type) ||
            !read_unsigned(walk, type, kind) || kind != video_track)
            continue;
        if (!find_element(walk, entry.content, entry.end, video_settings, video)) return;
        if (find_element(walk, video.content, video.end, pixel_width, side)) read_unsigned(walk, side, width);
        if (find_element(walk, video.content, video.end, pixel_height, side)) read_unsigned(walk, side, height);
        if (width > 0xFFFFFFFFu || height > 0xFFFFFFFFu) return;
        clip.width = static_cast<std::uint32_t>(width);
        clip.height = static_cast<std::uint32_t>(height);
        clip.has_video = true;
    }
}

// ---- AVI ------------------------------------------------------------------------

constexpr std::uint8_t avi_header = 32 + 40;  // RIFF, LIST hdrl, avih up to its height
constexpr std::uint8_t hdrl_child_limit = 32;  // avih, a strl list per stream, odml, JUNK
constexpr std::uint64_t microseconds = 1000000u;

// OpenDML's frame count over every RIFF part (the main header counts the first
// part only); 0 when the file has none.
std::uint32_t opendml_frames(platform::File file, std::uint64_t hdrl_end) {
    std::uint8_t b[12];
    std::uint64_t position = 24;  // the first child of hdrl
    for (std::uint8_t child = 0; child < hdrl_child_limit && position < hdrl_end && hdrl_end - position >= 8;
         ++child) {
        if (!read_at(file, position, b, 12)) return 0;
        std::uint32_t size = le32(b + 4);
        if (bytes_equal(b, "LIST"sv) && bytes_equal(b + 8, "odml"sv)) {
            bool header = read_at(file, position + 12, b, 12) && bytes_equal(b, "dmlh"sv) && le32(b + 4) >= 4;
            return header ? le32(b + 8) : 0;
        }
        position = saturated_end(position, 8 + static_cast<std::uint64_t>(size) + (size & 1));
    }
    return 0;
}

}  // namespace

Text describe_matroska(const Text& path) {
    EbmlWalk walk{platform::open_read(path)};
    if (walk.file == platform::no_file) return Text();
    Element header, body, e;
    Clip clip;
    bool ok = element_at(walk, 0, open_end, header) && header.id == ebml_header && doc_type_is_matroska(walk, header) &&
              find_element(walk, header.end, open_end, segment, body);
    for (std::uint64_t position = body.content; ok && position < body.end; position = e.end) {
        if (!element_at(walk, position, body.end, e) || e.id == cluster) break;  // no header follows the data
        if (e.id == segment_info && !clip.has_info) read_segment_info(walk, e, clip);
        if (e.id == tracks && !clip.has_video) read_tracks(walk, e, clip);
        if (clip.has_info && clip.has_video) break;
    }
    platform::file_close(walk.file);
    if (!clip.has_video) return Text();
    return video_tag(clip.width, clip.height, clip.numerator, clip.denominator);
}

Text describe_avi(const Text& path) {
    platform::File file = platform::open_read(path);
    if (file == platform::no_file) return Text();
    std::uint8_t h[avi_header];
    Text tag;
    if (read_exact(file, h, sizeof h) && bytes_equal(h, "RIFF"sv) && bytes_equal(h + 8, "AVI "sv) &&
        bytes_equal(h + 12, "LIST"sv) && bytes_equal(h + 20, "hdrlavih"sv) && le32(h + 28) >= 40) {
        std::uint32_t frame_time = le32(h + 32), frames = le32(h + 48);
        std::uint32_t all_frames = opendml_frames(file, 20 + static_cast<std::uint64_t>(le32(h + 16)));
        if (all_frames > frames) frames = all_frames;
        tag = video_tag(le32(h + 64), le32(h + 68), static_cast<std::uint64_t>(frames) * frame_time, microseconds);
    }
    platform::file_close(file);
    return tag;
}
