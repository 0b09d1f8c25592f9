#pragma once
// The settings of both programs: a 155-byte record kept as the last 167 bytes of
// TAGWRITE.EXE, behind an 11-byte marker and followed by one trailer byte.

#include <cstddef>
#include <cstdint>
#include "shared/text.h"

// A text field of the record: a length byte and 40 character bytes. The bytes
// behind the text are carried through unchanged.
struct ConfigText {
    static constexpr std::size_t capacity = 40;
    std::uint8_t length = 0;
    char chars[capacity] = {};
};

constexpr std::size_t extension_count = 20;

struct ConfigBlock {
    ConfigText archivers_path;
    ConfigText editor_name;
    ConfigText allfiles_name;
    std::uint32_t reserved_word = 0;
    std::uint8_t files_bbs_nameoff = 0;
    std::uint8_t files_bbs_descoff = 0;
    std::uint8_t allfiles_nameoff = 0;
    std::uint8_t allfiles_descoff = 0;
    std::uint8_t extension_enabled[extension_count] = {};
    std::uint8_t use_files_bbs = 0;
    std::uint8_t retrieve_ads = 0;
    std::uint8_t retrieve_sda = 0;
    std::uint8_t spare_byte = 0;
};

// reserved_word holds switches, one a bit: a set bit switches off, so a block
// with reserved_word 0 (every new block, every old block) has all of them on.
constexpr bool switch_bit_on(std::uint32_t reserved_word, std::uint8_t bit) { return ((reserved_word >> bit) & 1u) == 0; }
constexpr std::uint32_t with_switch_bit(std::uint32_t reserved_word, std::uint8_t bit, bool on) {
    return on ? reserved_word & ~(1ul << bit) : reserved_word | (1ul << bit);
}

constexpr std::size_t config_record_size = 155;
constexpr std::size_t config_marker_size = 11;
constexpr std::uint8_t config_marker[config_marker_size] = {10, 'T', 'a', 'G', 'w', 'R', 'i', 'G', 'h', 'T', '.'};
constexpr std::uint8_t config_trailer = 0x1A;
// Marker, record and trailer: what a block adds to TAGWRITE.EXE.
constexpr std::size_t config_block_size = config_marker_size + config_record_size + 1;

// The text of a field; a length byte above 40 (a damaged block) reads as 40.
Text config_text(const ConfigText& field);
// Stores text into the field, cut at 40; the bytes behind it stay as they were.
void set_config_text(ConfigText& field, const Text& text);

// The values of a newly created block; zeros behind short texts and in spare_byte.
ConfigBlock creation_config_block();

// The record's bytes, little-endian, field by field (record holds 155 bytes).
void encode_config_block(const ConfigBlock& block, std::uint8_t* record);
void decode_config_block(const std::uint8_t* record, ConfigBlock& block);

// The longest path of TAGWRITE.EXE that its programs work with.
constexpr std::size_t own_path_limit = 128;

// Sets own_program_path from the running program's path: its directory followed
// by TAGWRITE.EXE. Called once at program start. A path over 128 characters is
// never cut (a cut path names another file): the result is false and the path empty.
bool init_own_program_path();
const Text& own_program_path();

// The operations on the block at the end of the program file at path.
bool config_block_present(const Text& program);
bool read_config_block(const Text& program, ConfigBlock& block);
bool write_config_block(const Text& program, const ConfigBlock& block);
bool append_config_block(const Text& program, const ConfigBlock& block);

// The same on the file named by own_program_path.
bool config_block_present();
bool read_config_block(ConfigBlock& block);
bool write_config_block(const ConfigBlock& block);
bool append_config_block(const ConfigBlock& block);
