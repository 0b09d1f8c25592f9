/*
 * Carries one file's description through two runs of the program, told apart by a marker file on
 * disk. Without the marker, the run queues the export keys and its own hotkey, creates the marker
 * and returns. With it, the run removes the marker, reads the exported buffer, has the target
 * described and queues the keys that import the result. Both rely on the run state that start-up
 * has filled.
 */
#include "tagwrite/pass_protocol.h"

#include "platform/platform.h"
#include "shared/file_manager_contract.h"
#include "shared/path_helpers.h"
#include "tagwrite/dispatcher.h"
#include "tagwrite/keyboard_injection.h"
#include "tagwrite/run_state.h"

namespace {

constexpr char carriage_return = 13;
constexpr char end_of_file = 26;

// The buffer's first line; a buffer that cannot be read gives the empty line.
Text read_first_line(const Text& path) {
    Text line;
    platform::File file = platform::open_read(path);
    if (file == platform::no_file) return line;
    char chunk[128];
    for (;;) {
        std::int32_t got = platform::file_read(file, chunk, sizeof chunk);
        if (got <= 0) break;
        for (std::int32_t i = 0; i < got; ++i) {
            // The line ends before the CR or Ctrl-Z, so a buffer that starts with either gives the
            // empty line, and one without them gives all its text.
            if (chunk[i] == carriage_return || chunk[i] == end_of_file) {
                platform::file_close(file);
                return line;
            }
            line.push_back(chunk[i]);  // past 255 the rest of the line is dropped
        }
    }
    platform::file_close(file);
    return line;
}

void push_keys(const std::uint16_t* sequence, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) push_key(sequence[i]);
}

void empty_buffer() {
    platform::File file = platform::create_file(description_buffer_path());
    platform::file_close(file);
}

}  // namespace

bool is_placeholder(const Text& first_line, const Text& target_name) {
    return contract::is_placeholder(first_line.view(), target_name.view());
}

void start_pass_one() {
    delete_if_exists(description_buffer_path());
    push_keys(contract::export_keys, sizeof contract::export_keys / sizeof *contract::export_keys);
    // The hotkey goes in behind the export keys, so the program is called again only once the
    // export has been asked for.
    push_key(hotkey_keys[run.hotkey_number]);
    platform::file_close(platform::create_file(import_marker_path()));
}

void finish_pass_two() {
    if (run.description_written) {
        push_keys(contract::import_keys, sizeof contract::import_keys / sizeof *contract::import_keys);
        if (run.has_existing_description) push_key(contract::replace_key);
    }
    push_key(contract::next_file_key);
    push_key(hotkey_keys[run.hotkey_number]);
    platform::end_program(run.write_failed ? contract::write_failed_exit_code : 0);
}

void run_pass_protocol() {
    if (!file_exists(import_marker_path())) {
        start_pass_one();
        return;
    }
    // Removed before any other work, so that the marker of this file cannot make the next file's
    // run skip pass one.
    platform::delete_file(import_marker_path());
    if (!file_exists(description_buffer_path())) {
        start_pass_one();
        platform::end_program(0);
    }
    run.buffer_first_line = read_first_line(description_buffer_path());
    run.has_existing_description = !is_placeholder(run.buffer_first_line, run.target_name);
    // The first line must be read by now, because this discards the buffer's content.
    if (!run.has_existing_description) empty_buffer();
    describe_target();
    finish_pass_two();
}
