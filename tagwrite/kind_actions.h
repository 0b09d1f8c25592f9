#pragma once
// What TAGWRITE does with a file of each row of the kinds table (shared/kinds.h):
// run an archiver, take a companion file, or merge a tag or title.

#include <cstdint>
#include "shared/text.h"

// Describes the target by its row; the dispatcher has checked that the row is
// switched on and the file exists. run.description_written tells the outcome.
void describe_by_kind(std::uint8_t row);

// An .ADS or .SDA file describes itself as the companion of the file of row
// described (its .LHA or .SDN file).
void describe_companion_itself(std::uint8_t described);

// What the first bytes of a file say it is. The first twenty kinds look for
// these before anything else and run the archiver they call for.
enum class ArchiveSignature : std::uint8_t { arj = 0, zip = 1, lha = 2, unknown = 3 };
ArchiveSignature sniff_archive_signature(const Text& path);
