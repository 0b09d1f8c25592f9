#pragma once
// Chooses where the target's new description comes from and sees that it
// reaches the description buffer.

#include <cstdint>
#include "shared/text.h"

// Runs in pass two after the buffer's first line was read; on return
// run.description_written tells whether the buffer holds a new description.
void describe_target();

// Index into the extension table (ARC ... ZOO, the order of the configuration's
// extension switches); no_extension_index when the extension is not in it.
using ExtensionIndex = std::uint8_t;
constexpr ExtensionIndex no_extension_index = 20;
// The entry for an extension of three capitals; every SC? is a ColoRIX picture.
ExtensionIndex find_extension_index(const Text& extension);

// What the first bytes of a file say it is.
enum class ArchiveSignature : std::uint8_t { arj = 0, zip = 1, lha = 2, unknown = 3 };
ArchiveSignature sniff_archive_signature(const Text& path);
