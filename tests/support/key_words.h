#pragma once
// The key words that tests type and expect, in one list: the PC keys of
// shared/pc_keys.h (key_words::enter is key::enter), the file manager's keys of the
// contract, and the other keys tests type.

#include <cstdint>

#include "shared/file_manager_contract.h"
#include "shared/pc_keys.h"

namespace key_words {

using namespace ::key;

constexpr std::uint16_t alt_b = contract::key::alt_b;
constexpr std::uint16_t capital_y = contract::key::capital_y;
constexpr std::uint16_t alt_f3 = contract::hotkey_keys[3];
constexpr std::uint16_t alt_f4 = contract::hotkey_keys[4];
constexpr std::uint16_t small_a = 0x1E61;  // "a": any printable key

}  // namespace key_words
