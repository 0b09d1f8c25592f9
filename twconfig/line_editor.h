#pragma once
// The one field editor through which every text and number is typed: a line edited
// in place, insert or overwrite, upper case, left only with Enter.

#include <cstdint>
#include "shared/text.h"

// Puts the editor in insert mode, as at program start; the mode then carries over
// from one field to the next for the whole run.
void line_editor_start();
bool line_editor_insert_mode();

// Edits text in the field of max_length cells from (x, y); returns it in upper case.
// show_backslash shows a trailing "\" behind the finished text (display only).
Text edit_field(std::uint8_t max_length, const Text& initial_text, int x, int y, bool show_backslash);
