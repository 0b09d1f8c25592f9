#pragma once
// The last resort for a description: the target's entry in its folder's
// FILES.BBS, else in the system-wide allfiles list.

#include <cstdint>
#include "shared/text.h"

// Searches FILES.BBS (when switched on), then the allfiles list (when FILES.BBS
// gave nothing); a match is written to the description buffer.
void lookup_listings();

// Reads the listing up to the first line that holds target_name at the name
// column, and writes that entry's description with its continuation lines to the
// description buffer. True when a line matched.
bool search_listing(const Text& listing, std::uint16_t name_column, std::uint16_t description_column);
