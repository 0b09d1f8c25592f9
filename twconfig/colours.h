#pragma once
// TWCONFIG's colours: the text attributes that its screens share (background in
// the high nibble, foreground in the low one) and the warning boxes' colours.

#include <cstdint>

constexpr std::uint8_t value_attribute = 3;                // cyan on black: every value shown
constexpr std::uint8_t plain_attribute = 7;                // light grey on black: entries, the backdrop
constexpr std::uint8_t title_attribute = 15;               // white on black
constexpr std::uint8_t line_attribute = 1;                 // blue on black: the main screen's rules
constexpr std::uint8_t shadow_attribute = 8;               // dark grey on black
constexpr std::uint8_t field_attribute = 0x21;             // blue on green: the field being edited
constexpr std::uint8_t colour_highlight = 113;             // blue on light grey
constexpr std::uint8_t monochrome_highlight = 0x70;        // black on light grey
constexpr std::uint8_t warning_text_attribute = 0x4E;      // yellow on red
constexpr std::uint8_t warning_colour = 14, warning_background = 4;  // the warning boxes: yellow on red
