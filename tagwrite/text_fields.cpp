/*
 * Turns raw field bytes in one of several encodings into a line of code page 437 text, and has
 * small helpers that put such texts together. read_field drives the work: with_mark settles the
 * byte order and steps over a mark, Decoder then yields one Unicode character at a time, and
 * FieldBuilder folds blanks and converts what is left. The loop ends at a NUL character, at the
 * end of the bytes or when the field is full. Malformed input becomes a replacement character, so
 * decoding carries on behind it.
 */
#include "tagwrite/text_fields.h"

#include "tagwrite/host_kind_helpers.h"

namespace {

using namespace std::string_view_literals;

constexpr std::uint32_t not_a_character = 0xFFFD;  // shown as '?'
constexpr std::uint32_t byte_order_mark = 0xFEFF;

// Mac Roman from 80h to FFh.
constexpr std::uint16_t mac_roman_high[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

// PDFDocEncoding where it is not Latin-1: 18h to 1Fh and 80h to A0h (0 where undefined).
constexpr std::uint16_t pdf_doc_low[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
constexpr std::uint16_t pdf_doc_high[33] = {
    0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
    0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
    0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0x0000, 0x20AC,
};

std::uint32_t single_byte_character(std::uint8_t byte, Encoding encoding) {
    if (encoding == Encoding::mac_roman && byte >= 0x80) return mac_roman_high[byte - 0x80];
    if (encoding == Encoding::pdf_doc) {
        if (byte >= 0x18 && byte < 0x20) return pdf_doc_low[byte - 0x18];
        // The table's 0 must not get out: read_field takes a 0 for a NUL and would end the field
        // there.
        if (byte >= 0x80 && byte <= 0xA0) return pdf_doc_high[byte - 0x80] ? pdf_doc_high[byte - 0x80] : not_a_character;
        if (byte == 0xAD) return not_a_character;
    }
    return byte;  // Latin-1 is Unicode's first 256 characters
}

// Reads one character at bytes[at] onwards and moves at past it; 0 at a NUL.
struct Decoder {
    const std::uint8_t* bytes;
    std::size_t count;
    Encoding encoding;
    std::size_t at = 0;

    bool more() const { return at < count; }

    // Needs two bytes left from at on and does not check; utf16 tests the count before each call.
    std::uint16_t unit() {
        std::uint16_t u = encoding == Encoding::utf16_le ? static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8)
                                                         : static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
        at += 2;
        return u;
    }

    std::uint32_t utf16() {
        if (count - at < 2) {  // half a code unit
            at = count;
            return not_a_character;
        }
        std::uint32_t u = unit();
        if (u < 0xD800 || u > 0xDFFF) return u;
        // A pair is one character beyond code page 437; a lone half is none at all.
        if (u <= 0xDBFF && count - at >= 2) {
            std::size_t back = at;
            std::uint32_t low = unit();
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            if (low >= 0xDC00 && low <= 0xDFFF) return 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
            // The unit behind a lone high half is read again as a character of its own: D83D 0041
            // gives a replacement, then 'A'.
            at = back;
        }
        return not_a_character;
    }

    std::uint32_t utf8() {
        std::uint8_t lead = bytes[at++];
        if (lead < 0x80) return lead;
        // Continuation bytes (80 to BF) and C0 and C1, which could only begin overlong forms, get
        // 0. Leads above F4 land in the 2 case and are turned away by the next line.
        std::uint8_t follow = lead >= 0xF0 && lead <= 0xF4 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 && lead < 0xE0 ? 1 : 0;
        if (follow == 0 || lead > 0xF4) return not_a_character;
        // Keeps the lead's payload bits: 5, 4 or 3 of them for 1, 2 or 3 following bytes. C3 A9
        // gives 3, then 3 << 6 | 0x29 = 0xE9.
        std::uint32_t c = lead & (0x3F >> follow);
        for (std::uint8_t i = 0; i < follow; ++i) {
            if (at >= count || (bytes[at] & 0xC0) != 0x80) return not_a_character;  // the next byte starts afresh
            c = c << 6 | (bytes[at++] & 0x3F);
        }
        // Two-byte forms need no test, since leads start at C2. Without this one E0 80 80 would
        // decode to 0 and end the field like a real NUL.
        bool overlong = (follow == 2 && c < 0x800) || (follow == 3 && c < 0x10000);
        if (overlong || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return not_a_character;
        return c;
    }

    // Call only while more() holds. Each call consumes at least one byte, bad input included, so
    // the loop in read_field ends.
    std::uint32_t next() {
        switch (encoding) {
            case Encoding::utf8: return utf8();
            case Encoding::utf16_be:
            case Encoding::utf16_le:
            case Encoding::utf16_marked: return utf16();
            default: return single_byte_character(bytes[at++], encoding);
        }
    }
};

bool is_blank(std::uint32_t c) { return c == ' ' || c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0xA0); }

void cut(Text& text, std::size_t n) { text.truncate(n); }
void cut(std::string& text, std::size_t n) { text.resize(n); }

// Adds characters to a field under the rule, as they come, up to limit (Out: a
// Text for a field, a std::string for a longer text).
template <typename Out>
struct FieldBuilder {
    std::size_t limit;
    Out text{};
    bool blank_pending = false;

    void add(std::uint32_t c) {
        if (is_blank(c)) {
            // A blank is only noted here and written before the next visible character, so runs
            // shrink to one and leading or trailing blanks never get in.
            blank_pending = !text.empty();
            return;
        }
        if (blank_pending) text.push_back(' ');
        blank_pending = false;
        text.push_back(cp437_from_unicode(c));
    }
    bool full() const { return text.size() >= limit; }
    Out done() {
        // add can write a blank and a character at once and so pass the limit by one: 59
        // characters, a blank and a letter make 61. The cut to 60 then leaves the blank last, and
        // the loop below removes it.
        if (text.size() > limit) cut(text, limit);
        while (!text.empty() && text[text.size() - 1] == ' ') cut(text, text.size() - 1);
        return text;
    }
};

// Moves the caller's bytes and count past a mark, so it has to run before the Decoder copies them.
// The result is never utf16_marked.
Encoding with_mark(const std::uint8_t*& bytes, std::size_t& count, Encoding encoding) {
    if (encoding == Encoding::utf8 && count >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        bytes += 3;
        count -= 3;
    }
    if (encoding != Encoding::utf16_marked) return encoding;
    if (count >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
        Encoding marked = bytes[0] == 0xFF ? Encoding::utf16_le : Encoding::utf16_be;
        bytes += 2;
        count -= 2;
        return marked;
    }
    return Encoding::utf16_be;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

namespace {

template <typename Out>
Out read_field(const std::uint8_t* bytes, std::size_t count, Encoding encoding, std::size_t limit) {
    encoding = with_mark(bytes, count, encoding);
    Decoder decoder{bytes, count, encoding};
    FieldBuilder<Out> field{limit};
    while (decoder.more() && !field.full()) {
        std::uint32_t c = decoder.next();
        if (c == 0) break;
        // Marks inside the text, or in front of UTF-16 whose order was given, vanish without
        // counting as a blank.
        if (c != byte_order_mark) field.add(c);
    }
    return field.done();
}

}  // namespace

Text field_text(const std::uint8_t* bytes, std::size_t count, Encoding encoding) {
    return read_field<Text>(bytes, count, encoding, field_limit);
}

std::string long_field_text(std::string_view bytes, Encoding encoding) {
    // Each output character, a folded blank included, uses up at least one input byte, so this
    // limit is never reached.
    return read_field<std::string>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), encoding,
                                   bytes.size() + 1);
}

Text joined(const Text& a, std::string_view separator, const Text& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return a + separator + b;
}

Text bracketed(const Text& line, const Text& extra) {
    if (extra.empty()) return line;
    return (line.empty() ? Text("("sv) : line + " ("sv) + extra + ")"sv;
}

Text year_of(const Text& date) {
    std::size_t run = 0;
    for (std::size_t i = 0; i < date.size(); ++i) {
        run = is_digit(date[i]) ? run + 1 : 0;
        // Stops at the fourth digit, so "20040503" gives 2004; in "3.5.2004" the dots reset the
        // run and i is 7, which takes the part from 4.
        if (run == 4) return date.part(i - 3, 4);
    }
    return Text();
}
