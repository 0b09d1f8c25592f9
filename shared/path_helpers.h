#pragma once
// Path and text operations that both programs share. Paths are DOS paths:
// an optional drive letter, "\" between names, names without regard to case.

#include <cstdint>
#include "shared/text.h"

bool file_exists(const Text& path);
bool directory_exists(const Text& path);
void delete_if_exists(const Text& path);
Text add_backslash(Text text);
Text strip_backslash(Text text);
Text directory_of(const Text& path);
Text upcase_text(Text text);
std::uint8_t count_char(const Text& text, char c);
Text int_to_text(std::int32_t n);

// Decimal or "$"-hexadecimal whole number with optional sign after leading blanks;
// anything else (an empty text, a stray character) gives 0. Wraps in 32 bits.
std::int32_t text_to_int(const Text& text);
