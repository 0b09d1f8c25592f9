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
// column on, standing alone (a blank, a TAB or the line's end after it). An empty
// name matches nothing.
bool listing_line_matches(std::string_view line, const Text& name, ListingColumns columns);
// The entry line's description: from the description column to the end (not trimmed).
Text listing_entry_text(const Text& line, ListingColumns columns);

enum class ContinuationKind : std::uint8_t { free_text, indented, none };
// Whether the line continues the description above it, and how.
ContinuationKind classify_continuation(const Text& line, ListingColumns columns);
// The text a continuation line adds: a free-text line without its leading and
// trailing blanks, an indented line from the description column.
Text continuation_text(const Text& line, ContinuationKind kind, ListingColumns columns);
