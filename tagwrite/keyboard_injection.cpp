#include "tagwrite/keyboard_injection.h"

#include "platform/platform.h"

const std::uint16_t hotkey_keys[6] = {0, 0x6800, 0x6900, 0x6A00, 0x6B00, 0x6C00};

namespace {
constexpr std::uint16_t tail_pointer = 0x1C;
constexpr std::uint8_t ring_first = 0x1E;
constexpr std::uint8_t ring_last = 0x3C;
}  // namespace

void push_key(std::uint16_t key_word) {
    // The keyboard interrupt appends at the same tail; it must not run in between.
    platform::InterruptGuard no_interrupts;
    std::uint8_t tail = platform::bda_read_byte(tail_pointer);  // only the low byte: the high one stays
    platform::bda_write_byte(tail, static_cast<std::uint8_t>(key_word));
    platform::bda_write_byte(static_cast<std::uint8_t>(tail + 1), static_cast<std::uint8_t>(key_word >> 8));
    tail = static_cast<std::uint8_t>(tail + 2);
    if (tail > ring_last) tail = ring_first;
    platform::bda_write_byte(tail_pointer, tail);
}
