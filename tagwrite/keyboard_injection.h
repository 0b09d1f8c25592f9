#pragma once
// Typing for the user: key words left in the BIOS keyboard buffer, which RA's file
// manager reads as if they had been typed once TAGWRITE has ended.

#include <cstdint>

#include "shared/file_manager_contract.h"

namespace keys = contract::key;
// Alt-F1 to Alt-F5, indexed by hotkey number 1 to 5 (index 0 unused).
using contract::hotkey_keys;

// Appends the key word at the tail of the ring at 0040:001E-003D; the ring's room
// is not checked (the longest script is 9 keys).
void push_key(std::uint16_t key_word);
