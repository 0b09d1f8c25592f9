#pragma once
// The PC key words, as the BIOS keyboard gives them: scan code in the high byte,
// character code in the low one (0 for a key without a character). TWCONFIG
// compares them, and the host console makes them from what a terminal sends.

#include <cstdint>

namespace key {

constexpr std::uint16_t enter = 0x1C0D;
constexpr std::uint16_t esc = 0x011B;
constexpr std::uint16_t backspace = 0x0E08;
constexpr std::uint16_t tab = 0x0F09;
constexpr std::uint16_t up = 0x4800;
constexpr std::uint16_t down = 0x5000;
constexpr std::uint16_t left = 0x4B00;
constexpr std::uint16_t right = 0x4D00;
constexpr std::uint16_t home = 0x4700;
constexpr std::uint16_t end = 0x4F00;
constexpr std::uint16_t page_up = 0x4900;
constexpr std::uint16_t page_down = 0x5100;
constexpr std::uint16_t insert = 0x5200;
constexpr std::uint16_t del = 0x5300;

// F1 to F10: scan codes 3Bh to 44h; F11 and F12 lie apart.
constexpr std::uint16_t f(int n) { return static_cast<std::uint16_t>((0x3A + n) << 8); }
constexpr std::uint16_t f11 = 0x8500;
constexpr std::uint16_t f12 = 0x8600;

}  // namespace key
