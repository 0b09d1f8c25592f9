/*
 * Gathers bytes into blocks for the platform layer and remembers the first failed write until the
 * end. Writes return nothing, so a caller must create, write and then close: the close sends the
 * last partial block and gives the verdict.
 */
#include "tagwrite/text_writer.h"

#include "tagwrite/run_state.h"

namespace {

TextWriter tagwrite_writer;

void flush(TextWriter& writer) {
    if (writer.filled == 0) return;
    // After a failure the bytes are dropped, yet the buffer is still emptied, so write_byte keeps
    // finding room.
    if (writer.ok) writer.ok = platform::file_write(writer.file, writer.buffer, writer.filled);
    writer.filled = 0;
}

void report_write_failure(const char* name) {
    run.write_failed = true;
    platform::console_write("\r\nCannot write ");
    platform::console_write(run.ra_dir);
    platform::console_write(name);
    platform::console_write(": ");
    platform::console_write(platform::file_error_reason());
    platform::console_write("; the description stays as it was\r\n");
}

}  // namespace

TextWriter& shared_text_writer() { return tagwrite_writer; }

bool create_text_writer(TextWriter& writer, const Text& path) {
    // Keeping the whole path would cost the DOS program memory it does not have.
    std::size_t from = path.size();
    while (from > 0 && path[from - 1] != '\\') --from;
    std::size_t length = 0;
    // Stops at 12 characters to leave room for the closing zero; "C:\RA\DESC.SDI" starts at 6 and
    // gives "DESC.SDI".
    for (; from + length < path.size() && length + 1 < sizeof writer.name; ++length) writer.name[length] = path[from + length];
    writer.name[length] = 0;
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
    // The close comes first in the condition so that an earlier failed write cannot skip it.
    bool ok = platform::file_close(writer.file) && writer.ok;
    writer.file = platform::no_file;
    writer.ok = false;
    if (!ok) report_write_failure(writer.name);
    return ok;
}
