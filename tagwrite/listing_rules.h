#pragma once
// How a FILES.BBS or allfiles line is read: where a file's entry begins and which
// following lines continue its description. TAGWRITE's lookup and the file-manager
// stand-in both read listings through these rules, so they always agree.

#include <cstdint>
#include <string_view>
#include "shared/text.h"

struct ListingColumns {
    std::uint16_t name;         // column of the file name, from 1 (0 reads as 1)
    std::uint16_t description;  // column where the description starts (0 reads as 1)
};

constexpr ListingColumns files_bbs_default_columns{1, 14};

// True when the line is name's entry: name (letter case counting) from the name
// column on, bare or in double quotes, standing alone (a blank, a TAB or the
// line's end after it). An empty name matches nothing.
bool listing_line_matches(std::string_view line, const Text& name, ListingColumns columns);
// The entry line's description (not trimmed): for a DOS name written bare, from
// the description column to the end; for a long or quoted name (the host), what
// follows the name and the blanks after it.
Text listing_entry_text(const Text& line, const Text& name, ListingColumns columns);

// The name a line begins with at the name column: up to the closing quote when it
// begins with one, else up to a blank, a TAB or the line's end. Empty when the line
// begins with neither a name nor a whole quoted one, or when the name could not
// be a file's (it holds a path separator, or is "." or "..").
// (Inline, so that only a build that calls it, the host's, carries it.)
constexpr std::string_view leading_name(std::string_view line, ListingColumns columns) {
    std::size_t from = columns.name == 0 ? 0 : columns.name - 1u, end = from;
    if (from >= line.size()) return {};
    if (line[from] == '"') {
        end = ++from;
        while (end < line.size() && line[end] != '"') ++end;
        if (end == line.size()) return {};
    } else {
        while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    }
    std::string_view name(line.data() + from, end - from);
    for (char c : name)
        if (c == '\\' || c == '/') return {};
    return name == "." || name == ".." ? std::string_view() : name;
}

enum class ContinuationKind : std::uint8_t { free_text, indented, none };
// Whether the line continues the description above it, and how.
ContinuationKind classify_continuation(const Text& line, ListingColumns columns);
// The text a continuation line adds: a free-text line without its leading and
// trailing blanks, an indented line from the description column.
Text continuation_text(const Text& line, ContinuationKind kind, ListingColumns columns);
