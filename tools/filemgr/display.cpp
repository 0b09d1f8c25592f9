/*
 * Makes bytes printable on a UTF-8 terminal: DOS text is mapped byte by byte through a code page
 * table, while host names are decoded sequence by sequence and whatever fails a check is written
 * in hex.
 */
#include "tools/filemgr/display.h"

#include <cstdio>

#include "platform/host/cp437.h"

namespace filemgr {

std::string show_dos(const std::string& bytes) {
    std::string out;
    for (char c : bytes) host::append_utf8(out, cp437::unicode[static_cast<unsigned char>(c)]);
    return out;
}

std::string show_host(const std::string& bytes) {
    std::string out;
    auto escape = [&out](unsigned char b) {
        char text[8];
        std::snprintf(text, sizeof text, "\\x%02X", b);
        out += text;
    };
    for (std::size_t i = 0; i < bytes.size();) {
        auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            if (b < 0x20 || b == 0x7F) escape(b);
            else out += static_cast<char>(b);
            ++i;
            continue;
        }
        // A whole UTF-8 sequence of a character that is not a control stays.
        std::size_t length = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b <= 0xDF ? 2 : 0;
        bool valid = length > 0 && i + length <= bytes.size();
        // The mask drops the first byte's length bits: for C3 A9 it is 0x1F, which leaves 3, and 3
        // << 6 | 0x29 gives 0xE9.
        char32_t code = valid ? b & (0xFF >> (length + 1)) : 0;
        for (std::size_t k = 1; valid && k < length; ++k) {
            auto next = static_cast<unsigned char>(bytes[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = code << 6 | (next & 0x3F);
        }
        // 0x80 to 0x9F are control characters too, and the last two ranges would reorder the text
        // on screen.
        valid = valid && code >= 0xA0 && !(code >= 0xD800 && code <= 0xDFFF) && code <= 0x10FFFF &&
                !(length == 3 && code < 0x800) && !(length == 4 && code < 0x10000) &&
                !(code >= 0x202A && code <= 0x202E) && !(code >= 0x2066 && code <= 0x2069);
        if (!valid) {
            // Only this byte is used up, so a letter after a broken sequence still shows.
            escape(b);
            ++i;
            continue;
        }
        out.append(bytes, i, length);
        i += length;
    }
    return out;
}

}  // namespace filemgr
