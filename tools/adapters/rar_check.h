#pragma once
// The checks that RAR archives keep for their entries, read from the archive's
// own headers: unrar-free can report a damaged entry as extracted.

#include <string>

namespace adapters {

enum class RarFormat { rar4, rar5, other };

// By the signature: "Rar!" 1A 07 00 (RAR 1.5 to 4.x) or "Rar!" 1A 07 01 00 (RAR 5).
RarFormat rar_format(const std::string& archive);

// True when the archive keeps a CRC-32 for the whole entry named entry (the name
// as its header spells it) and the file extracted holds bytes of that CRC-32.
bool matches_rar_crc(const std::string& archive, const std::string& entry, const std::string& extracted);

}  // namespace adapters
