#pragma once
// Typing for the user: key words left in the BIOS keyboard buffer, which RA's file
// manager reads as if they had been typed once TAGWRITE has ended.

#include <cstdint>

namespace keys {
constexpr std::uint16_t alt_b = 0x3000;
constexpr std::uint16_t down = 0x5000;
constexpr std::uint16_t enter = 0x1C0D;
constexpr std::uint16_t capital_y = 0x1559;
}  // namespace keys

// Alt-F1 to Alt-F5, indexed by hotkey number 1 to 5 (index 0 unused).
extern const std::uint16_t hotkey_keys[6];

// Appends the key word at the tail of the ring at 0040:001E-003D; the ring's room
// is not checked (the longest script is 9 keys).
void push_key(std::uint16_t key_word);
