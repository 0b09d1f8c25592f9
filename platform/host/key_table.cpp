#include "platform/host/key_table.h"

#include <curses.h>

#include "platform/host/cp437.h"
#include "shared/pc_keys.h"

namespace host {
namespace {

// US-layout scan codes of the printable ASCII characters 20h..7Eh; a shifted
// character has the scan code of its key.
constexpr std::uint8_t ascii_scan[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //   ! " # $ % & '
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ( ) * + , - . /
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 0 1 2 3 4 5 6 7
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 8 9 : ; < = > ?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ A B C D E F G
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // H I J K L M N O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // P Q R S T U V W
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // X Y Z [ \ ] ^ _
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // ` a b c d e f g
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // h i j k l m n o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // p q r s t u v w
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // x y z { | } ~
};

constexpr std::uint16_t word(std::uint8_t scan, std::uint8_t character) {
    return static_cast<std::uint16_t>(scan << 8 | character);
}

}  // namespace

std::uint16_t key_word_for_character(char32_t c) {
    switch (c) {
    case '\r':
    case '\n': return key::enter;  // Enter: a terminal sends the same byte for Ctrl+M and Ctrl+J
    case 0x1B: return key::esc;  // Esc
    case 0x08:
    case 0x7F: return key::backspace;  // Backspace, whichever byte the terminal sends
    case '\t': return key::tab;
    default: break;
    }
    if (c >= 1 && c <= 26) return word(ascii_scan['a' + c - 1 - 0x20], static_cast<std::uint8_t>(c));  // Ctrl+letter
    if (c >= 0x20 && c <= 0x7E) return word(ascii_scan[c - 0x20], static_cast<std::uint8_t>(c));
    int byte = cp437::byte_of(c);
    return byte >= 0x80 ? word(0, static_cast<std::uint8_t>(byte)) : 0;
}

std::uint16_t key_word_for_key_code(int key_code) {
    if (key_code >= KEY_F(1) && key_code <= KEY_F(10)) return key::f(key_code - KEY_F(1) + 1);
    switch (key_code) {
    case KEY_UP: return key::up;
    case KEY_DOWN: return key::down;
    case KEY_LEFT: return key::left;
    case KEY_RIGHT: return key::right;
    case KEY_HOME:
    case KEY_A1: return key::home;
    case KEY_END:
    case KEY_C1: return key::end;
    case KEY_PPAGE:
    case KEY_A3: return key::page_up;
    case KEY_NPAGE:
    case KEY_C3: return key::page_down;
    case KEY_IC: return key::insert;
    case KEY_DC: return key::del;
    case KEY_BACKSPACE: return key::backspace;
    case KEY_ENTER: return key::enter;
    case KEY_F(11): return key::f11;
    case KEY_F(12): return key::f12;
    default: return 0;
    }
}

}  // namespace host
