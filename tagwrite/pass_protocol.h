#pragma once
// The two runs per file: pass one has the file manager export the file's
// description; pass two reads it, has a new one made and has it imported.

#include "shared/text.h"

// Decides the pass by the import marker; returns only after pass one.
void run_pass_protocol();
void start_pass_one();
// Pushes the closing key script of pass two and ends the program.
[[noreturn]] void finish_pass_two();
// True when first_line is the file manager's stand-in for an empty description:
// exactly 13 characters that begin with target_name (case counting).
bool is_placeholder(const Text& first_line, const Text& target_name);
