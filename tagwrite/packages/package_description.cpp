#include "tagwrite/packages/package_description.h"

#include "tagwrite/documents/document_text.h"

namespace {

constexpr std::size_t wrap_column = 45;
constexpr std::size_t most_lines = 10;

bool blank_line(std::string_view line) {
    return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

// A Debian continuation line " ." stands for an empty line.
bool paragraph_end(std::string_view line) {
    std::size_t text = line.find_first_not_of(" \t");
    return blank_line(line) || (text != std::string_view::npos && text > 0 && line.substr(text).starts_with(".") &&
                                blank_line(line.substr(text + 1)));
}

}  // namespace

std::string_view first_paragraph(std::string_view description) {
    std::size_t start = 0;
    // Blank lines before it are no paragraph.
    while (start < description.size()) {
        std::size_t end = description.find('\n', start);
        std::string_view line = description.substr(start, end == std::string_view::npos ? end : end - start);
        if (!paragraph_end(line)) break;
        start = end == std::string_view::npos ? description.size() : end + 1;
    }
    for (std::size_t at = start; at < description.size();) {
        std::size_t end = description.find('\n', at);
        std::string_view line = description.substr(at, end == std::string_view::npos ? end : end - at);
        if (paragraph_end(line)) return description.substr(start, at - start);
        at = end == std::string_view::npos ? description.size() : end + 1;
    }
    return description.substr(start);
}

std::string package_description(const PackageFields& fields) {
    std::string name(document_text::from_utf8(fields.name).view());
    if (name.empty()) return {};
    std::string version(document_text::from_utf8(fields.version).view());
    std::string synopsis(document_text::from_utf8(fields.synopsis).view());
    std::string out = name;
    if (!version.empty()) out += " " + version;
    if (!synopsis.empty()) out += " - " + synopsis;

    std::string words = document_text::long_from_utf8(fields.paragraph);
    std::string line;
    std::size_t lines = 1;
    auto finish_line = [&] {
        if (line.empty() || lines >= most_lines) return;
        out += "\r\n" + line;
        ++lines;
        line.clear();
    };
    for (std::size_t at = 0; at < words.size() && lines < most_lines;) {
        std::size_t end = words.find(' ', at);
        if (end == std::string::npos) end = words.size();
        std::string_view word = std::string_view(words).substr(at, end - at);
        at = end + 1;
        // A word longer than a line is cut into pieces of a line each.
        while (!word.empty()) {
            std::string_view piece = word.substr(0, wrap_column);
            word.remove_prefix(piece.size());
            if (!line.empty() && line.size() + 1 + piece.size() > wrap_column) finish_line();
            if (lines >= most_lines) break;
            if (!line.empty()) line += ' ';
            line += piece;
        }
    }
    finish_line();
    return out;
}
