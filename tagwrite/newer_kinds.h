#pragma once
// The file kinds that the first twenty extensions do not cover: their own table,
// consulted when the first one has no entry for the target's extension, each row
// switched by a bit of reserved_word.

#include <cstdint>
#include "shared/text.h"

// The row of the newer kinds (its switch bit) for an extension: the last three
// characters of the name, in capitals, so that a two-letter extension begins with
// its dot; newer_kind_none when none matches.
constexpr std::uint8_t newer_kind_none = 0xFF;
std::uint8_t find_newer_kind(const Text& extension);

// Describes the target when its extension is one of the newer kinds, its switch
// is on and the file exists; does nothing otherwise.
void describe_newer_kind();
