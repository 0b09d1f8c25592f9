#include "tagwrite/archive_import.h"

#include "platform/platform.h"
#include "shared/file_manager_contract.h"
#include "shared/path_helpers.h"
#include "tagwrite/run_state.h"
#include "tagwrite/text_reader.h"
#include "tagwrite/text_writer.h"

namespace {

constexpr std::size_t longest_program_path = 79;
constexpr std::uint8_t archiver_attribute = 14;  // yellow on black
constexpr char requested_files[] = " file_id.diz desc.sdi";
constexpr char first_choice[] = "FILE_ID.DIZ";
constexpr char second_choice[] = "DESC.SDI";

// RA's folder as a current directory: without the final backslash, except at a
// drive's root, which only the backslash names.
Text ra_folder() {
    Text folder = strip_backslash(run.ra_dir);
    if (folder.empty() || folder.back() == ':') return run.ra_dir;
    return folder;
}

// Only a plain file left by the archiver counts. A link, which an archive can
// carry, is removed (the link itself, never what it names) and never read, so
// nothing outside the archive can become a public description.
bool description_file_left(const Text& path) {
    if (platform::is_regular_file(path)) return true;
    platform::delete_file(path);
    return false;
}

// A description file of blanks and line ends only, up to a Ctrl-Z, holds no
// text: importing it would replace a description by nothing.
bool holds_text(const Text& path) {
    TextReader& reader = shared_text_reader();
    if (!open_text_reader(reader, path)) return false;
    bool text = false;
    std::uint8_t byte = 0;
    while (!text && read_byte(reader, byte) && byte != 0x1A) text = byte != ' ' && byte != '\r' && byte != '\n';
    close_text_reader(reader);
    return text;
}

// A description file that may be imported; one without text is removed, so the
// next source is tried.
bool usable_description(const Text& path) {
    if (!description_file_left(path)) return false;
    if (holds_text(path)) return true;
    platform::delete_file(path);
    return false;
}

void note_written(CopyResult result) {
    if (result == CopyResult::copied) run.description_written = true;
    if (result == CopyResult::write_failed) run.description_written = false;
}

}  // namespace

CopyResult copy_text_file(bool delete_source, const Text& source, const Text& destination, bool lf_only) {
    TextReader& reader = shared_text_reader();
    TextWriter& writer = shared_text_writer();
    LineEnds ends = lf_only ? LineEnds::lf_only : LineEnds::cr_or_lf;
    CopyResult result = CopyResult::nothing_read;
    if (open_text_reader(reader, source)) {
        create_text_writer(writer, destination);
        // An empty source, or one whose Ctrl-Z stands where the first line would
        // begin, gives an empty copy.
        for (bool first = true; !source_ended(reader); first = false) {
            if (!first) write_text(writer, "\r\n");
            write_text(writer, read_line(reader, ends));
        }
        close_text_reader(reader);
        result = close_text_writer(writer) ? CopyResult::copied : CopyResult::write_failed;
    }
    if (delete_source) platform::delete_file(source);
    return result;
}

bool start_program(const Text& program, const Text& command_tail) {
    if (program.size() > longest_program_path || command_tail.size() > platform::command_tail_limit) return false;
    return platform::run_program(program, command_tail);
}

bool tail_argument(std::string_view before, const Text& path, std::size_t after, Text& tail) {
    // Only a host path can hold a blank.
    bool quoted = platform::long_names && contract::name_needs_quotes(path.view());
    std::size_t length = before.size() + path.size() + (quoted ? 2 : 0);
    // Cut short, the path could name another file.
    if (length + after > platform::command_tail_limit) return false;
    tail = before;
    if (quoted) tail.push_back('"');
    tail.append(path.view());
    if (quoted) tail.push_back('"');
    return true;
}

void run_target_archiver(const Text& archiver, std::string_view options) {
    Text arguments;
    if (tail_argument(options, run.target_path, sizeof requested_files - 1, arguments)) run_archiver(archiver, arguments);
}

void run_archiver(const Text& archiver, const Text& arguments) {
    Text start_directory = platform::current_directory();
    Text first = run.ra_dir + first_choice, second = run.ra_dir + second_choice;
    // Whatever an earlier run left goes first, links included.
    platform::delete_file(first);
    platform::delete_file(second);

    Text program = config_text(run.config.archivers_path) + archiver;
    // A tail that does not fit whole would lose the names asked for, and the
    // archiver would unpack everything into RA's folder.
    bool fits = arguments.size() + sizeof requested_files - 1 <= platform::command_tail_limit &&
                program.size() <= longest_program_path;
    if (fits && file_exists(program) && platform::change_directory(ra_folder())) {
        platform::console_set_attribute(archiver_attribute);
        platform::console_write("Executing: ");
        platform::console_write(program);
        platform::console_write("\r\n");
        start_program(program, arguments + requested_files);
    }

    // Pointers, not copies: this frame sits on the DOS stack while the archiver runs.
    const Text* found = nullptr;
    const char* found_name = nullptr;
    if (usable_description(first)) {
        found = &first;
        found_name = first_choice;
    } else if (usable_description(second)) {
        found = &second;
        found_name = second_choice;
    }
    if (found) {
        platform::console_write("Found ");
        platform::console_write(found_name);
        platform::console_write(" in file ");
        platform::console_write(run.target_path);
        platform::console_write("\r\n");
        note_written(copy_text_file(true, *found, description_buffer_path(), false));
    }
    platform::change_directory(start_directory);
}

void use_companion_file(const Text& companion, bool lf_only) {
    CopyResult result = copy_text_file(false, companion, description_buffer_path(), lf_only);
    note_written(result);
    // What the sysop edits is only worth editing when it will be imported.
    Text editor = config_text(run.config.editor_name);
    Text tail;
    if (result == CopyResult::copied && !editor.empty() && tail_argument("", description_buffer_path(), 0, tail))
        start_program(editor, tail);
}
