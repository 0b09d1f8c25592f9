#pragma once
// Writing a file through a small buffer, keeping track of whether every byte got
// there: a description is only reported as written when it was written whole.

#include <cstdint>
#include <string_view>
#include "platform/platform.h"
#include "shared/text.h"

struct TextWriter {
    platform::File file = platform::no_file;
    bool ok = false;           // created, and every write so far succeeded
    std::uint16_t filled = 0;  // bytes waiting in buffer
    char name[13];             // the file's DOS name, for the message when a write fails
    std::uint8_t buffer[256];
};

// Creates the file (an existing one is truncated) in RA's folder, where TAGWRITE
// writes all it writes; false when it cannot.
bool create_text_writer(TextWriter& writer, const Text& path);
void write_text(TextWriter& writer, std::string_view bytes);
void write_byte(TextWriter& writer, std::uint8_t byte);
// Writes what is left and closes; true when the file received every byte. When it
// did not, the screen says which file and why, and the run counts as failed.
bool close_text_writer(TextWriter& writer);

// TAGWRITE writes one file at a time, so its units share this one writer.
TextWriter& shared_text_writer();
