#pragma once
// Reading text files line by line through a buffer: description files,
// companions and listings. One reader is open at a time in TAGWRITE.

#include <cstdint>
#include "platform/platform.h"
#include "shared/text.h"

enum class LineEnds : std::uint8_t {
    // A line ends at CR, CR LF or a lone LF; Ctrl-Z ends the line and the source.
    cr_or_lf,
    // A line ends at LF (a CR just before it is dropped); Ctrl-Z is an ordinary
    // byte inside a line and ends the source only where a line would begin.
    lf_only,
};

// DOS keeps code, data and stack in one 64 KB segment, so its reader reads 4 KB at
// a time; a hosted build can afford 32 KB, which saves most of the system calls
// on a long listing.
#if __STDC_HOSTED__
constexpr std::uint16_t text_reader_buffer_size = 32768;
#else
constexpr std::uint16_t text_reader_buffer_size = 4096;
#endif

struct TextReader {
    platform::File file = platform::no_file;
    std::uint16_t position = 0;  // next byte in buffer
    std::uint16_t filled = 0;    // bytes in buffer
    bool stopped = false;        // a Ctrl-Z ended the source, or a read failed
    bool lf_may_follow = false;  // a CR ended the buffer: an LF next belongs to its line end
    std::uint8_t buffer[text_reader_buffer_size + 1];  // one more for a stop byte behind the data
};

bool open_text_reader(TextReader& reader, const Text& path);
void close_text_reader(TextReader& reader);
// True when no byte is left or the next byte is Ctrl-Z (tested between lines).
bool source_ended(TextReader& reader);
// The next line, its first 255 characters; the rest of a longer line is skipped.
Text read_line(TextReader& reader, LineEnds ends);
// The same into a text the caller keeps, which saves building one per line when
// a long listing is read.
void read_line(TextReader& reader, LineEnds ends, Text& line);
// The next line in CR/LF mode, as read_line gives it, without copying it when it
// lies whole in the buffer: the view then points there and holds until the next
// call on the reader. spare receives the lines that must be copied.
std::string_view read_line_view(TextReader& reader, Text& spare);
// The next byte as it stands, without any line rule; false at the end of the file.
bool read_byte(TextReader& reader, std::uint8_t& byte);

// TAGWRITE reads one text file at a time, so its units share this one reader and
// its buffer is kept only once in the program's 64 KB.
TextReader& shared_text_reader();
