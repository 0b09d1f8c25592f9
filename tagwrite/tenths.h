#pragma once
// Playing times in seconds with one decimal, computed exactly in whole numbers:
// the DOS target has neither a floating-point unit to rely on nor a C library,
// and a rounding rule for exact halves only means something when halves are exact.

#include <cstdint>
#include "shared/text.h"

enum class Halves : std::uint8_t { to_even, up };

// numerator / denominator rounded to whole tenths, an exact half by the given rule.
// False when the denominator is 0 or the tenths do not fit a signed 32-bit number.
bool rounded_tenths(std::uint64_t numerator, std::uint64_t denominator, Halves halves, std::uint32_t& tenths);

// a x b, or all ones when the product passes 64 bits: a length too long to show,
// as rounded_tenths then finds, never a wrapped one. Inline, so that the DOS
// build, whose sizes never need it, holds none of it.
inline std::uint64_t saturated_product(std::uint64_t a, std::uint32_t b) {
    // Two 32 x 32-bit products: the high half of a times b, plus the carry out of the low half.
    std::uint64_t low = (a & 0xFFFFFFFFu) * b, high = (a >> 32) * b + (low >> 32);
    if (high >> 32) return ~static_cast<std::uint64_t>(0);
    return (high << 32) | (low & 0xFFFFFFFFu);
}

// Tenths as seconds with exactly one decimal: 0 gives "0.0", 123 gives "12.3".
Text tenths_text(std::uint32_t tenths);
