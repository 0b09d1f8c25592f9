/*
 * Picks the encoding for each kind of document string and leaves the conversion itself to the
 * shared field rules, so document rows clean and cut text as the other rows do.
 */
#include "tagwrite/documents/document_text.h"

#include "tagwrite/text_fields.h"

namespace document_text {

Text from_utf8(std::string_view bytes) { return field_text(bytes, Encoding::utf8); }

std::string long_from_utf8(std::string_view bytes) { return long_field_text(bytes, Encoding::utf8); }

Text from_utf16(std::string_view bytes, bool big_endian) {
    return field_text(bytes, big_endian ? Encoding::utf16_be : Encoding::utf16_le);
}

Text from_latin1(std::string_view bytes) { return field_text(bytes, Encoding::latin1); }

Text from_pdf_string(std::string_view bytes) {
    // The size is tested first because an empty or one-byte string has no second byte to look at.
    if (bytes.size() >= 2 && ((bytes[0] == '\xFE' && bytes[1] == '\xFF') || (bytes[0] == '\xFF' && bytes[1] == '\xFE')))
        return field_text(bytes, Encoding::utf16_marked);
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return field_text(bytes, Encoding::utf8);
    return field_text(bytes, Encoding::pdf_doc);
}

}  // namespace document_text
