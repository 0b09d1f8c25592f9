#pragma once
// What a terminal sends, byte by byte, as PC key words: escape sequences for the
// special keys in the forms common terminals send whatever TERM says (xterm CSI and
// SS3, VT220 "CSI n ~", rxvt, the Linux console), UTF-8 characters and single
// control bytes through the key table. A pure function over bytes, so that it can
// be tested and fuzzed without a terminal.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace host {

// One sequence a terminal sends for a special key.
struct KeySequence {
    std::string_view bytes;
    std::uint16_t key;
};

enum class Decoded : std::uint8_t {
    key,        // `key` is the PC key word of the first `length` bytes
    unknown,    // the first `length` bytes are one sequence or character no PC key has: drop them whole
    need_more,  // the bytes so far begin a sequence; wait a little for the rest
};

struct DecodedKey {
    Decoded result;
    std::uint16_t key;   // 0 unless result is key
    std::size_t length;  // bytes taken; at least 1 and at most bytes.size() unless need_more
};

// The common sequences of the special keys, one table for every terminal.
std::span<const KeySequence> common_key_sequences();

// Decodes the key at the start of bytes. complete: no more bytes will come for
// now (the short wait is over), so need_more is never the answer; a lone Esc is
// then the Esc key, and a sequence cut short is dropped. extra: sequences of the
// terminal's own description, looked for before the common ones.
DecodedKey decode_key(std::string_view bytes, bool complete, std::span<const KeySequence> extra = {});

}  // namespace host
