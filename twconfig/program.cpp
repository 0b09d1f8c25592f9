#include "twconfig/program.h"

#include "platform/platform.h"
#include "shared/config_block.h"
#include "shared/path_helpers.h"
#include "twconfig/colours.h"
#include "twconfig/line_editor.h"
#include "twconfig/main_menu.h"
#include "twconfig/screen_kit.h"

namespace {

constexpr const char* welcome_lines[] = {
    "PLEASE  read the documentation  before using this program.  It explains many",
    "options you won't be able to configure correctly without reading it.  If you",
    "haven't already, it may be 5-10 of the most exciting minutes of your life!!!",
    "It's quite small, and a bit humorous.  This screen will be shown  only once.",
};

// A save that failed must not pass for one: the sysop sees it before the program
// ends, in the style of the other warnings, and the exit code says so too.
constexpr char not_saved[] = "Warning: Settings NOT saved! Press a key";
constexpr std::uint8_t save_failed_exit_code = 1;

// The settings being edited, for the whole run.
ConfigBlock block;

[[noreturn]] void show_fatal_message(const Text& message) {
    platform::console_clear();
    platform::console_set_attribute(title_attribute);
    write_at(1, 1, "The Tagwright Configuration ");
    platform::console_write(twconfig_version);
    platform::console_write(" for RA 2");
    write_repeated(1, 2, screen_columns, '\xC4');
    // Each line placed by position: a full row must not leave an empty one behind it.
    write_at(1, 3, "\xFE ");
    platform::console_write(message);
    write_at(1, 4, "\xFE Press <ENTER> to exit.");
    platform::console_goto(1, 5);
    platform::console_read_line();
    platform::end_program(0);
}

void show_welcome() {
    write_at(1, 2, "Welcome to the Tagwright Configuration ");
    platform::console_write(twconfig_version);
    platform::console_write(" for RA 2!");
    for (int i = 0; i < 4; ++i) write_at(1, 4 + i, welcome_lines[i]);
    read_key();
}

bool save_config(const ConfigBlock& block, bool block_existed) {
    return block_existed ? write_config_block(block) : append_config_block(block);
}

void show_save_failure() {
    constexpr int width = sizeof not_saved - 1;
    constexpr int x1 = (screen_columns - width - 5) / 2;
    draw_box(x1, 7, x1 + width + 5, 9, warning_colour, warning_background);
    platform::console_set_attribute(warning_text_attribute);
    write_at(x1 + 3, 8, not_saved);
    read_key();
}

}  // namespace

void twconfig_program() {
    bool path_fits = init_own_program_path();
    detect_video_segment();
    line_editor_start();
    platform::console_set_attribute(title_attribute);
    platform::console_clear();
    if (!path_fits) show_fatal_message("The path of TAGWRITE.EXE passes 128 characters; use a drive letter");
    if (!file_exists(directory_of(platform::program_path()) + "TAGWRITE.EXE"))
        show_fatal_message("TAGWRITE.EXE must be in the same directory as TWCONFIG.EXE for configuration!");
    bool block_existed = config_block_present();
    if (block_existed) {
        read_config_block(block);
    } else {
        show_welcome();
        block = creation_config_block();
    }
    main_menu(block);
    bool saved = save_config(block, block_existed);
    if (!saved) show_save_failure();
    // The attribute the screen had at start first, so that the clear leaves the
    // screen (and the prompt after it) in the colours it was found in.
    platform::console_set_attribute(platform::console_start_attribute());
    platform::console_clear();
    set_cursor_shape(cursor_shape::underline);
    platform::end_program(saved ? 0 : save_failed_exit_code);
}
