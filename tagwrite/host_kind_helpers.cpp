/*
 * Builds the short texts that several describers share from numbers and bytes taken out of file
 * headers. The tag functions return the empty text for a value they cannot show, and they check
 * sides and rates before number_text makes them signed. A length of zero counts as unknown and is
 * left out of the tag. No state is kept between calls.
 */
#include "tagwrite/host_kind_helpers.h"

#include "shared/code_page_437.h"
#include "shared/path_helpers.h"
#include "tagwrite/header_reader.h"
#include "tagwrite/merges.h"
#include "tagwrite/pictures/image_describers.h"
#include "tagwrite/tenths.h"

namespace {

using namespace std::string_view_literals;

constexpr std::uint32_t largest_side = 0x7FFFFFFFu;  // what a signed 32-bit text can show

bool side_shown(std::uint32_t side) { return side != 0 && side <= largest_side; }

// n must not exceed largest_side, or the cast would give a negative number; the callers check
// first.
Text number_text(std::uint32_t n) { return int_to_text(static_cast<std::int32_t>(n)); }

}  // namespace

std::uint64_t saturated_end(std::uint64_t start, std::uint64_t length) {
    // Compares with the room left above start, as the sum itself could wrap: with start 9 below
    // the top, a length of 20 gives all ones.
    return length > ~static_cast<std::uint64_t>(0) - start ? ~static_cast<std::uint64_t>(0) : start + length;
}

Text video_tag(std::uint32_t width, std::uint32_t height, std::uint64_t numerator, std::uint64_t denominator) {
    if (!side_shown(width) || !side_shown(height)) return Text();
    Text tag("["sv);
    tag.append(number_text(width)).append("x"sv).append(number_text(height));
    if (numerator != 0) {
        std::uint32_t tenths = 0;
        // 49 / 4 is 12.25 seconds, which rounds to 123 tenths.
        if (!rounded_tenths(numerator, denominator, Halves::up, tenths)) return Text();
        tag.append(" "sv).append(tenths_text(tenths)).append("sec"sv);
    }
    return tag.append("]"sv);
}

Text host_sound_tag(std::uint64_t numerator, std::uint64_t denominator, std::uint32_t rate) {
    if (rate == 0 || rate > largest_side) return Text();
    Text tag("["sv);
    if (numerator != 0) {
        std::uint32_t tenths = 0;
        if (!rounded_tenths(numerator, denominator, Halves::up, tenths)) return Text();
        // The @ goes in with the length, so a rate alone reads [44100Hz].
        tag.append(tenths_text(tenths)).append("sec@"sv);
    }
    return tag.append(number_text(rate)).append("Hz]"sv);
}

Text host_picture_tag(std::uint32_t width, std::uint32_t height, std::uint8_t bits, Text& width_text,
                      Text& height_text, Text& colours) {
    // On this return the three output texts keep what the caller had in them.
    if (!side_shown(width) || !side_shown(height) || bits == 0) return Text();
    width_text = number_text(width);
    height_text = number_text(height);
    colours = colour_count_text(bits);
    return format_dimension_tag(width_text, height_text, colours);
}

Text padded_field(const std::uint8_t* bytes, std::uint8_t length) {
    Text text;
    for (std::uint8_t i = 0; i < length && bytes[i] != 0; ++i) text.push_back(static_cast<char>(bytes[i]));
    return cleaned_title(text);
}

Text credit_line(const Text& name, const Text& author, const Text& extra) {
    Text line = name;
    // The leading blank is needed only behind a name; without one the line starts with "by".
    if (!author.empty()) line.append(line.empty() ? "by "sv : " by "sv).append(author);
    if (!extra.empty()) line.append(line.empty() ? "("sv : " ("sv).append(extra).append(")"sv);
    return line;
}

char cp437_from_unicode(std::uint32_t code_point) {
    if (code_point < 0x80) return static_cast<char>(code_point);
    int byte = cp437::byte_of(static_cast<char32_t>(code_point));
    return byte < 0 ? '?' : static_cast<char>(byte);
}
