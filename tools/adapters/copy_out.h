#pragma once
// Taking an extracted description out of the scratch folder (or out of memory)
// into the current folder (RA's folder), never through a link.

#include <string>
#include <string_view>

namespace adapters {

// Takes the first regular file in out (names in byte order) that equals name in
// any letter case, and puts it into the current folder as name in capitals.
void take(const std::string& out, std::string_view name);

// Puts bytes into the current folder as name, the same way.
void put(std::string_view name, std::string_view bytes);

}  // namespace adapters
