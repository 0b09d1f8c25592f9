#pragma once
// TWCONFIG's main screen: its frame, the six-entry menu with its help row, and the
// settings the entries edit in block; it ends with Esc.

#include "shared/config_block.h"

// The version that the title rows show.
inline constexpr char twconfig_version[] = "v1.00";

void main_menu(ConfigBlock& block);
