#pragma once
// What the host-only describers (video, AAC sound, WEBP and TIFF pictures, disc
// images, chip tunes) share: the tags and credit lines they build. The DOS build
// leaves every host_* file out.

#include <cstdint>
#include <string_view>

#include "platform/platform.h"
#include "shared/text.h"

// start + length, or all ones when the sum does not fit: a length from a header
// never wraps a position round to the start of the file.
std::uint64_t saturated_end(std::uint64_t start, std::uint64_t length);

// [WxH S.Ssec] with numerator / denominator seconds, tenths rounded half up;
// [WxH] when the numerator is 0 (the file does not tell its length); the empty
// text for a side of 0 or past 2^31, or a length that cannot be shown.
Text video_tag(std::uint32_t width, std::uint32_t height, std::uint64_t numerator, std::uint64_t denominator);

// [S.Ssec@RATEHz] as the other sound tags, [RATEHz] when the numerator is 0.
Text host_sound_tag(std::uint64_t numerator, std::uint64_t denominator, std::uint32_t rate);

// Sets the three picture texts and builds [WxHxC]; empty for a side of 0 or past
// 2^31 or bits that no colour text shows.
Text host_picture_tag(std::uint32_t width, std::uint32_t height, std::uint8_t bits, Text& width_text,
                      Text& height_text, Text& colours);

// A fixed-length text field up to its first NUL, cleaned as a title (control
// bytes blank, no trailing blanks) so that joined fields never hold two blanks.
Text padded_field(const std::uint8_t* bytes, std::uint8_t length);

// "NAME by AUTHOR (EXTRA)": an empty part is left out with its "by" or brackets.
Text credit_line(const Text& name, const Text& author, const Text& extra);

// The code page 437 byte for a Unicode character; '?' for one it lacks.
char cp437_from_unicode(std::uint32_t code_point);
