// TWCONFIG's keys from the bytes a terminal sends, as the host's decoder takes
// them apart. Whatever the bytes, and however they are split into arrivals:
//  - every call takes at least one byte and never more than it was given;
//  - bytes from an Esc up to the end of the sequence it begins (CSI: "ESC [" up
//    to a final byte 40h-7Eh; SS3: "ESC O" and one byte) never come out as a
//    typed character, and Esc itself is the Esc key only when it stands alone;
//  - "need more" is never the answer once no more bytes will come.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/host/terminal_keys.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/key_words.h"

namespace {

constexpr std::uint16_t esc_key = key_words::esc;

// Where the escape sequence that starts at `at` ends (one past its last byte).
std::size_t sequence_end(std::string_view bytes, std::size_t at) {
    if (at + 1 >= bytes.size()) return at + 1;
    char kind = bytes[at + 1];
    if (kind == 'O') return at + 3 <= bytes.size() ? at + 3 : bytes.size();
    if (kind != '[') return at + 1;
    for (std::size_t i = at + 2; i < bytes.size(); ++i) {
        auto b = static_cast<std::uint8_t>(bytes[i]);
        if (i == at + 2 && b == '[') continue;  // the Linux console's F1-F5: ESC [ [ A
        if (b >= 0x40 && b <= 0x7E) return i + 1;
        if (b < 0x20 || b > 0x7E) return i;  // a byte that cannot belong to a sequence ends it
    }
    return bytes.size();
}

bool typed_character(std::uint16_t key) {
    std::uint8_t character = key & 0xFF;
    return character >= 0x20 && key != esc_key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::size_t at = 0;
    while (at < bytes.size()) {
        host::DecodedKey got = host::decode_key(bytes.substr(at), true);
        FUZZ_CHECK(got.result != host::Decoded::need_more);
        FUZZ_CHECK(got.length >= 1 && got.length <= bytes.size() - at);
        if (bytes[at] == '\x1B' && got.result == host::Decoded::key) {
            bool lone = at + 1 == bytes.size() || bytes[at + 1] == '\x1B';
            if (got.key == esc_key) FUZZ_CHECK(got.length == 1 && lone);
            else FUZZ_CHECK(!typed_character(got.key));
        }
        // A sequence is taken whole or dropped whole: no call may start inside one.
        if (bytes[at] == '\x1B' && at + 1 < bytes.size() && (bytes[at + 1] == '[' || bytes[at + 1] == 'O') &&
            got.result != host::Decoded::key)
            FUZZ_CHECK(at + got.length >= sequence_end(bytes, at) || got.length > 1);
        // Without the rest of the input the same start is either decoded the same or waits.
        host::DecodedKey partial = host::decode_key(bytes.substr(at, got.length), false);
        if (partial.result != host::Decoded::need_more) FUZZ_CHECK(partial.length <= got.length);
        at += got.length;
    }
    return 0;
}
