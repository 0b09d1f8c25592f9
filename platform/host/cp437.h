#pragma once
// UTF-8 for showing DOS text on a terminal; the code page's own table is
// shared/code_page_437.h.

#include <cstddef>
#include <string>
#include <string_view>

#include "shared/code_page_437.h"

namespace host {

void append_utf8(std::string& out, char32_t c);
// The length of a whole UTF-8 sequence of two to four bytes at bytes[at] (strict:
// no overlong form, no surrogate, nothing past U+10FFFF); 0 when none stands there.
std::size_t utf8_sequence_length(std::string_view bytes, std::size_t at);

}  // namespace host
