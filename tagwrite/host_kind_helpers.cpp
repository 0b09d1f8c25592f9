/*
 * Builds the bracketed tags for video, sound and pictures, and cleans or joins title texts, from
 * numbers and bytes its callers pass in; no file is opened here. The tag builders test their
 * numbers first and return the empty text when one cannot be shown, so a caller can hand the
 * result straight on. No call leaves state behind for the next.
 */
#include "tagwrite/host_kind_helpers.h"

#include "shared/path_helpers.h"
#include "tagwrite/header_reader.h"
#include "tagwrite/image_describers.h"
#include "tagwrite/merges.h"
#include "tagwrite/tenths.h"

namespace {

using namespace std::string_view_literals;

constexpr std::uint32_t largest_side = 0x7FFFFFFFu;  // what a signed 32-bit text can show

bool side_shown(std::uint32_t side) { return side != 0 && side <= largest_side; }

// The cast keeps the value only up to largest_side, beyond which the text would turn negative, so
// callers test n first.
Text number_text(std::uint32_t n) { return int_to_text(static_cast<std::int32_t>(n)); }

// The characters of code page 437 from 128 to 255.
constexpr std::uint16_t cp437_high[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

}  // namespace

std::uint64_t saturated_end(std::uint64_t start, std::uint64_t length) {
    // Subtracting first keeps the test itself from wrapping: with start 10, a length of 2^64 - 11
    // still fits and gives exactly all ones.
    return length > ~static_cast<std::uint64_t>(0) - start ? ~static_cast<std::uint64_t>(0) : start + length;
}

Text video_tag(std::uint32_t width, std::uint32_t height, std::uint64_t numerator, std::uint64_t denominator) {
    if (!side_shown(width) || !side_shown(height)) return Text();
    Text tag("["sv);
    tag.append(number_text(width)).append("x"sv).append(number_text(height));
    if (numerator != 0) {
        std::uint32_t tenths = 0;
        // 12250 / 1000 is 122.5 tenths, rounded up to 123. A failure drops the size too, since
        // [WxH] alone would mean an unknown length.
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
        tag.append(tenths_text(tenths)).append("sec@"sv);
    }
    return tag.append(number_text(rate)).append("Hz]"sv);
}

Text host_picture_tag(std::uint32_t width, std::uint32_t height, std::uint8_t bits, Text& width_text,
                      Text& height_text, Text& colours) {
    if (!side_shown(width) || !side_shown(height) || bits == 0) return Text();
    // No check fails from here on, so the caller's three texts are either all set or all
    // untouched.
    width_text = number_text(width);
    height_text = number_text(height);
    colours = colour_count_text(bits);
    return format_dimension_tag(width_text, height_text, colours);
}

Text padded_field(const std::uint8_t* bytes, std::uint8_t length) {
    Text text;
    // The length test comes before the read, so a full field without a NUL is not read past its
    // end.
    for (std::uint8_t i = 0; i < length && bytes[i] != 0; ++i) text.push_back(static_cast<char>(bytes[i]));
    return cleaned_title(text);
}

Text credit_line(const Text& name, const Text& author, const Text& extra) {
    Text line = name;
    if (!author.empty()) line.append(line.empty() ? "by "sv : " by "sv).append(author);
    // Only when name and author are both empty does the line start with the bracket, without a
    // leading blank.
    if (!extra.empty()) line.append(line.empty() ? "("sv : " ("sv).append(extra).append(")"sv);
    return line;
}

char cp437_from_unicode(std::uint32_t code_point) {
    if (code_point < 0x80) return static_cast<char>(code_point);
    // The index is the byte less 0x80: 0x00E9 stands at index 2 and gives 0x82.
    for (std::uint8_t i = 0; i < 128; ++i)
        if (cp437_high[i] == code_point) return static_cast<char>(0x80 + i);
    return '?';
}
