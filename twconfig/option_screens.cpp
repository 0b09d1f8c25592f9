#include "twconfig/option_screens.h"

#include "platform/platform.h"
#include "shared/config_block.h"
#include "shared/kinds.h"
#include "shared/path_helpers.h"
#include "twconfig/colours.h"
#include "twconfig/line_editor.h"
#include "twconfig/screen_kit.h"

namespace {

constexpr std::uint8_t number_length = 2;

std::uint8_t option_index = 1;
std::uint8_t grid_index = 0;

constexpr const char* option_help[6] = {
    "      Should Tagwright get descriptions from Files.BBS?      ",
    "         Location of allfiles list (BLANK to disable)         ",
    "     Files.BBS name column offset (start)  (Default is 1)     ",
    " Files.BBS description column offset (start)  (Default is 14) ",
    "      Allfiles name column offset (start) (Default is 1)      ",
    "  Allfiles description column offset (start) (Default is 31)  ",
};

// Each label is 18 characters: from column 13, values start at 32 after a space, where the fields
// are edited.
constexpr const char* option_labels[6] = {
    "    Use Files.BBS:", "    Allfiles name:", "Files.BBS nameoff:",
    "Files.BBS descoff:", " Allfiles nameoff:", " Allfiles descoff:",
};

// The column field of text-options entries 3 to 6.
std::uint8_t ConfigBlock::*number_field(std::uint8_t n) {
    // Entry 6 takes the default branch, and so would 1 and 2, so callers must deal with those
    // first.
    switch (n) {
    case 3: return &ConfigBlock::files_bbs_nameoff;
    case 4: return &ConfigBlock::files_bbs_descoff;
    case 5: return &ConfigBlock::allfiles_nameoff;
    default: return &ConfigBlock::allfiles_descoff;
    }
}

// The grid's pages: the first twenty rows (the bytes of extension_enabled); the
// newer rows of both builds (bits of reserved_word) with the newer variants last;
// and on the host build a third page of the host-only rows, which the DOS build
// has not got.
constexpr std::uint8_t page_two_count = kinds::first_host_row - kinds::first_bit_row + 1;
constexpr std::uint8_t page_three_count = kinds::host_row_count;
constexpr std::uint8_t page_count = page_three_count ? 3 : 2;
constexpr std::uint16_t page_down = 0x5100, page_up = 0x4900;
constexpr std::uint8_t grid_slots = 20;  // two columns of ten
static_assert(page_two_count <= grid_slots && page_three_count <= grid_slots, "a page is full: the grid needs one more");

std::uint8_t page = 0;

// The page of the host-only rows; never on the DOS build.
bool on_host_page() { return page_count == 3 && page == 2; }

// The page keys in the frame, ending at the box's right corner.
const char* page_keys() {
    if (on_host_page()) return " PgUp 3/3 ";
    if (page_count == 3) return page == 0 ? " PgDn 1/3 " : " PgUp PgDn 2/3 ";
    return page == 0 ? " PgDn 1/2 " : " PgUp 2/2 ";
}

std::uint8_t grid_count() { return page == 0 ? extension_count : on_host_page() ? page_three_count : page_two_count; }

// The reserved_word bit of entry i of page two or three: page two's rows from bit
// 0 and the newer variants (bit 31) last, page three's from the first host bit.
// (Where rows go on in spare_byte, the host build, the row's own switch says.)
std::uint8_t entry_bit(std::uint8_t i) {
    if (on_host_page()) return static_cast<std::uint8_t>(kinds::first_host_bit + i);
    return i + 1 == page_two_count ? kinds::newer_variants_bit : i;
}

// The row of entry i of page two or three: the variants row, last on page two,
// stands behind the host-only rows in the table.
std::uint8_t entry_row(std::uint8_t i) {
    if (on_host_page()) return static_cast<std::uint8_t>(kinds::first_host_row + i);
    if (kinds::host_row_count && i + 1 == page_two_count) return kinds::variants_row;
    return static_cast<std::uint8_t>(kinds::first_bit_row + i);
}

// Entries run down the left column and then the right: 3 stands at column 29, row 9, and 13 at
// column 43, row 9.
int grid_column(std::uint8_t i) { return 29 + 14 * (i / 10); }
int grid_row(std::uint8_t i) { return 6 + i % 10; }

// The next entry in reading order (row by row, left before right), skipping the
// empty places of a page with fewer than twenty entries.
std::uint8_t reading_step(std::uint8_t i, bool forward) {
    // Entry i becomes a place counted across the rows, is stepped there, and is turned back: Right
    // from 3 gives place 6, then 7, then entry 13, and from 13 place 8, entry 4. Stepping back
    // adds 19 modulo 20, so the place never goes negative. The loop ends because the entry it
    // began with is itself within grid_count.
    std::uint8_t place = static_cast<std::uint8_t>(2 * (i % 10) + i / 10);
    do {
        place = static_cast<std::uint8_t>((place + (forward ? 1 : grid_slots - 1)) % grid_slots);
        i = static_cast<std::uint8_t>(10 * (place % 2) + place / 2);
    } while (i >= grid_count());
    return i;
}

void draw_grid_label(std::uint8_t i, bool highlighted) {
    if (page == 0) {
        draw_extension_label(i, highlighted);
        return;
    }
    select_item_colour(highlighted);
    write_at(grid_column(i), grid_row(i), kinds::labels[entry_row(i)]);
    platform::console_set_attribute(value_attribute);
}

void draw_grid_value(const ConfigBlock& block, std::uint8_t i) {
    platform::console_goto(static_cast<std::uint8_t>(grid_column(i) + 5), static_cast<std::uint8_t>(grid_row(i)));
    if constexpr (kinds::rows_in_spare_byte) {
        if (page != 0) print_yes_no(kinds::switched_on(block, entry_row(i)) ? 1 : 0);
        else print_yes_no(block.extension_enabled[i]);
        return;
    }
    if (page != 0) print_yes_no(switch_bit_on(block.reserved_word, entry_bit(i)) ? 1 : 0);
    else print_yes_no(block.extension_enabled[i]);
}

void toggle_grid_value(ConfigBlock& block, std::uint8_t i) {
    if (page != 0 && kinds::rows_in_spare_byte) {
        std::uint8_t row = entry_row(i);
        kinds::set_switch(block, row, !kinds::switched_on(block, row));
    } else if (page != 0) {
        std::uint8_t bit = entry_bit(i);
        block.reserved_word = with_switch_bit(block.reserved_word, bit, !switch_bit_on(block.reserved_word, bit));
    } else {
        std::uint8_t& enabled = block.extension_enabled[i];
        enabled = enabled == 0 ? 1 : 0;
    }
    draw_grid_value(block, i);
}

// The box, its page keys in the frame, and every entry; the first one highlighted.
void draw_grid_page(const ConfigBlock& block) {
    draw_box(26, 4, 54, 20, 12, 0);
    platform::console_set_attribute(12);
    write_at(page_count == 3 && page == 1 ? 39 : 44, 20, page_keys());
    platform::console_set_attribute(title_attribute);
    write_at(29, 18, "  <ESC> when finished");
    platform::console_set_attribute(plain_attribute);
    if (page == 1) {
        write_at(29, 16, "ANS: all SAUCE text art");
        write_at(29, 17, "Var: new BMP/GIF/WAV/MOD");
    } else if (on_host_page()) {
        write_at(29, 17, "Linux kinds: not on DOS");
    }
    for (std::uint8_t i = 0; i < grid_count(); ++i) draw_grid_label(i, false);
    platform::console_set_attribute(value_attribute);
    for (std::uint8_t i = 0; i < grid_count(); ++i) draw_grid_value(block, i);
    draw_grid_label(0, true);
}

void edit_allfiles_name(ConfigBlock& block) {
    set_config_text(block.allfiles_name, edit_field(ConfigText::capacity, config_text(block.allfiles_name), 32, 9, false));
    if (block.allfiles_name.length != 0) warn_if_no_file(config_text(block.allfiles_name));
}

void edit_number(ConfigBlock& block, std::uint8_t n) {
    std::uint8_t& field = block.*number_field(n);
    // The field keeps the text as typed until the entry is drawn again: "07" stores 7 and shows as
    // 7 after the highlight moves on.
    field = column_number(edit_field(number_length, int_to_text(field), 32, n + 7, false));
}

void draw_text_option_item(const ConfigBlock& block, std::uint8_t n, bool highlighted) {
    select_item_colour(highlighted);
    write_at(13, n + 7, option_labels[n - 1]);
    platform::console_set_attribute(value_attribute);
    platform::console_write(" ");
    if (n == 1) {
        print_yes_no(block.use_files_bbs);
    } else if (n == 2) {
        platform::console_write(config_text(block.allfiles_name));
    } else {
        platform::console_write(int_to_text(block.*number_field(n)));
        platform::console_write(" ");  // covers the last digit of a longer number
    }
}

}  // namespace

// The mask wraps what doesn't fit a byte: "-1" gives 255.
std::uint8_t column_number(const Text& text) { return static_cast<std::uint8_t>(text_to_int(text) & 0xFF); }

void text_options_screen(ConfigBlock& block) {
    option_index = 1;
    // The menu's cells stay in shared_screen_buffer until the restore at the end, so nothing
    // called in between may save there. The file warning has a buffer of its own for that reason;
    // the directory warning uses this one.
    save_screen(shared_screen_buffer);
    draw_box(10, 6, 75, 15, 14, 0);
    for (std::uint8_t n = 2; n <= 6; ++n) draw_text_option_item(block, n, false);
    draw_text_option_item(block, 1, true);
    for (std::uint16_t k = 0; k != key::esc;) {
        k = read_key();
        if (k == key::enter) {
            if (option_index == 1) toggle_at(32, 8, block.use_files_bbs);
            else if (option_index == 2) edit_allfiles_name(block);
            else edit_number(block, option_index);
        } else if (k == key::down || k == key::up) {
            draw_text_option_item(block, option_index, false);
            cycle_index(1, 6, k == key::down, option_index);
            show_help(option_help[option_index - 1]);
            draw_text_option_item(block, option_index, true);
        }
    }
    restore_screen(shared_screen_buffer);
}

void draw_extension_label(std::uint8_t i, bool highlighted) {
    select_item_colour(highlighted);
    write_at(grid_column(i), grid_row(i), kinds::labels[i]);
    platform::console_set_attribute(value_attribute);
}

void extension_grid_screen(ConfigBlock& block) {
    grid_index = 0;
    page = 0;
    save_screen(shared_screen_buffer);
    draw_grid_page(block);
    for (std::uint16_t k = 0; k != key::esc;) {
        k = read_key();
        if ((k == page_down && page + 1 < page_count) || (k == page_up && page > 0)) {
            page = static_cast<std::uint8_t>(k == page_down ? page + 1 : page - 1);
            grid_index = 0;
            draw_grid_page(block);
            continue;
        }
        int next = grid_index;
        int last = grid_count() - 1;
        if (k == key::down) {
            next = grid_index + 1;
        } else if (k == key::up) {
            next = grid_index - 1;
        } else if (k == key::right || k == key::left) {
            next = reading_step(grid_index, k == key::right);
        } else if (k == key::enter) {
            toggle_grid_value(block, grid_index);
        }
        if (next < 0) next = last;
        if (next > last) next = 0;
        if (next != grid_index) {
            draw_grid_label(grid_index, false);
            draw_grid_label(static_cast<std::uint8_t>(next), true);
            draw_grid_value(block, static_cast<std::uint8_t>(next));
            grid_index = static_cast<std::uint8_t>(next);
        }
    }
    restore_screen(shared_screen_buffer);
}
