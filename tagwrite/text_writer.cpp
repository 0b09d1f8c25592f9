#include "tagwrite/text_writer.h"

namespace {

TextWriter tagwrite_writer;

void flush(TextWriter& writer) {
    if (writer.filled == 0) return;
    if (writer.ok) writer.ok = platform::file_write(writer.file, writer.buffer, writer.filled);
    writer.filled = 0;
}

}  // namespace

TextWriter& shared_text_writer() { return tagwrite_writer; }

bool create_text_writer(TextWriter& writer, const Text& path) {
    writer.file = platform::create_file(path);
    writer.ok = writer.file != platform::no_file;
    writer.filled = 0;
    return writer.ok;
}

void write_byte(TextWriter& writer, std::uint8_t byte) {
    if (writer.filled == sizeof writer.buffer) flush(writer);
    writer.buffer[writer.filled++] = byte;
}

void write_text(TextWriter& writer, std::string_view bytes) {
    for (char c : bytes) write_byte(writer, static_cast<std::uint8_t>(c));
}

bool close_text_writer(TextWriter& writer) {
    flush(writer);
    platform::file_close(writer.file);
    writer.file = platform::no_file;
    bool ok = writer.ok;
    writer.ok = false;
    return ok;
}
