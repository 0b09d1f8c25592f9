#pragma once
// TWCONFIG's whole run: the start checks, the block loaded or created, the main
// menu, and the block written back on Esc.

// From the start checks to the end of the program; does not return.
[[noreturn]] void twconfig_program();
