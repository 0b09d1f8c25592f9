/*
 * Draws the frame and six entries once, then handles one key at a time until Esc. Up and Down move
 * the highlight and the help text together, and Enter edits, flips or opens the entry at index.
 * Changes go straight into the caller's block, in memory only, so leaving with Esc keeps them. The
 * value attribute stays current between keys, because toggled flags and help text are written in
 * whatever attribute is set.
 */
#include "twconfig/main_menu.h"

#include <tagwright_version.h>

#include "platform/platform.h"
#include "shared/path_helpers.h"
#include "shared/pc_keys.h"
#include "twconfig/colours.h"
#include "twconfig/line_editor.h"
#include "twconfig/option_screens.h"
#include "twconfig/screen_kit.h"

const char twconfig_version[] = "v" TAGWRIGHT_VERSION_DOS;

namespace {

constexpr char line_char = '\xC4';

// Each label is 15 characters, so from column 11 it ends at 25 and, after one space, the values
// start at 27, the column that the edit and toggle calls use.
constexpr const char* main_labels[6] = {
    "Archivers path:", "   Editor name:", "  Text options:",
    " Retrieve .ADS:", " Retrieve .SDA:", "    Extensions:",
};

constexpr const char* main_help[6] = {
    "The location of your archiving programs  (ex: C:\\UTIL\\ARCHIVE)",
    "     Path and name of external editor  (BLANK to disable)     ",
    "      Press <ENTER> to change AllFiles/Files.BBS options      ",
    "     Should Tagwright import .ADS files for .LHA files?      ",
    "     Should Tagwright import .SDA files for .SDN files?      ",
    "              Press <ENTER> to choose extensions              ",
};

void draw_main_frame() {
    platform::console_clear();
    platform::console_set_attribute(line_attribute);
    // The row reaches column 80 only with a five-character version: 27 + 1 + 17 + 5 + 1 + 1 + 28.
    write_repeated(1, 1, 27, line_char);
    platform::console_write("\xB4");
    platform::console_set_attribute(title_attribute);
    platform::console_write(" Tagwright Setup ");
    platform::console_write(twconfig_version);
    platform::console_write(" ");
    platform::console_set_attribute(line_attribute);
    platform::console_write("\xC3");
    repeat_char(28, line_char);  // columns 53 to 80

    platform::console_set_attribute(plain_attribute);
    for (int y = 2; y <= 24; ++y) write_repeated(1, y, screen_columns, '\xB1');

    platform::console_set_attribute(line_attribute);
    write_repeated(1, 25, 28, line_char);
    platform::console_write("\xB4");
    platform::console_set_attribute(title_attribute);
    platform::console_write(" <ESC> when finished ");
    platform::console_set_attribute(line_attribute);
    platform::console_write("\xC3");
    repeat_char(29, line_char);  // to column 80; the console never scrolls on it

    // The backdrop must be there already, since the boxes' shadows recolour the characters they
    // find on the screen.
    draw_box(8, 5, 73, 14, 11, 0);
    draw_box(8, 19, 73, 21, 13, 0);
}

void draw_main_item(const ConfigBlock& block, std::uint8_t n, bool highlighted) {
    select_item_colour(highlighted);
    write_at(11, n + 6, main_labels[n - 1]);
    platform::console_set_attribute(value_attribute);
    platform::console_write(" ");
    switch (n) {
    case 1: platform::console_write(config_text(block.archivers_path)); break;
    case 2: platform::console_write(config_text(block.editor_name)); break;
    case 4: print_yes_no(block.retrieve_ads); break;
    case 5: print_yes_no(block.retrieve_sda); break;
    default: break;
    }
}

void edit_archivers_path(ConfigBlock& block) {
    Text path = edit_field(ConfigText::capacity, config_text(block.archivers_path), 27, 7, true);
    set_config_text(block.archivers_path, add_backslash(path));  // cut to 40 on the way in
    // Checks the stored text, after the backslash and the cut, not the text as typed.
    warn_if_not_directory(config_text(block.archivers_path));
}

void edit_editor_name(ConfigBlock& block) {
    set_config_text(block.editor_name, edit_field(ConfigText::capacity, config_text(block.editor_name), 27, 8, false));
    // A blank name turns the editor off, so there is no file to look for.
    if (block.editor_name.length != 0) warn_if_no_file(config_text(block.editor_name));
}

}  // namespace

void main_menu(ConfigBlock& block) {
    set_cursor_shape(cursor_shape::hidden);
    draw_main_frame();
    std::uint8_t index = 1;
    for (std::uint8_t n = 2; n <= 6; ++n) draw_main_item(block, n, false);
    draw_main_item(block, 1, true);
    show_help(main_help[0]);
    // Esc inside an option screen ends that screen's own loop; k here still holds Enter, so the
    // menu goes on.
    for (std::uint16_t k = 0; k != key::esc;) {
        k = read_key();
        if (k == key::enter) {
            switch (index) {
            case 1: edit_archivers_path(block); break;
            case 2: edit_editor_name(block); break;
            case 3: text_options_screen(block); break;
            case 4: toggle_at(27, 10, block.retrieve_ads); break;
            case 5: toggle_at(27, 11, block.retrieve_sda); break;
            case 6: extension_grid_screen(block); break;
            default: break;
            }
        } else if (k == key::down || k == key::up) {
            // The old entry is redrawn before index moves, as index is the sole record of which
            // one is highlighted.
            draw_main_item(block, index, false);
            cycle_index(1, 6, k == key::down, index);
            show_help(main_help[index - 1]);
            draw_main_item(block, index, true);
        }
    }
}
