#include "tagwrite/keyboard_injection.h"

#include "platform/platform.h"

void push_key(std::uint16_t key_word) {
    using namespace contract::bios;
    // The keyboard interrupt appends at the same tail; it must not run in between.
    platform::InterruptGuard no_interrupts;
    std::uint8_t tail = platform::bda_read_byte(ring_tail);  // only the low byte: the high one stays
    platform::bda_write_byte(tail, static_cast<std::uint8_t>(key_word));
    platform::bda_write_byte(static_cast<std::uint8_t>(tail + 1), static_cast<std::uint8_t>(key_word >> 8));
    tail = static_cast<std::uint8_t>(tail + 2);
    if (tail > ring_last) tail = ring_first;
    platform::bda_write_byte(ring_tail, tail);
}
