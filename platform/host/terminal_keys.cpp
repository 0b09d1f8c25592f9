#include "platform/host/terminal_keys.h"

#include "platform/host/key_table.h"
#include "shared/pc_keys.h"

namespace host {
namespace {

constexpr char esc = 0x1B;

using key::up, key::down, key::left, key::right, key::home, key::end, key::insert, key::del, key::page_up,
    key::page_down, key::f;

// xterm (normal and application cursor keys), VT100/VT220, rxvt, PuTTY, screen,
// tmux and the Linux console, without modifiers: a key with Shift, Ctrl or Alt
// has no entry and is dropped whole.
constexpr KeySequence common[] = {
    // arrows: xterm and VT100 in both cursor-key modes
    {"\x1b[A", up}, {"\x1b[B", down}, {"\x1b[C", right}, {"\x1b[D", left},
    {"\x1bOA", up}, {"\x1bOB", down}, {"\x1bOC", right}, {"\x1bOD", left},
    // Home and End: xterm, VT220 / PuTTY / Linux console / screen, rxvt
    {"\x1b[H", home}, {"\x1bOH", home}, {"\x1b[1~", home}, {"\x1b[7~", home},
    {"\x1b[F", end}, {"\x1bOF", end}, {"\x1b[4~", end}, {"\x1b[8~", end},
    // the VT220 editing keys, the same in every terminal
    {"\x1b[2~", insert}, {"\x1b[3~", del}, {"\x1b[5~", page_up}, {"\x1b[6~", page_down},
    // F1 to F4: xterm and VT100 (SS3), VT220 / rxvt / PuTTY, Linux console
    {"\x1bOP", f(1)}, {"\x1bOQ", f(2)}, {"\x1bOR", f(3)}, {"\x1bOS", f(4)},
    {"\x1b[11~", f(1)}, {"\x1b[12~", f(2)}, {"\x1b[13~", f(3)}, {"\x1b[14~", f(4)},
    {"\x1b[[A", f(1)}, {"\x1b[[B", f(2)}, {"\x1b[[C", f(3)}, {"\x1b[[D", f(4)}, {"\x1b[[E", f(5)},
    // F5 to F10: the same everywhere
    {"\x1b[15~", f(5)}, {"\x1b[17~", f(6)}, {"\x1b[18~", f(7)}, {"\x1b[19~", f(8)},
    {"\x1b[20~", f(9)}, {"\x1b[21~", f(10)},
};

bool in(char c, int low, int high) {
    auto byte = static_cast<unsigned char>(c);
    return byte >= low && byte <= high;
}

std::size_t utf8_extra_bytes(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 1;
    if (lead >= 0xE0 && lead <= 0xEF) return 2;
    if (lead >= 0xF0 && lead <= 0xF4) return 3;
    return 0;
}

DecodedKey character(char32_t c, std::size_t length) {
    std::uint16_t key = key_word_for_character(c);
    return {key ? Decoded::key : Decoded::unknown, key, length};
}

DecodedKey decode_utf8(std::string_view bytes, bool complete) {
    auto lead = static_cast<unsigned char>(bytes[0]);
    std::size_t extra = utf8_extra_bytes(lead);
    if (extra == 0) return {Decoded::unknown, 0, 1};  // a stray continuation byte or an invalid lead
    char32_t c = lead & (0x3F >> extra);
    for (std::size_t i = 1; i <= extra; ++i) {
        if (i == bytes.size()) return complete ? DecodedKey{Decoded::unknown, 0, i} : DecodedKey{Decoded::need_more, 0, 0};
        if (!in(bytes[i], 0x80, 0xBF)) return {Decoded::unknown, 0, i};
        c = c << 6 | (static_cast<unsigned char>(bytes[i]) & 0x3F);
    }
    return character(c, extra + 1);
}

// The length of the escape sequence at the start of bytes, by the shape that
// control sequences have; 0 while it is not yet complete. A byte that cannot
// belong to a sequence ends it before that byte, so that the byte is decoded on
// its own and the sequence still dropped whole.
std::size_t sequence_length(std::string_view bytes) {
    if (bytes.size() < 2) return 0;
    auto second = static_cast<unsigned char>(bytes[1]);
    if (second == esc) {
        // Alt with a special key (rxvt): Esc before the key's own sequence.
        if (bytes.size() < 3) return 0;
        if (bytes[2] != '[' && bytes[2] != 'O') return 1;  // Esc pressed twice: the first is a key
        std::size_t rest = sequence_length(bytes.substr(1));
        return rest ? rest + 1 : 0;
    }
    if (second >= 0x80) {  // Alt with a character beyond ASCII: Esc and one UTF-8 character
        std::size_t extra = utf8_extra_bytes(second);
        if (extra == 0) return 2;
        for (std::size_t i = 2; i < 2 + extra; ++i) {
            if (i == bytes.size()) return 0;
            if (!in(bytes[i], 0x80, 0xBF)) return i;
        }
        return 2 + extra;
    }
    if (second != '[' && second != 'O') return 2;  // Alt with a key: Esc and the key's byte
    if (second == '[' && bytes.size() > 2 && bytes[2] == '[') {  // the Linux console's F1 to F5: "CSI [" and a letter
        if (bytes.size() < 4) return 0;
        return in(bytes[3], 0x40, 0x7E) ? 4 : 3;
    }
    std::size_t i = 2;
    while (i < bytes.size() && in(bytes[i], 0x30, 0x3F)) ++i;  // parameters
    while (i < bytes.size() && in(bytes[i], 0x20, 0x2F)) {     // intermediates; rxvt ends Shift keys with '$'
        if (bytes[i] == '$') return i + 1;
        ++i;
    }
    if (i == bytes.size()) return 0;
    return in(bytes[i], 0x40, 0x7E) ? i + 1 : i;
}

DecodedKey decode_escape(std::string_view bytes, bool complete, std::span<const KeySequence> extra) {
    std::uint16_t esc_key = key_word_for_character(0x1B);
    std::size_t length = sequence_length(bytes);
    if (length == 0) {
        if (!complete) return {Decoded::need_more, 0, 0};
        // The wait is over: a lone Esc is the Esc key; a sequence cut short is dropped.
        if (bytes.size() == 1 || (bytes.size() == 2 && bytes[1] == esc)) return {Decoded::key, esc_key, 1};
        return {Decoded::unknown, 0, bytes.size()};
    }
    if (length == 1) return {Decoded::key, esc_key, 1};
    std::string_view sequence = bytes.substr(0, length);
    for (std::span<const KeySequence> table : {extra, common_key_sequences()})
        for (const KeySequence& s : table)
            if (s.bytes == sequence) return {Decoded::key, s.key, length};
    return {Decoded::unknown, 0, length};
}

}  // namespace

std::span<const KeySequence> common_key_sequences() { return common; }

DecodedKey decode_key(std::string_view bytes, bool complete, std::span<const KeySequence> extra) {
    if (bytes.empty()) return {Decoded::need_more, 0, 0};
    auto first = static_cast<unsigned char>(bytes[0]);
    if (first == esc) return decode_escape(bytes, complete, extra);
    if (first < 0x80) return character(first, 1);
    return decode_utf8(bytes, complete);
}

}  // namespace host
