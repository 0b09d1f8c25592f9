#pragma once
// Between the host layer's own files.

namespace host {
// Writes the BIOS data area back to its file when it changed (before a child runs
// and at the end), and reads it again (after a child ran), so that parent and
// child share it as they would share real memory.
void store_bda();
void reload_bda();
}  // namespace host
