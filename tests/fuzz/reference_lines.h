#pragma once
// Reference walks of text lines, written from the line rules alone, against which
// the targets compare what the project's text reader and its users give.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

constexpr std::size_t longest_line = 255;

// CR, CR LF or a lone LF end a line; Ctrl-Z ends the line and the text; a line
// keeps its first 255 bytes.
inline std::vector<std::string> lines_cr_or_lf(std::string_view bytes) {
    std::vector<std::string> lines;
    std::size_t i = 0;
    while (i < bytes.size() && bytes[i] != '\x1A') {
        std::size_t start = i;
        while (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n' && bytes[i] != '\x1A') ++i;
        lines.emplace_back(bytes.substr(start, std::min(i - start, longest_line)));
        if (i == bytes.size() || bytes[i] == '\x1A') break;
        i += bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n' ? 2 : 1;
    }
    return lines;
}

// LF ends a line and a CR just before it belongs to the line end; Ctrl-Z ends
// the text only where a line would begin.
inline std::vector<std::string> lines_lf_only(std::string_view bytes) {
    std::vector<std::string> lines;
    std::size_t i = 0;
    while (i < bytes.size() && bytes[i] != '\x1A') {
        std::size_t start = i;
        while (i < bytes.size() && bytes[i] != '\n') ++i;
        std::string_view whole = bytes.substr(start, i - start);
        if (i < bytes.size() && whole.size() <= longest_line && !whole.empty() && whole.back() == '\r')
            whole.remove_suffix(1);
        lines.emplace_back(whole.substr(0, longest_line));
        if (i < bytes.size()) ++i;
    }
    return lines;
}

}  // namespace fuzz
