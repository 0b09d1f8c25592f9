#include "tagwrite/documents/document_text.h"

#include "tagwrite/host_kind_helpers.h"

namespace document_text {
namespace {

constexpr std::uint32_t replacement = 0xFFFD;

// PDFDocEncoding's bytes that differ from Latin-1: 0x18 to 0x1F and 0x80 to 0xA0.
constexpr std::uint16_t pdf_low[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
constexpr std::uint16_t pdf_high[33] = {
    0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
    0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
    0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0xFFFD, 0x20AC,
};

bool control(std::uint32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029; }
bool blank(std::uint32_t c) { return c == ' ' || c == 0xA0 || control(c); }

}  // namespace

void Part::add(std::uint32_t code_point) {
    if (text_.size() >= limit_) return;
    if (blank(code_point)) {
        blank_pending_ = !text_.empty();
        return;
    }
    if (blank_pending_ && text_.size() + 1 < limit_) text_.push_back(' ');
    blank_pending_ = false;
    if (text_.size() < limit_) text_.push_back(cp437_from_unicode(code_point));
}

std::string Part::finished() const {
    std::string text = text_;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

namespace {

void add_utf8(std::string_view bytes, Part& part) {
    for (std::size_t i = 0; i < bytes.size();) {
        auto byte = static_cast<std::uint8_t>(bytes[i]);
        std::uint32_t c = byte;
        std::size_t more = byte >= 0xF0 && byte < 0xF5 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC2 ? 1 : 0;
        if (byte >= 0x80 && more == 0) c = replacement;
        if (more) c = byte & (0x3F >> more);
        std::size_t taken = 1;
        for (; taken <= more; ++taken) {
            if (i + taken >= bytes.size() || (static_cast<std::uint8_t>(bytes[i + taken]) & 0xC0) != 0x80) break;
            c = c << 6 | (static_cast<std::uint8_t>(bytes[i + taken]) & 0x3F);
        }
        if (taken <= more) c = replacement;  // cut short: the bytes that follow are read afresh
        part.add(c);
        i += taken;
    }
}

}  // namespace

Text from_utf8(std::string_view bytes) {
    Part part;
    add_utf8(bytes, part);
    return Text(part.finished());
}

std::string long_from_utf8(std::string_view bytes) {
    Part part(~static_cast<std::size_t>(0));
    add_utf8(bytes, part);
    return part.finished();
}

Text from_utf16(std::string_view bytes, bool big_endian) {
    Part part;
    bool after_high = false;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        auto a = static_cast<std::uint8_t>(bytes[i]), b = static_cast<std::uint8_t>(bytes[i + 1]);
        std::uint32_t unit = big_endian ? (a << 8 | b) : (b << 8 | a);
        bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        if (low && after_high) {  // the pair is one character, shown once
            after_high = false;
            continue;
        }
        after_high = unit >= 0xD800 && unit <= 0xDBFF;
        part.add(after_high || low ? replacement : unit);
    }
    return Text(part.finished());
}

Text from_latin1(std::string_view bytes) {
    Part part;
    for (char c : bytes) part.add(static_cast<std::uint8_t>(c));
    return Text(part.finished());
}

Text from_pdf_string(std::string_view bytes) {
    if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF') return from_utf16(bytes.substr(2), true);
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') return from_utf16(bytes.substr(2), false);
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return from_utf8(bytes.substr(3));
    Part part;
    for (char c : bytes) {
        auto byte = static_cast<std::uint8_t>(c);
        if (byte >= 0x18 && byte <= 0x1F) part.add(pdf_low[byte - 0x18]);
        else if (byte >= 0x80 && byte <= 0xA0) part.add(pdf_high[byte - 0x80]);
        else part.add(byte);
    }
    return Text(part.finished());
}

}  // namespace document_text
