#pragma once
// Code page 437, the PC's character set, as Unicode: for showing DOS text on a
// UTF-8 terminal and for turning typed characters back into DOS bytes.

#include <cstddef>
#include <string>
#include <string_view>

namespace host {

extern const char32_t cp437_unicode[256];
// The code-page byte for a Unicode character (printable ASCII and 80h-FFh only);
// -1 when code page 437 lacks it.
int cp437_from_unicode(char32_t c);
void append_utf8(std::string& out, char32_t c);
// The length of a whole UTF-8 sequence of two to four bytes at bytes[at] (strict:
// no overlong form, no surrogate, nothing past U+10FFFF); 0 when none stands there.
std::size_t utf8_sequence_length(std::string_view bytes, std::size_t at);

}  // namespace host
