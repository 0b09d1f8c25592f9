#include "tagwrite/merges.h"

#include "platform/platform.h"
#include "tagwrite/run_state.h"
#include "tagwrite/text_reader.h"
#include "tagwrite/text_writer.h"

namespace {

constexpr std::uint8_t carriage_return = 13, line_feed = 10, end_of_file = 26;
constexpr char crlf[] = "\r\n";
constexpr char staging_name[] = "TAGWRITE.$$$";

Text staging_path() { return run.ra_dir + staging_name; }

// Copies the buffer's bytes after its first line end (CR, and an LF just after it)
// up to the end or a Ctrl-Z, as the pass protocol read that first line.
KeptLines set_kept_lines_aside() {
    KeptLines kept;
    TextReader& reader = shared_text_reader();
    if (!open_text_reader(reader, description_buffer_path())) return kept;
    std::uint8_t byte = 0;
    bool more = read_byte(reader, byte);
    while (more && byte != carriage_return && byte != end_of_file) more = read_byte(reader, byte);
    if (more && byte == carriage_return) {
        more = read_byte(reader, byte);
        if (more && byte == line_feed) more = read_byte(reader, byte);
        if (more && byte != end_of_file) {
            kept.present = true;
            TextWriter& writer = shared_text_writer();
            create_text_writer(writer, staging_path());
            do write_byte(writer, byte);
            while (read_byte(reader, byte) && byte != end_of_file);
            kept.lost = !close_text_writer(writer);
        }
    }
    close_text_reader(reader);
    return kept;
}

// Writes line (and CR LF when ends_with_line_end) as the whole new description,
// followed by the kept lines of an existing description. description_written
// tells afterwards whether the buffer got all of it.
void write_description(const KeptLines& kept, const Text& line, bool ends_with_line_end) {
    if (kept.lost) return;
    TextWriter& writer = shared_text_writer();
    create_text_writer(writer, description_buffer_path());
    write_text(writer, line);
    if (ends_with_line_end) write_text(writer, crlf);
    if (kept.present) {
        if (!ends_with_line_end) write_text(writer, crlf);
        TextReader& reader = shared_text_reader();
        if (open_text_reader(reader, staging_path())) {
            std::uint8_t byte = 0;
            while (read_byte(reader, byte)) write_byte(writer, byte);
            close_text_reader(reader);
        } else {
            writer.ok = false;
        }
    }
    run.description_written = close_text_writer(writer);
}

// Anywhere in the real description; an empty text is never contained, and the
// placeholder holds no description to contain anything.
bool in_description(const Text& text) {
    return run.has_existing_description && !text.empty() && run.buffer_first_line.contains(text);
}

Text tag_in_front(const Text& tag) {
    return run.has_existing_description ? tag + " " + run.buffer_first_line : tag;
}

}  // namespace

KeptLines begin_merge() { return run.has_existing_description ? set_kept_lines_aside() : KeptLines(); }

void end_merge(const KeptLines& kept) {
    if (kept.present) platform::delete_file(staging_path());
}

void merge_picture(const KeptLines& kept, PictureDescriber describe) {
    Text width, height, colours;
    Text tag = describe(run.target_path, width, height, colours);
    if (tag.empty()) return;  // not recognised: the buffer stays as it is
    bool mentioned = in_description(width) && in_description(height) && in_description(colours);
    write_description(kept, mentioned ? run.buffer_first_line : tag_in_front(tag), false);
}

void merge_sound(const KeptLines& kept, SoundDescriber describe) {
    Text tag = describe(run.target_path);
    if (tag.empty()) return;  // not recognised: the buffer stays as it is
    write_description(kept, in_description(tag) ? run.buffer_first_line : tag_in_front(tag), false);
}

#ifndef TAGWRIGHT_DOS
void merge_song(const KeptLines& kept, SoundDescriber describe, SoundDescriber read_credit) {
    Text tag = describe(run.target_path);
    if (tag.empty()) return;
    Text line = in_description(tag) ? run.buffer_first_line : tag_in_front(tag);
    std::size_t behind = line.view().find(tag.view()) + tag.size();
    bool nothing_behind = line.view().find_first_not_of(' ', behind) == std::string_view::npos;
    if (read_credit && nothing_behind) {
        Text credit = read_credit(run.target_path);
        if (!credit.empty()) line = line.part(0, behind) + " " + credit;
    }
    write_description(kept, line, false);
}
#endif

Text cleaned_title(Text title) {
    for (std::size_t i = 0; i < title.size(); ++i) {
        std::uint8_t byte = static_cast<std::uint8_t>(title[i]);
        if (byte < 32 || byte == 127) title[i] = ' ';
    }
    std::size_t end = title.size();
    while (end > 0 && title[end - 1] == ' ') --end;
    title.truncate(end);
    return title;
}

void merge_title(const KeptLines& kept, std::string_view lead, const Text& title) {
    if (!run.has_existing_description) {
        write_description(kept, Text(lead) + title, true);
        return;
    }
    if (title.empty()) return;  // nothing to add to the description there is
    write_description(kept, in_description(title) ? run.buffer_first_line : run.buffer_first_line + " (" + title + ")",
                      true);
}
