#pragma once
// What TAGWRITE and a file manager (RA's, or the stand-in filemgr) agree on: the
// key sequences TAGWRITE leaves and the two files they work through, where the
// keys wait in the BIOS data area, the placeholder that stands for an empty
// description, and where a file's entry begins in a listing. Both sides read
// these from here, so they cannot drift apart.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace contract {

// ---- Key words: scan code in the high byte, character code in the low one ----
namespace key {
constexpr std::uint16_t alt_b = 0x3000;
constexpr std::uint16_t down = 0x5000;
constexpr std::uint16_t enter = 0x1C0D;
constexpr std::uint16_t capital_y = 0x1559;
}  // namespace key

constexpr int first_hotkey = 1, last_hotkey = 5;
// Alt-F1 to Alt-F5, indexed by hotkey number 1 to 5 (index 0 unused).
constexpr std::uint16_t hotkey_keys[last_hotkey + 1] = {0, 0x6800, 0x6900, 0x6A00, 0x6B00, 0x6C00};

// ---- The key sequences --------------------------------------------------------
// Pass one: export the description of the file under the cursor into the buffer.
constexpr std::uint16_t export_keys[] = {key::alt_b, key::enter};
// Pass two, when TAGWRITE wrote a description: import the buffer as the file's
// description. For a file that had one the file manager asks before replacing
// it, and replace_key answers yes.
constexpr std::uint16_t import_keys[] = {key::alt_b, key::down, key::down, key::down, key::enter, key::capital_y};
constexpr std::uint16_t replace_key = key::enter;
// Every pass two ends on the next file; the hotkey then ends each sequence.
constexpr std::uint16_t next_file_key = key::down;

// ---- The files in RA's folder -----------------------------------------------
// The buffer a description passes through, both ways.
constexpr char description_buffer_name[] = "RAMGRBUF.$00";
// Left by pass one, so that the next run is pass two.
constexpr char import_marker_name[] = "$IMPORT$.IMP";
// TAGWRITE's exit code when it could not write a description (it says why on the
// screen, and leaves no import: the file keeps the description it had).
constexpr std::uint8_t write_failed_exit_code = 1;

// ---- The BIOS data area (segment 0040h), offsets ----------------------------
namespace bios {
constexpr std::size_t area_size = 256;
constexpr std::uint16_t shift_flags = 0x17;
constexpr std::uint8_t right_shift_bit = 0x01, left_shift_bit = 0x02, ctrl_bit = 0x04, alt_bit = 0x08;
constexpr std::uint16_t ring_head = 0x1A;   // next key to be read
constexpr std::uint16_t ring_tail = 0x1C;   // where the next key goes
constexpr std::uint8_t ring_first = 0x1E;   // first slot
constexpr std::uint8_t ring_last = 0x3C;    // last slot; the slot after it is ring_first
constexpr std::uint16_t ring_start = 0x80;  // start and end words some BIOSes keep
constexpr std::uint16_t ring_end = 0x82;
constexpr std::uint8_t boot_ring_end = 0x3E;
}  // namespace bios

// ---- The placeholder ----------------------------------------------------------
// A file without a description is exported as its name followed by blanks, 13
// characters in all; a name of 13 characters or more (a long name on the host)
// is followed by one blank.
constexpr std::size_t placeholder_length = 13;
constexpr std::size_t placeholder_length_for(std::size_t name_length) {
    return name_length < placeholder_length ? placeholder_length : name_length + 1;
}
// True when first_line is the placeholder for name: exactly as long as the
// placeholder, beginning with name (letter case counting), and, for a name of 13
// characters or more, a blank after it. A real description can look the same.
bool is_placeholder(std::string_view first_line, std::string_view name);

// ---- Where a listing entry begins -----------------------------------------------
// True when the line holds name (letter case counting) from column (counted from
// 1; 0 reads as 1), bare or in double quotes, and the name stands alone: a blank,
// a TAB or the line's end follows it (or its closing quote). README is not
// README.TXT's entry. An empty name matches nothing.
bool entry_names(std::string_view line, std::string_view name, std::uint16_t column);

// True when name has the shape of a DOS name: 1 to 8 characters, then a dot and
// 1 to 3 characters or nothing, without blanks or double quotes. Such a name is
// listed as DOS lists it: padded to the description column. Any other name is
// written as it stands, in double quotes when it holds a blank, and its
// description follows it after one blank.
// (Inline, so that only a build that calls it, the host's, carries it.)
constexpr bool has_dos_name_shape(std::string_view name) {
    std::size_t dot = name.size();
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c == ' ' || c == '"' || c == '\t') return false;
        if (c == '.') {
            if (dot != name.size()) return false;  // a second dot
            dot = i;
        }
    }
    std::size_t extension = dot == name.size() ? 0 : name.size() - dot - 1;
    return dot >= 1 && dot <= 8 && extension <= 3 && !(dot < name.size() && extension == 0);
}
// The name as a listing writes it: bare, or in double quotes when it holds a blank.
constexpr bool name_needs_quotes(std::string_view name) {
    for (char c : name)
        if (c == ' ') return true;
    return false;
}

}  // namespace contract
