#pragma once
// The text rules of the document and package rows, as every row that reads a
// file's own text fields keeps them (text_fields.h): what a file stores (UTF-8,
// UTF-16 in either byte order, Latin-1, PDFDocEncoding) shown in code page 437,
// a character it lacks as "?", control characters as blanks, runs of blanks as
// one, no blank at either end, and each part cut at 60 characters. Host only.

#include <string>
#include <string_view>

#include "shared/text.h"

namespace document_text {

Text from_utf8(std::string_view bytes);
// A longer text by the same rules but cut nowhere: a package's paragraph, to be wrapped.
std::string long_from_utf8(std::string_view bytes);
Text from_utf16(std::string_view bytes, bool big_endian);
Text from_latin1(std::string_view bytes);
// A PDF text string: UTF-16 behind its byte-order mark, UTF-8 behind its own, else PDFDocEncoding.
Text from_pdf_string(std::string_view bytes);

}  // namespace document_text
