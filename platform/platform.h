#pragma once
// The seam between the portable programs and the machine. Everything that reaches
// DOS, the BIOS, screen memory or a terminal goes through these operations; each
// target (host/, dos/) implements them once. Paths are DOS paths throughout.

#include <cstdint>
#include <string_view>
#include "shared/text.h"

namespace platform {

// ---- What differs between the targets, known when compiling ----------------

#ifdef TAGWRIGHT_DOS
// DOS: 8.3 names, and a command tail of 126 characters split at blanks.
constexpr bool long_names = false;
constexpr std::size_t command_tail_limit = 126;
// A position or size in a file: DOS's seek reaches 4 GB less a byte.
using FileOffset = std::uint32_t;
#else
// The host: names of any length, with blanks; a tail as long as a text, in which
// a double-quoted word is one argument.
constexpr bool long_names = true;
constexpr std::size_t command_tail_limit = Text::capacity;
// Files past 4 GB are common (a sound of hours, a disc image); no size is cut.
using FileOffset = std::uint64_t;
#endif

// ---- The running program --------------------------------------------------

// Takes the command line; the first call of every program's main.
void init(int argc, char** argv);
// The n-th argument after the program name (n from 1), as DOS shows it; empty when missing.
Text argument(int n);
// The running program's own full path, as DOS shows it.
Text program_path();
// The value of an environment variable, as DOS shows it; empty when unset.
Text environment(std::string_view name);
// Ends the program with the exit code, after the BIOS data area is written back.
[[noreturn]] void end_program(std::uint8_t exit_code);

// ---- Files ----------------------------------------------------------------

using File = std::int16_t;
constexpr File no_file = -1;

// Opens an existing file for reading only; no_file when it cannot. Only a plain
// file is opened (through links on the host): never a folder, a device or a FIFO,
// and opening never waits.
File open_read(const Text& path);
// Creates a file (an existing one is truncated) for writing; no_file when it cannot.
// On the host the file takes its name only when it is closed whole, replacing a
// link there rather than writing through it; a failed write leaves the old file.
File create_file(const Text& path);
// Reads up to count bytes; the number read, 0 at the end, -1 on an error.
std::int32_t file_read(File file, void* bytes, std::uint16_t count);
// Writes count bytes; true when all were written.
bool file_write(File file, const void* bytes, std::uint16_t count);
// Moves to a position counted from the start of the file.
bool file_seek(File file, FileOffset position);
// The size in bytes; 0 when it cannot be told, so that nothing is read from it.
FileOffset file_size(File file);
// True when the file is closed and (one just created) in place whole.
bool file_close(File file);
// Why the last create, write or close failed, in words ("disk full").
std::string_view file_error_reason();
#ifndef TAGWRIGHT_DOS
// The host's descriptor of a file that open_read opened, for a host library that
// reads the file at positions of its own (the ZIP reader); -1 when there is none.
// It belongs to the file and closes with it.
int host_descriptor(File file);
#endif

// The DOS attribute byte of what path names (0x10 directory, 0x08 volume label,
// 0x01 read-only); false when nothing is there, or (on the host) nothing that is a
// plain file or folder: what this calls a file, open_read opens.
bool file_attributes(const Text& path, std::uint8_t& attributes);
// True when path itself names a plain file: not a folder, device or symbolic link
// (a link is not followed).
bool is_regular_file(const Text& path);
// True when the last name of path stands in its folder exactly as written,
// letter case counting (on DOS, where case never counts: when it exists).
bool name_exists_exactly(const Text& path);
bool delete_file(const Text& path);
// Writes bytes at a position of an existing file (at most its size; the file grows
// when they pass its end); true only when they were written. On the host the file
// is replaced whole in one step under its lock, so a failure never leaves it
// half-written and two writers never undo each other.
bool rewrite_file_bytes(const Text& path, std::uint32_t position, const void* bytes, std::uint16_t count);

// ---- Folders --------------------------------------------------------------

// The current drive and directory, e.g. C:\RA (C:\ at a root).
Text current_directory();
// Makes path the current directory; a drive letter in it selects that drive too.
bool change_directory(const Text& path);

// ---- Child programs -------------------------------------------------------

// Starts the program with the command tail (at most command_tail_limit characters,
// no shell) and waits for it to end; false when it could not be started.
bool run_program(const Text& path, const Text& command_tail);

// ---- BIOS data area (segment 0040h) ---------------------------------------

std::uint8_t bda_read_byte(std::uint16_t offset);
void bda_write_byte(std::uint16_t offset, std::uint8_t value);
std::uint16_t bda_read_word(std::uint16_t offset);
void bda_write_word(std::uint16_t offset, std::uint16_t value);

// Keeps hardware interrupts off while it lives (nothing on the host), so that the
// keyboard interrupt cannot move the buffer tail under a writer.
struct InterruptGuard {
    InterruptGuard();
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;
};

// ---- Keyboard and cursor --------------------------------------------------

// Waits for a key and returns its key word (scan code high, character low); no echo.
std::uint16_t read_key();
// Sets the cursor's start and end scan lines (0x2607 hides it).
void set_cursor_type(std::uint16_t start_end);

// ---- Text screen memory ---------------------------------------------------

constexpr std::uint16_t screen_bytes = 4000;  // 80 x 25 cells: character, attribute
// The byte at offset of the screen memory in segment (B800h colour, B000h mono).
std::uint8_t screen_peek(std::uint16_t segment, std::uint16_t offset);
// Copies all 4000 bytes of screen memory out and back in.
void screen_save(std::uint16_t segment, std::uint8_t* bytes);
void screen_restore(std::uint16_t segment, const std::uint8_t* bytes);

// ---- Text console (80 x 25, columns and rows from 1) ------------------------

// Clears the whole screen in the current attribute; the cursor goes to (1, 1).
void console_clear();
// Clears the rectangle x1..x2, y1..y2 in the current attribute; the cursor is not moved.
void console_clear_window(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2);
void console_goto(std::uint8_t x, std::uint8_t y);
std::uint8_t console_x();
std::uint8_t console_y();
void console_set_attribute(std::uint8_t attribute);
std::uint8_t console_attribute();
// The attribute of the cell under the cursor when the program started.
std::uint8_t console_start_attribute();
// Writes code-page-437 bytes at the cursor in the current attribute; CR and LF
// move the cursor as on a terminal. Writing never scrolls except at a LF on row 25.
void console_write(std::string_view bytes);
// Reads one typed line (echoed) up to Enter; the end of input counts as Enter.
Text console_read_line();
// Waits the given number of milliseconds.
void delay_ms(std::uint16_t milliseconds);

// Tells a caller that walks many files at once (filemgr on the host) that this
// run's description came from a listing: it cannot tell one run's reading of
// FILES.BBS from another's. Nobody asks on DOS.
#ifdef TAGWRIGHT_DOS
inline void note_listing_used() {}
#else
void note_listing_used();
#endif

}  // namespace platform
