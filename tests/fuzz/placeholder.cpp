// The test for the file manager's stand-in for an empty description: exactly 13
// characters that begin with the target's name (letter case counting), or for a
// name of 13 characters or more the name and one blank. The line and the name are
// both taken from the input.

#include <cstdint>
#include <string_view>

#include "tagwrite/pass_protocol.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    std::string_view line = in.until(0);
    std::string_view name = in.rest();
    if (line.size() > Text::capacity || name.size() > Text::capacity) return 0;
    bool expected = name.size() < 13 ? line.size() == 13 && line.substr(0, name.size()) == name
                                     : line.size() == name.size() + 1 && line.substr(0, name.size()) == name && line.back() == ' ';
    FUZZ_CHECK(is_placeholder(Text(line), Text(name)) == expected);
    return 0;
}
