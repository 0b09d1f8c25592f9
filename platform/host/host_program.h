#pragma once
// Between the host layer's own files.

#include <string>

namespace host {
// Writes the BIOS data area back to its file when it changed (before a child runs
// and at the end), and reads it again (after a child ran), so that parent and
// child share it as they would share real memory.
void store_bda();
void reload_bda();
}  // namespace host

namespace host {
// Opens a file for reading when it is a plain file (a link to one is fine): never
// waits on a FIFO, never opens a folder or device. -1 otherwise.
int open_plain_file(const std::string& host_path);
// The same rule without opening: what open_plain_file would accept.
bool is_plain_file(const std::string& host_path);
// Why the last file write of this process failed, for a program that can say so.
void note_file_error(const std::string& message);
const std::string& last_file_error();
}  // namespace host
