/*
 * Prepares the run state that the rest of the program works from, and ends the program when
 * something needed is missing. RA's folder comes first, because the paths of the buffer and the
 * marker are built on it. The modifier keys are looked at next, then the configuration block is
 * read, and last the arguments are checked and the target path is split. Failed checks go to the
 * fatal-message screen, which does not return, so the steps behind a check can rely on it.
 */
#include "tagwrite/startup.h"

#include <tagwright_version.h>

#include "platform/platform.h"
#include "shared/file_manager_contract.h"
#include "shared/path_helpers.h"
#include "tagwrite/run_state.h"

RunState run;

Text description_buffer_path() { return run.ra_dir + contract::description_buffer_name; }
Text import_marker_path() { return run.ra_dir + contract::import_marker_name; }

namespace {

using contract::bios::shift_flags, contract::bios::right_shift_bit, contract::bios::left_shift_bit,
    contract::bios::ctrl_bit, contract::bios::alt_bit;

constexpr char ra_missing[] = "For TAGWRIGHT to work, you must have your RA environment set\n\r  Ex. SET RA=C:\\RA";
constexpr char no_block[] = "Please run TWCONFIG.EXE to configure Tagwright!!!";
constexpr char path_too_long[] = "The path of TAGWRITE.EXE passes 128 characters; reach its folder through a drive letter";
constexpr char bad_parameters[] = "Incorrect Parameters.  Read documentation for details";

bool shift_bit(std::uint8_t bit) { return (platform::bda_read_byte(shift_flags) & bit) != 0; }

// Whole decimal number after leading blanks, else 0; only the low 8 bits are kept.
std::uint8_t hotkey_from_text(const Text& text) {
    // " 3" gives 3, while "3x" or a blank behind the digit gives 0, which start-up turns down as
    // outside 1 to 5.
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    if (i == text.size()) return 0;
    std::uint8_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return 0;
        value = static_cast<std::uint8_t>(value * 10 + (text[i] - '0'));
    }
    return value;
}

void run_configuration_program() {
    Text twconfig = directory_of(platform::program_path()) + "TWCONFIG.EXE";
    platform::run_program(twconfig, Text());  // a failed start is ignored
}

}  // namespace

bool ctrl_held() { return shift_bit(ctrl_bit); }
bool alt_held() { return shift_bit(alt_bit); }
bool shift_held() { return shift_bit(left_shift_bit | right_shift_bit); }

void reset_files() {
    delete_if_exists(description_buffer_path());
    delete_if_exists(import_marker_path());
}

void show_fatal_message(const Text& message) {
    // The mask drops the attribute's top bit before the screen is cleared with it.
    platform::console_set_attribute(platform::console_start_attribute() & 0x7F);
    platform::console_clear();
    platform::console_set_attribute(15);
    platform::console_write("The Tagwright " TAGWRIGHT_VERSION_DOS " for RA 2\r\n");
    char separator[77];
    for (char& c : separator) c = static_cast<char>(0xC4);
    // The array has no closing NUL, so its length is passed along.
    platform::console_write(std::string_view(separator, sizeof separator));
    platform::console_write("\r\n\xFE ");
    platform::console_write(message);
    platform::console_write("\r\n\xFE Press <ENTER> to exit.\r\n");
    platform::console_read_line();
    platform::end_program(0);
}

void split_target_path(const Text& path) {
    run.target_path = path;
    // A path shorter than three characters gives all it has.
    std::size_t from = path.size() >= 3 ? path.size() - 3 : 0;
    // "C:\B.IT" gives ".IT": the dot stays in when the extension has two letters.
    run.target_extension = upcase_text(path.part(from, 3));
    run.last_backslash_pos = 0;
    for (std::size_t i = path.size(); i > 0; --i) {
        if (path[i - 1] == '\\') {
            // Being 1-based, the position is also the 0-based index of the name's first character.
            // In "C:\GAMES\A.ZIP" it is 9, so the name is "A.ZIP" and the folder "C:\GAMES\". At 0
            // the whole path is the name and the folder is empty.
            run.last_backslash_pos = static_cast<std::uint16_t>(i);
            break;
        }
    }
    run.target_name = path.part(run.last_backslash_pos);
    run.target_dir = path.part(0, run.last_backslash_pos);
    run.target_stem.clear();
    // DOS names hold one dot; a long name on the host may hold several, and its
    // stem (where a companion's extension goes) runs to the last.
    for (std::size_t i = run.last_backslash_pos; i < path.size(); ++i) {
        if (path[i] == '.') {
            run.target_stem = path.part(0, i + 1);
            if (!platform::long_names) break;
        }
    }
}

void startup() {
    run.description_written = false;
    run.ra_dir = platform::environment("RA");
    if (run.ra_dir.empty()) show_fatal_message(ra_missing);
    run.ra_dir = add_backslash(run.ra_dir);

    if (ctrl_held()) {
        if (alt_held()) {  // Alt before Shift: Ctrl+Alt+Shift is a reset
            reset_files();
            platform::end_program(0);
        }
        // Unlike the reset, this does not end the run: start-up goes on to the checks below, and
        // the configuration block is read only after this call.
        if (shift_held()) run_configuration_program();
    }

    if (own_program_path().empty()) show_fatal_message(path_too_long);
    if (!config_block_present()) show_fatal_message(no_block);
    read_config_block(run.config);

    Text first = platform::argument(1), second = platform::argument(2);
    run.hotkey_number = hotkey_from_text(second);
    // The range matters beyond this point, as the pass protocol uses the number as an index into
    // the hotkey table without testing it again.
    if (first.empty() || second.empty() || run.hotkey_number < 1 || run.hotkey_number > 5)
        show_fatal_message(bad_parameters);
    split_target_path(first);
}
