#pragma once
// TWCONFIG's main screen: its frame, the six-entry menu with its help row, and the
// settings the entries edit in block; it ends with Esc.

#include "shared/config_block.h"

// The version that the title rows show.
extern const char twconfig_version[];

void main_menu(ConfigBlock& block);
