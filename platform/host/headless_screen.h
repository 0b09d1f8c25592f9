#pragma once
// The screen console run headless for tests (screen_controls.h): keys from a
// script instead of the terminal, delays recorded instead of slept. What the
// screen's input asks of it.

#include <cstdint>

namespace host::headless_screen {

// True once a test has started headless use.
bool on();
// The next key of the script; when the script is over, so is the run
// (platform::end_program(0)).
std::uint16_t next_key();
// Records a delay with the screen it showed.
void record_delay(std::uint16_t milliseconds);

}  // namespace host::headless_screen
