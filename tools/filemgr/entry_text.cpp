/*
 * Finds where a description begins inside the raw lines of an entry, and inserts text there
 * without rebuilding the entry. The offset depends on the shape of the name and on its quotes. The
 * same arithmetic tells whether a long first line was moved to the line below, which decides the
 * line put_in_front changes.
 */
#include "tools/filemgr/entry_text.h"

#include "shared/file_manager_contract.h"
#include "shared/text.h"

namespace filemgr {
namespace {

constexpr std::size_t description_column_offset = 13;  // column 14

bool quoted_at_start(const std::string& line, const std::string& spelled) {
    return line.size() >= spelled.size() + 2 && line[0] == '"' && line.compare(1, spelled.size(), spelled) == 0 &&
           line[spelled.size() + 1] == '"';
}

// The entry line's length up to its description, as entry_lines writes it.
std::size_t written_prefix_length(const std::string& spelled) {
    return spelled.size() + (contract::name_needs_quotes(spelled) ? 2 : 0) + 1;
}

}  // namespace

std::size_t entry_text_offset(const std::string& line, const std::string& spelled) {
    bool quoted = quoted_at_start(line, spelled);
    // A fixed column keeps blanks that lead the description; the scan below skips them. A line
    // shorter than 13 characters gives its own end, hence an empty description.
    if (!quoted && contract::has_dos_name_shape(spelled)) return std::min(line.size(), description_column_offset);
    std::size_t at = std::min(line.size(), spelled.size() + (quoted ? 2 : 0));
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    return at;
}

std::string whole_entry_text(const std::string& line, const std::string& spelled) {
    return line.substr(entry_text_offset(line, spelled));
}

std::string whole_indented_text(const std::string& line) {
    return line.size() > description_column_offset ? line.substr(description_column_offset) : std::string();
}

std::size_t room_after(std::size_t prefix_length) {
    // Sizes are unsigned, so a prefix longer than the capacity would wrap to a huge room without
    // this test.
    return prefix_length < Text::capacity ? Text::capacity - prefix_length : 0;
}

bool description_starts_below(const std::vector<std::string>& entry, const std::string& spelled) {
    if (entry.size() < 2 || contract::has_dos_name_shape(spelled) || !whole_entry_text(entry[0], spelled).empty())
        return false;
    // If the prefix takes 100 of 255 characters, 155 are left: an indented text of 156 must have
    // been moved down, while one of 155 would have fitted and is an ordinary second line.
    return whole_indented_text(entry[1]).size() > room_after(written_prefix_length(spelled));
}

bool put_in_front(std::vector<std::string>& entry, const std::string& spelled, const std::string& text) {
    if (entry.empty()) return false;
    if (description_starts_below(entry, spelled)) {
        // The check above found text past the indent, so this position lies within the line.
        entry[1].insert(description_column_offset, text);
        return true;
    }
    std::string& line = entry[0];
    std::size_t at = entry_text_offset(line, spelled);
    if (at == line.size()) return false;  // the first line is empty: nothing stands there to keep
    line.insert(at, text);
    return true;
}

}  // namespace filemgr
