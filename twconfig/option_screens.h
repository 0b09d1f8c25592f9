#pragma once
// The two screens that open over the main menu: the listing options (entry 3) and
// the extension grid (entry 6). Both edit block in memory and end with Esc.

#include <cstdint>
#include "shared/config_block.h"
#include "shared/text.h"

void text_options_screen(ConfigBlock& block);
void extension_grid_screen(ConfigBlock& block);
void draw_extension_label(std::uint8_t i, bool highlighted);

// What a number field stores: the low 8 bits of the whole text read as one integer
// (decimal or "$" hexadecimal, optional sign); 0 when it is not one.
std::uint8_t column_number(const Text& text);
