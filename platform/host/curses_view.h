#pragma once
// The terminal that shows TWCONFIG's screen memory on the host, through ncursesw:
// taken over on first use (a run without a terminal of at least 80x25 is refused),
// given back at the end of the program or when a signal ends it.

namespace host::curses_view {

// Shows screen memory and the cursor in the terminal.
void show();
// Ends the run the way a signal caught meanwhile (INT, HUP, TERM) asks, with the
// terminal given back first; returns when none came.
void check_signal();
[[noreturn]] void leave_on_signal(int sig);

}  // namespace host::curses_view
