#pragma once
// Taking an extracted description out of the scratch folder into the current
// folder (RA's folder), never through a link.

#include <string>
#include <string_view>

namespace adapters {

// Takes the first regular file in out (names in byte order) that equals name in
// any letter case, and puts it into the current folder as name in capitals.
void take(const std::string& out, std::string_view name);

}  // namespace adapters
