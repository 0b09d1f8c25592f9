#include "tagwrite/text_reader.h"

#include <utility>

namespace {

constexpr std::uint8_t carriage_return = 13;
constexpr std::uint8_t line_feed = 10;
constexpr std::uint8_t end_of_file = 26;

TextReader tagwrite_reader;

// Makes the next byte available in the buffer; false at the end of the file or
// after a failed read (which then counts as the end). An LF stands behind the
// data, so that a scan for line ends stops there without counting.
bool fill(TextReader& reader) {
    if (reader.position < reader.filled) return true;
    if (reader.stopped || reader.file == platform::no_file) return false;
    std::int32_t got = platform::file_read(reader.file, reader.buffer, text_reader_buffer_size);
    reader.position = 0;
    reader.filled = got > 0 ? static_cast<std::uint16_t>(got) : 0;
    reader.buffer[reader.filled] = line_feed;
    if (got <= 0) reader.stopped = true;
    return got > 0;
}

// Takes an LF that belongs to the CR which ended the previous buffer.
void settle(TextReader& reader) {
    if (!reader.lf_may_follow) return;
    reader.lf_may_follow = false;
    if (fill(reader) && reader.buffer[reader.position] == line_feed) ++reader.position;
}

// After the byte that ended a line in CR/LF mode: Ctrl-Z ends the file, and an
// LF right after a CR belongs to the line end.
void finish_cr_or_lf_line(TextReader& reader, int last) {
    if (last == end_of_file) {
        reader.position = reader.filled;  // nothing after it is read
        reader.stopped = true;
    } else if (last == carriage_return) {
        if (reader.position == reader.filled) reader.lf_may_follow = true;
        else if (reader.buffer[reader.position] == line_feed) ++reader.position;
    }
}

// Scanning a word at a time: a long listing is mostly bytes that end nothing.
using Word = unsigned long;  // 8 bytes on the host, 4 on DOS
constexpr Word low_bytes = ~Word(0) / 255;  // 0x01 in every byte
constexpr Word high_bits = low_bytes * 128;

// Spelled out byte by byte, which compilers turn into a single load.
template <std::size_t... i>
Word load_word(const std::uint8_t* p, std::index_sequence<i...>) {
    return ((static_cast<Word>(p[i]) << (8 * i)) | ...);
}
Word load_word(const std::uint8_t* p) { return load_word(p, std::make_index_sequence<sizeof(Word)>()); }

// True when some byte of the word is below 27: every byte that can end a line in
// CR/LF mode (LF 10, CR 13, Ctrl-Z 26) is.
bool has_byte_below_27(Word word) { return ((word - low_bytes * 27) & ~word & high_bits) != 0; }

// The first byte from p on that can end a line in CR/LF mode, or the stop byte at end.
const std::uint8_t* cr_or_lf_end(const std::uint8_t* p, const std::uint8_t* end) {
    for (;; ++p) {
        while (end - p >= static_cast<std::ptrdiff_t>(sizeof(Word)) && !has_byte_below_27(load_word(p)))
            p += sizeof(Word);
        while (*p > end_of_file) ++p;
        if (*p == carriage_return || *p == line_feed || *p == end_of_file) return p;
    }
}

const std::uint8_t* lf_end(const std::uint8_t* p, const std::uint8_t*) {
    while (*p != line_feed) ++p;
    return p;
}

// Appends the bytes up to the next line end to line (kept up to 255, the rest
// dropped) and returns the byte that ended them, or -1 at the end of the file.
// run_length counts them all, dropped bytes included.
template <const std::uint8_t* (*find_end)(const std::uint8_t*, const std::uint8_t*)>
int take_run(TextReader& reader, Text& line, std::uint32_t& run_length) {
    run_length = 0;
    while (fill(reader)) {
        const std::uint8_t* start = reader.buffer + reader.position;
        const std::uint8_t* end = reader.buffer + reader.filled;
        const std::uint8_t* p = find_end(start, end);
        run_length += static_cast<std::uint32_t>(p - start);
        if (line.size() < Text::capacity)
            line.append(std::string_view(reinterpret_cast<const char*>(start), static_cast<std::size_t>(p - start)));
        reader.position = static_cast<std::uint16_t>(p - reader.buffer);
        if (p < end) {
            ++reader.position;
            return *p;
        }
    }
    return -1;
}

}  // namespace

TextReader& shared_text_reader() { return tagwrite_reader; }

bool open_text_reader(TextReader& reader, const Text& path) {
    reader.file = platform::open_read(path);
    reader.position = 0;
    reader.filled = 0;
    reader.lf_may_follow = false;
    reader.stopped = reader.file == platform::no_file;
    return reader.file != platform::no_file;
}

void close_text_reader(TextReader& reader) {
    platform::file_close(reader.file);
    reader.file = platform::no_file;
    reader.position = 0;
    reader.filled = 0;
    reader.stopped = true;
}

bool source_ended(TextReader& reader) {
    settle(reader);
    if (!fill(reader)) return true;
    return reader.buffer[reader.position] == end_of_file;
}

bool read_byte(TextReader& reader, std::uint8_t& byte) {
    settle(reader);
    if (!fill(reader)) return false;
    byte = reader.buffer[reader.position++];
    return true;
}

void read_line(TextReader& reader, LineEnds ends, Text& line) {
    line.clear();
    settle(reader);
    std::uint32_t run_length = 0;
    if (ends == LineEnds::cr_or_lf) {
        finish_cr_or_lf_line(reader, take_run<cr_or_lf_end>(reader, line, run_length));
        return;
    }
    int last = take_run<lf_end>(reader, line, run_length);
    // A CR just before the LF is part of a CR LF line end, not of the text; it is
    // in the line only when the whole run fitted.
    if (last == line_feed && run_length <= Text::capacity && line.back() == static_cast<char>(carriage_return))
        line.truncate(line.size() - 1);
}

Text read_line(TextReader& reader, LineEnds ends) {
    Text line;
    read_line(reader, ends, line);
    return line;
}

std::string_view read_line_view(TextReader& reader, Text& spare) {
    settle(reader);
    if (fill(reader)) {
        const std::uint8_t* start = reader.buffer + reader.position;
        const std::uint8_t* end = reader.buffer + reader.filled;
        const std::uint8_t* p = cr_or_lf_end(start, end);
        if (p < end) {
            std::size_t length = static_cast<std::size_t>(p - start);
            reader.position = static_cast<std::uint16_t>(p - reader.buffer + 1);
            finish_cr_or_lf_line(reader, *p);
            return std::string_view(reinterpret_cast<const char*>(start), length < Text::capacity ? length : Text::capacity);
        }
    }
    read_line(reader, LineEnds::cr_or_lf, spare);
    return spare.view();
}
