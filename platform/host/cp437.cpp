/*
 * Encodes code points as UTF-8 by size range and measures sequences already encoded, without
 * decoding them.
 */
#include "platform/host/cp437.h"

#include <cstddef>

namespace host {

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // U+00E9 gives 0xC3 0xA9: the upper bits go in the lead byte, the low six in the
        // continuation byte.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::size_t utf8_sequence_length(std::string_view bytes, std::size_t at) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    // Read before the bounds check below, so at must be less than bytes.size().
    unsigned char c = byte(at);
    // ASCII and stray continuation bytes give 0 too; 0xC0 and 0xC1 could only start overlong
    // forms.
    std::size_t length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (length == 0 || at + length > bytes.size()) return 0;
    for (std::size_t k = at + 1; k < at + length; ++k)
        if ((byte(k) & 0xC0) != 0x80) return 0;
    unsigned char next = byte(at + 1);
    // These four lead bytes narrow the second byte's range: 0xED 0xA0 would begin U+D800, a
    // surrogate.
    if ((c == 0xE0 && next < 0xA0) || (c == 0xED && next > 0x9F) || (c == 0xF0 && next < 0x90) || (c == 0xF4 && next > 0x8F))
        return 0;
    return length;
}

}  // namespace host
