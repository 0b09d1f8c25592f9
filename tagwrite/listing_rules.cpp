/*
 * Decides which text of a listing line belongs to a file's description. A line is first matched
 * against the name, its description is then cut out, and each following line is classified before
 * its text is taken. The functions share no state: the caller passes the same columns to each step
 * and stops at the first line classed as none.
 */
#include "tagwrite/listing_rules.h"

#include "platform/platform.h"
#include "shared/file_manager_contract.h"
#include "shared/path_helpers.h"

namespace {

constexpr char blank = ' ';
constexpr std::uint32_t name_window = 13;
constexpr std::size_t dot_window = 12;

// Columns count from 1; a column of 0 reads as 1.
std::uint32_t column_of(std::uint16_t column) { return column == 0 ? 1u : column; }

// The character in a column; a column past the end of the line counts as a blank.
char at_column(const Text& line, std::uint32_t column) {
    // Short lines thus pass the blank tests below without being read past their end.
    return column <= line.size() ? line[column - 1] : blank;
}

bool is_small_letter(char c) { return c >= 'a' && c <= 'z'; }

}  // namespace

bool listing_line_matches(std::string_view line, const Text& name, ListingColumns columns) {
    return contract::entry_names(line, name.view(), columns.name);
}

namespace {

Text from_description_column(const Text& line, ListingColumns columns) {
    return line.part(column_of(columns.description) - 1);
}

}  // namespace

Text listing_entry_text(const Text& line, const Text& name, ListingColumns columns) {
    std::size_t at = column_of(columns.name) - 1;
    // No substr here: the DOS build has nothing to throw with.
    std::string_view rest(line.data() + (at < line.size() ? at : line.size()), at < line.size() ? line.size() - at : 0);
    // The size test comes first, so both quotes and the name lie inside rest before they are read.
    bool quoted = rest.size() >= name.size() + 2 && rest[0] == '"' &&
                  std::string_view(rest.data() + 1, name.size()) == name.view() && rest[name.size() + 1] == '"';
    if (!platform::long_names || (!quoted && contract::has_dos_name_shape(name.view())))
        return from_description_column(line, columns);
    // With name column 1, "My file.txt" in quotes moves at from 0 to 13; two blanks after it make
    // the description start at 15.
    at += name.size() + (quoted ? 2 : 0);
    while (at < line.size() && (line[at] == blank || line[at] == '\t')) ++at;
    return line.part(at);
}

ContinuationKind classify_continuation(const Text& line, ListingColumns columns) {
    // A line with no characters at all ends the description.
    if (line.empty()) return ContinuationKind::none;
    std::uint32_t name = column_of(columns.name), description = column_of(columns.description);
    bool all_blank = true;
    // The 32-bit sum cannot wrap, even for a name column of 65535.
    for (std::uint32_t column = name; column < name + name_window; ++column) {
        char c = at_column(line, column);
        if (is_small_letter(c)) return ContinuationKind::free_text;
        if (c != blank) all_blank = false;
    }
    // Column 1 has no column before it.
    if (description > 1 && at_column(line, description - 1) != blank) return ContinuationKind::free_text;
    // With the default columns, V1.0.2 FIXES passes the tests above, but its two dots make it free
    // text.
    if (count_char(line.part(0, dot_window), '.') > 1) return ContinuationKind::free_text;
    // Capitals in the name window, as in README.TXT, end the description here.
    return all_blank ? ContinuationKind::indented : ContinuationKind::none;
}

Text continuation_text(const Text& line, ContinuationKind kind, ListingColumns columns) {
    switch (kind) {
        case ContinuationKind::free_text: {
            // A line of blanks only leaves first equal to last, giving an empty text.
            std::size_t first = 0, last = line.size();
            while (first < last && line[first] == blank) ++first;
            while (last > first && line[last - 1] == blank) --last;
            return line.part(first, last - first);
        }
        case ContinuationKind::indented:
            return from_description_column(line, columns);
        case ContinuationKind::none:
            break;
    }
    return Text();
}
