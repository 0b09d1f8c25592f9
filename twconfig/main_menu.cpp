#include "twconfig/main_menu.h"

#include "platform/platform.h"
#include "shared/path_helpers.h"
#include "twconfig/line_editor.h"
#include "twconfig/option_screens.h"
#include "twconfig/screen_kit.h"

ConfigBlock config;
bool block_existed = false;
std::uint8_t menu_index = 1;

namespace {

constexpr char version[] = "v1.00";
constexpr char line_char = '\xC4';
constexpr std::uint8_t line_attribute = 1;    // blue on black
constexpr std::uint8_t title_attribute = 15;  // white on black
constexpr std::uint8_t value_attribute = 3;   // cyan on black

constexpr const char* main_labels[6] = {
    "Archivers path:", "   Editor name:", "  Text options:",
    " Retrieve .ADS:", " Retrieve .SDA:", "    Extensions:",
};

constexpr const char* help_texts[2][6] = {
    {
        "The location of your archiving programs  (ex: C:\\UTIL\\ARCHIVE)",
        "     Path and name of external editor  (BLANK to disable)     ",
        "      Press <ENTER> to change AllFiles/Files.BBS options      ",
        "     Should Tagwright import .ADS files for .LHA files?      ",
        "     Should Tagwright import .SDA files for .SDN files?      ",
        "              Press <ENTER> to choose extensions              ",
    },
    {
        "      Should Tagwright get descriptions from Files.BBS?      ",
        "         Location of allfiles list (BLANK to disable)         ",
        "     Files.BBS name column offset (start)  (Default is 1)     ",
        " Files.BBS description column offset (start)  (Default is 14) ",
        "      Allfiles name column offset (start) (Default is 1)      ",
        "  Allfiles description column offset (start) (Default is 31)  ",
    },
};
constexpr int help_width = 62;  // columns 10 to 71, the help box's inner width

constexpr const char* welcome_lines[] = {
    "PLEASE  read the documentation  before using this program.  It explains many",
    "options you won't be able to configure correctly without reading it.  If you",
    "haven't already, it may be 5-10 of the most exciting minutes of your life!!!",
    "It's quite small, and a bit humorous.  This screen will be shown  only once.",
};

void write_repeated(int x, int y, int count, char c) {
    platform::console_goto(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y));
    repeat_char(count, c);
}

// A save that failed must not pass for one: the sysop sees it before the program
// ends, in the style of the other warnings, and the exit code says so too.
constexpr char not_saved[] = "Warning: Settings NOT saved! Press a key";
constexpr std::uint8_t not_saved_colour = 14, not_saved_background = 4;
constexpr std::uint8_t not_saved_text_attribute = 0x4E;  // yellow on red
constexpr std::uint8_t save_failed_exit_code = 1;

bool save_config() {
    return block_existed ? write_config_block(config) : append_config_block(config);
}

void show_save_failure() {
    constexpr int width = sizeof not_saved - 1;
    constexpr int x1 = (screen_columns - width - 5) / 2;
    draw_box(x1, 7, x1 + width + 5, 9, not_saved_colour, not_saved_background);
    platform::console_set_attribute(not_saved_text_attribute);
    write_at(x1 + 3, 8, not_saved);
    read_key();
}

void edit_archivers_path() {
    Text path = edit_field(ConfigText::capacity, config_text(config.archivers_path), 27, 7, true);
    set_config_text(config.archivers_path, add_backslash(path));  // cut to 40 on the way in
    warn_if_not_directory(config_text(config.archivers_path));
}

void edit_editor_name() {
    set_config_text(config.editor_name, edit_field(ConfigText::capacity, config_text(config.editor_name), 27, 8, false));
    if (config.editor_name.length != 0) warn_if_no_file(config_text(config.editor_name));
}

}  // namespace

void show_fatal_message(const Text& message) {
    platform::console_clear();
    platform::console_set_attribute(15);
    write_at(1, 1, "The Tagwright Configuration ");
    platform::console_write(version);
    platform::console_write(" for RA 2");
    write_repeated(1, 2, screen_columns, line_char);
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
    platform::console_write(version);
    platform::console_write(" for RA 2!");
    for (int i = 0; i < 4; ++i) write_at(1, 4 + i, welcome_lines[i]);
    read_key();
}

void draw_main_frame() {
    platform::console_clear();
    platform::console_set_attribute(line_attribute);
    write_repeated(1, 1, 27, line_char);
    platform::console_write("\xB4");
    platform::console_set_attribute(title_attribute);
    platform::console_write(" Tagwright Setup ");
    platform::console_write(version);
    platform::console_write(" ");
    platform::console_set_attribute(line_attribute);
    platform::console_write("\xC3");
    repeat_char(28, line_char);  // columns 53 to 80

    platform::console_set_attribute(7);
    for (int y = 2; y <= 24; ++y) write_repeated(1, y, screen_columns, '\xB1');

    platform::console_set_attribute(line_attribute);
    write_repeated(1, 25, 28, line_char);
    platform::console_write("\xB4");
    platform::console_set_attribute(title_attribute);
    platform::console_write(" <ESC> when finished ");
    platform::console_set_attribute(line_attribute);
    platform::console_write("\xC3");
    repeat_char(29, line_char);  // to column 80; the console never scrolls on it

    draw_box(8, 5, 73, 14, 11, 0);
    draw_box(8, 19, 73, 21, 13, 0);
}

void draw_main_item(std::uint8_t n, bool highlighted) {
    select_item_colour(highlighted);
    write_at(11, n + 6, main_labels[n - 1]);
    platform::console_set_attribute(value_attribute);
    platform::console_write(" ");
    switch (n) {
    case 1: platform::console_write(config_text(config.archivers_path)); break;
    case 2: platform::console_write(config_text(config.editor_name)); break;
    case 4: print_yes_no(config.retrieve_ads); break;
    case 5: print_yes_no(config.retrieve_sda); break;
    default: break;
    }
}

void show_help(std::uint8_t screen, std::uint8_t n) {
    if (screen < 1 || screen > 2 || n < 1 || n > 6) return;
    const char* help = help_texts[screen - 1][n - 1];
    write_at(10, 20, help);
    int length = 0;
    while (help[length] != '\0') ++length;
    repeat_char(help_width - length, ' ');
}

void main_menu() {
    set_cursor_shape(cursor_shape::hidden);
    draw_main_frame();
    menu_index = 1;
    for (std::uint8_t n = 2; n <= 6; ++n) draw_main_item(n, false);
    draw_main_item(1, true);
    show_help(1, 1);
    for (std::uint16_t k = 0; k != key::esc;) {
        k = read_key();
        if (k == key::enter) {
            switch (menu_index) {
            case 1: edit_archivers_path(); break;
            case 2: edit_editor_name(); break;
            case 3: text_options_screen(); break;
            case 4: toggle_at(27, 10, config.retrieve_ads); break;
            case 5: toggle_at(27, 11, config.retrieve_sda); break;
            case 6: extension_grid_screen(); break;
            default: break;
            }
        } else if (k == key::down || k == key::up) {
            draw_main_item(menu_index, false);
            cycle_index(1, 6, k == key::down, menu_index);
            show_help(1, menu_index);
            draw_main_item(menu_index, true);
        }
    }
}

void twconfig_program() {
    bool path_fits = init_own_program_path();
    detect_video_segment();
    line_editor_start();
    platform::console_set_attribute(15);
    platform::console_clear();
    if (!path_fits) show_fatal_message("The path of TAGWRITE.EXE passes 128 characters; use a drive letter");
    if (!file_exists(directory_of(platform::program_path()) + "TAGWRITE.EXE"))
        show_fatal_message("TAGWRITE.EXE must be in the same directory as TWCONFIG.EXE for configuration!");
    block_existed = config_block_present();
    if (block_existed) {
        read_config_block(config);
    } else {
        show_welcome();
        config = creation_config_block();
    }
    main_menu();
    bool saved = save_config();
    if (!saved) show_save_failure();
    // The attribute the screen had at start first, so that the clear leaves the
    // screen (and the prompt after it) in the colours it was found in.
    platform::console_set_attribute(platform::console_start_attribute());
    platform::console_clear();
    set_cursor_shape(cursor_shape::underline);
    platform::end_program(saved ? 0 : save_failed_exit_code);
}
