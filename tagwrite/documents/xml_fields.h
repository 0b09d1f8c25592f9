#pragma once
// The few fields the document rows read from XML (an e-book's package document,
// an office document's metadata, a PDF's XMP packet): elements are found by their
// namespace and local name, whatever prefix the file binds. Host only.

#include <string>
#include <string_view>

namespace xml_fields {

struct Name {
    std::string_view uri;    // the namespace
    std::string_view local;  // the name within it
};

inline constexpr std::string_view dublin_core = "http://purl.org/dc/elements/1.1/";

// The text of the first element named name, in UTF-8 with the references
// replaced: its own text, or that of the first element inside it that holds some
// (the first rdf:li of an XMP list). False when there is no such element.
bool element_text(std::string_view xml, Name name, std::string& text);

// The value of the unprefixed attribute of the first element named name.
bool attribute(std::string_view xml, Name name, std::string_view attribute, std::string& value);

}  // namespace xml_fields
