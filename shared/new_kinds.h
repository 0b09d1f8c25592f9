#pragma once
// The file kinds added after the first twenty extensions, and the switches for
// them kept in the configuration block's reserved_word: bit n set switches row n
// off, so a block with reserved_word 0 (every new block, every old block) has all
// of them on. Bit 31 set switches off the newer variants of the old formats
// (larger BMP headers, GIF local colour tables, WAV data chunks, MOD signatures).

#include <cstdint>
#include "shared/config_block.h"

// Rows in switch order; a row may stand for several extensions.
constexpr std::uint8_t new_kind_count = 18;
constexpr std::uint8_t newer_variants_bit = 31;

// What TWCONFIG and twsetup show for each row: the extensions it covers.
constexpr const char* new_kind_names[new_kind_count] = {
    "PNG",     "JPG", "LBM IFF", "FLI FLC", "MP3", "OGG", "FLA", "AIF", "AU SND",
    "XM",      "S3M", "IT",      "MTM",     "STM", "MID",
    "ANS ASC ICE AVT PCB XB ADF IDF TND RIP NFO",
    "7Z",      "ACE",
};

constexpr bool switch_bit_on(std::uint32_t reserved_word, std::uint8_t bit) {
    return ((reserved_word >> bit) & 1u) == 0;
}

constexpr std::uint32_t with_switch_bit(std::uint32_t reserved_word, std::uint8_t bit, bool on) {
    return on ? reserved_word & ~(1ul << bit) : reserved_word | (1ul << bit);
}

inline bool new_kind_on(const ConfigBlock& block, std::uint8_t row) { return switch_bit_on(block.reserved_word, row); }
inline bool newer_variants_on(const ConfigBlock& block) {
    return switch_bit_on(block.reserved_word, newer_variants_bit);
}
