#pragma once
// The text fields that today's files carry about themselves (song tags, version
// resources, font names, document properties), turned into description text by
// one rule: the field's characters become code page 437 ('?' for one it lacks),
// control characters blanks, runs of blanks one blank; leading and trailing
// blanks go, and a field keeps at most 60 characters. Host-only, like the rows
// that read such fields.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "shared/text.h"

enum class Encoding : std::uint8_t {
    latin1,
    utf8,           // a byte-order mark in front is dropped
    utf16_be,
    utf16_le,
    utf16_marked,   // byte-order mark FE FF or FF FE in front; without one, big-endian
    mac_roman,
    pdf_doc,        // PDFDocEncoding: Latin-1 with typographic characters in 18h-1Fh and 80h-A0h
};

constexpr std::size_t field_limit = 60;

// The first count bytes of a field, up to its first NUL character.
Text field_text(const std::uint8_t* bytes, std::size_t count, Encoding encoding);
inline Text field_text(std::string_view bytes, Encoding encoding) {
    return field_text(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), encoding);
}
// The same rule for a text longer than a field (a package's paragraph, to be
// wrapped), cut nowhere.
std::string long_field_text(std::string_view bytes, Encoding encoding);

// a + separator + b; the one that is not empty alone when the other is.
Text joined(const Text& a, std::string_view separator, const Text& b);

// line + " (" + extra + ")"; extra alone in brackets without a line, the line
// alone without an extra.
Text bracketed(const Text& line, const Text& extra);

// The year of a date: its first four digits in a row ("2004-05-03": 2004);
// empty when it has none.
Text year_of(const Text& date);
