#pragma once
// The text rules of the document and package rows: what a file stores (UTF-8,
// UTF-16 in either byte order, Latin-1, PDFDocEncoding) shown in code page 437,
// a character it lacks as "?", control characters as blanks, runs of blanks as
// one, no blank at either end, and each part cut at 60 characters. Host only.

#include <cstdint>
#include <string>
#include <string_view>

#include "shared/text.h"

namespace document_text {

constexpr std::size_t longest_part = 60;

// Collects characters into one part by the rules above.
class Part {
public:
    explicit Part(std::size_t limit = longest_part) : limit_(limit) {}
    void add(std::uint32_t code_point);
    // The part, cut at its limit, without a trailing blank.
    std::string finished() const;

private:
    std::size_t limit_;
    std::string text_;
    bool blank_pending_ = false;
};

Text from_utf8(std::string_view bytes);
// A longer text by the same rules but cut nowhere: a package's paragraph, to be wrapped.
std::string long_from_utf8(std::string_view bytes);
Text from_utf16(std::string_view bytes, bool big_endian);
Text from_latin1(std::string_view bytes);
// A PDF text string: UTF-16 behind its byte-order mark, UTF-8 behind its own, else PDFDocEncoding.
Text from_pdf_string(std::string_view bytes);

}  // namespace document_text
