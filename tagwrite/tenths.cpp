#include "tagwrite/tenths.h"

#include <limits>
#include "shared/path_helpers.h"

namespace {

// Binary long division. Written out so that the DOS build needs no 64-bit
// division helper from a runtime library; only shifts, compares and subtractions.
void divide(std::uint64_t numerator, std::uint64_t denominator, std::uint64_t& quotient, std::uint64_t& remainder) {
    quotient = 0;
    remainder = 0;
    for (int i = 0; i < 64; ++i) {
        bool carry = (remainder >> 63) != 0;
        remainder = (remainder << 1) | (numerator >> 63);
        numerator <<= 1;
        quotient <<= 1;
        if (carry || remainder >= denominator) {
            remainder -= denominator;
            quotient |= 1;
        }
    }
}

}  // namespace

bool rounded_tenths(std::uint64_t numerator, std::uint64_t denominator, Halves halves, std::uint32_t& tenths) {
    if (denominator == 0) return false;
    constexpr std::uint32_t most = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
    std::uint64_t whole = 0, remainder = 0;
    divide(numerator, denominator, whole, remainder);
    if (whole > most / 10) return false;

    // The tenths digit is (remainder * 10) / denominator; added up one remainder at a
    // time so that nothing passes the denominator and nothing can overflow.
    std::uint32_t digit = 0;
    std::uint64_t rest = 0;
    for (int i = 0; i < 10; ++i) {
        if (rest >= denominator - remainder) {
            rest -= denominator - remainder;
            ++digit;
        } else {
            rest += remainder;
        }
    }
    std::uint32_t result = static_cast<std::uint32_t>(whole) * 10 + digit;  // at most most + 9
    if (result > most) return false;

    // rest / denominator is what is left below one tenth; compare it with a half.
    std::uint64_t below = denominator - rest;
    bool round_up = rest > below || (rest == below && (halves == Halves::up || (result & 1) != 0));
    if (round_up) {
        if (result == most) return false;
        ++result;
    }
    tenths = result;
    return true;
}

Text tenths_text(std::uint32_t tenths) {
    Text text = int_to_text(static_cast<std::int32_t>(tenths / 10));
    text.push_back('.');
    text.push_back(static_cast<char>('0' + tenths % 10));
    return text;
}
