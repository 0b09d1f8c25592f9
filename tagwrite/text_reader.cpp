#include "tagwrite/text_reader.h"

namespace {

constexpr std::uint8_t carriage_return = 13;
constexpr std::uint8_t line_feed = 10;
constexpr std::uint8_t end_of_file = 26;

TextReader tagwrite_reader;

// Makes the next byte available in the buffer; false at the end of the file or
// after a failed read (which then counts as the end).
bool fill(TextReader& reader) {
    if (reader.position < reader.filled) return true;
    if (reader.stopped || reader.file == platform::no_file) return false;
    std::int32_t got = platform::file_read(reader.file, reader.buffer, sizeof reader.buffer);
    reader.position = 0;
    reader.filled = got > 0 ? static_cast<std::uint16_t>(got) : 0;
    if (got <= 0) reader.stopped = true;
    return got > 0;
}

bool ordinary_cr_or_lf(std::uint8_t b) { return b != carriage_return && b != line_feed && b != end_of_file; }

// Appends the run of ordinary bytes at the reader's position to line (kept up to
// 255, the rest dropped) and returns the byte that ended it, or -1 at the end.
// run_length counts the whole run, dropped bytes included.
template <bool (*ordinary)(std::uint8_t)>
int take_run(TextReader& reader, Text& line, std::uint32_t& run_length) {
    run_length = 0;
    while (fill(reader)) {
        const std::uint8_t* start = reader.buffer + reader.position;
        const std::uint8_t* end = reader.buffer + reader.filled;
        const std::uint8_t* p = start;
        while (p < end && ordinary(*p)) ++p;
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

bool not_line_feed(std::uint8_t b) { return b != line_feed; }

}  // namespace

TextReader& shared_text_reader() { return tagwrite_reader; }

bool open_text_reader(TextReader& reader, const Text& path) {
    reader.file = platform::open_read(path);
    reader.position = 0;
    reader.filled = 0;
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
    if (!fill(reader)) return true;
    return reader.buffer[reader.position] == end_of_file;
}

bool read_byte(TextReader& reader, std::uint8_t& byte) {
    if (!fill(reader)) return false;
    byte = reader.buffer[reader.position++];
    return true;
}

Text read_line(TextReader& reader, LineEnds ends) {
    Text line;
    std::uint32_t run_length = 0;
    if (ends == LineEnds::cr_or_lf) {
        int last = take_run<ordinary_cr_or_lf>(reader, line, run_length);
        if (last == end_of_file) {
            // Ctrl-Z ends the file: nothing after it is read.
            reader.position = reader.filled;
            reader.stopped = true;
        } else if (last == carriage_return && fill(reader) && reader.buffer[reader.position] == line_feed) {
            ++reader.position;  // the LF belongs to the line end
        }
        return line;
    }
    int last = take_run<not_line_feed>(reader, line, run_length);
    // A CR just before the LF is part of a CR LF line end, not of the text; it is
    // in the line only when the whole run fitted.
    if (last == line_feed && run_length <= Text::capacity && line.back() == static_cast<char>(carriage_return))
        line.truncate(line.size() - 1);
    return line;
}
