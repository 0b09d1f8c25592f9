#pragma once
// Code page 437, the PC's character set, as Unicode: for showing DOS text on a
// UTF-8 terminal and for turning typed characters back into DOS bytes.

#include <string>

namespace host {

extern const char32_t cp437_unicode[256];
// The code-page byte for a Unicode character (printable ASCII and 80h-FFh only);
// -1 when code page 437 lacks it.
int cp437_from_unicode(char32_t c);
void append_utf8(std::string& out, char32_t c);

}  // namespace host
