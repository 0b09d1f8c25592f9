/*
 * Tells an e-book or office document by the title and creator in its ZIP's metadata. The extension
 * picks one of three readers, each of which unpacks the XML member that holds the metadata and
 * takes two fields from it. They all return the same pair, so the wording is made in one place. A
 * missing member or element comes out as empty text, and an empty title as an empty description.
 */
#include "tagwrite/documents/office_documents.h"

#include <string>
#include <string_view>

#include "tagwrite/documents/document_text.h"
#include "tagwrite/documents/xml_fields.h"
#include "tagwrite/documents/zip_members.h"
#include "tagwrite/host_kind_helpers.h"

namespace {

using namespace std::string_view_literals;
using documents::ZipDocument;
using xml_fields::Name;

constexpr std::string_view container_uri = "urn:oasis:names:tc:opendocument:xmlns:container";
constexpr std::string_view odf_meta_uri = "urn:oasis:names:tc:opendocument:xmlns:meta:1.0";
constexpr Name dc_title{xml_fields::dublin_core, "title"}, dc_creator{xml_fields::dublin_core, "creator"};

struct Found {
    Text title, creator;
};

// A missing element gives the same empty text as one of blanks, so callers need a single test.
Text field(std::string_view xml, Name name) {
    std::string text;
    return xml_fields::element_text(xml, name, text) ? document_text::from_utf8(text) : Text();
}

// The package document that META-INF/container.xml names first.
Found epub(const ZipDocument& zip) {
    std::string container, path, package;
    if (!zip.member("META-INF/container.xml", container) ||
        !xml_fields::attribute(container, {container_uri, "rootfile"}, "full-path", path) || path.empty() ||
        !zip.member(path, package))
        return {};
    return {field(package, dc_title), field(package, dc_creator)};
}

Found open_document(const ZipDocument& zip) {
    std::string meta;
    if (!zip.member("meta.xml", meta)) return {};
    // In OpenDocument dc:creator is whoever saved last, so the first author is preferred and
    // dc:creator only fills the gap.
    Text creator = field(meta, {odf_meta_uri, "initial-creator"});
    return {field(meta, dc_title), creator.empty() ? field(meta, dc_creator) : creator};
}

Found office_open_xml(const ZipDocument& zip) {
    std::string core;
    if (!zip.member("docProps/core.xml", core)) return {};
    return {field(core, dc_title), field(core, dc_creator)};
}

// The extension in capitals: what follows the name's last dot.
Text extension_of(const Text& path) {
    std::string_view name = path.view();
    std::size_t slash = name.find_last_of("\\/");
    // Folder names go first: in docs.odt\readme the dot belongs to the folder, and the extension
    // must come out empty.
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    std::size_t dot = name.rfind('.');
    Text extension(dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1));
    for (std::size_t i = 0; i < extension.size(); ++i)
        if (extension[i] >= 'a' && extension[i] <= 'z') extension[i] = static_cast<char>(extension[i] - 32);
    return extension;
}

}  // namespace

Text describe_office_document(const Text& path, Text& title) {
    title = Text();
    Text extension = extension_of(path);
    bool book = extension == "EPUB"sv;
    bool open = extension == "ODT"sv || extension == "ODS"sv || extension == "ODP"sv;
    bool ooxml = extension == "DOCX"sv || extension == "XLSX"sv || extension == "PPTX"sv;
    // Decided before the ZipDocument is made, so other files cost nothing here.
    if (!book && !open && !ooxml) return Text();
    ZipDocument zip(path);
    Found found = book ? epub(zip) : open ? open_document(zip) : office_open_xml(zip);
    if (found.title.empty()) return Text();
    title = credit_line(found.title, found.creator, Text());
    return Text(book ? "E-Book: "sv : "Document: "sv) + title;
}
