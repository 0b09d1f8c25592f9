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

// Tenths as seconds with exactly one decimal: 0 gives "0.0", 123 gives "12.3".
Text tenths_text(std::uint32_t tenths);
