/*
 * Stores the program's settings inside its own executable, as a block at the very end of the file:
 * a marker, a fixed-layout record and a trailer byte. Reading and writing first look for the
 * marker at its distance from the end, then work at positions counted back from the file size,
 * while appending goes ahead only when no marker is found. The record is encoded and decoded byte
 * by byte, so neither struct packing nor byte order affects the file. The forms without a path use
 * one shared path, which init_own_program_path must set first.
 */
#include "shared/config_block.h"

#include "platform/platform.h"
#include "shared/path_helpers.h"

namespace {

constexpr char own_name[] = "TAGWRITE.EXE";
// Without the terminating null: 12 characters.
constexpr std::size_t own_name_length = sizeof own_name - 1;

Text own_path;

// Field offsets within the record.
constexpr std::size_t at_archivers_path = 0;
// The texts start 41 bytes apart: one length byte, then the characters. These offsets are the file
// format, so moving one makes existing blocks read wrongly.
constexpr std::size_t at_editor_name = 41;
constexpr std::size_t at_allfiles_name = 82;
constexpr std::size_t at_reserved_word = 123;
constexpr std::size_t at_files_bbs_nameoff = 127;
constexpr std::size_t at_files_bbs_descoff = 128;
constexpr std::size_t at_allfiles_nameoff = 129;
constexpr std::size_t at_allfiles_descoff = 130;
constexpr std::size_t at_extension_enabled = 131;
constexpr std::size_t at_use_files_bbs = 151;
constexpr std::size_t at_retrieve_ads = 152;
constexpr std::size_t at_retrieve_sda = 153;
constexpr std::size_t at_spare_byte = 154;

// Writes the full capacity, not just the characters in use, so the bytes past the length also
// survive a read followed by a write.
void put_text(std::uint8_t* out, const ConfigText& field) {
    out[0] = field.length;
    for (std::size_t i = 0; i < ConfigText::capacity; ++i) out[1 + i] = static_cast<std::uint8_t>(field.chars[i]);
}

void get_text(const std::uint8_t* in, ConfigText& field) {
    // The length byte comes from the file and may exceed the capacity; it is cut here so that
    // later users of the field stay within chars.
    field.length = in[0] > ConfigText::capacity ? ConfigText::capacity : in[0];
    for (std::size_t i = 0; i < ConfigText::capacity; ++i) field.chars[i] = static_cast<char>(in[1 + i]);
}

// File size and whether the marker stands 167 bytes before the end.
bool find_block(const Text& program, std::uint32_t& file_size) {
    platform::File file = platform::open_read(program);
    if (file == platform::no_file) return false;
    platform::FileOffset size = platform::file_size(file);
    // The size test must come first: the subtraction below is unsigned and would wrap for a file
    // shorter than a block. file_size is set only when the marker matches.
    std::uint8_t found[config_marker_size] = {};
    // A program is far below 4 GB; a larger file is no program of ours.
    bool present = size >= config_block_size && size <= 0xFFFFFFFFu &&
                   platform::file_seek(file, size - config_block_size) &&
                   platform::file_read(file, found, config_marker_size) == config_marker_size;
    platform::file_close(file);
    for (std::size_t i = 0; present && i < config_marker_size; ++i) present = found[i] == config_marker[i];
    if (present) file_size = static_cast<std::uint32_t>(size);
    return present;
}

// Builds marker, record and trailer in one buffer and hands it over in a single call, so the block
// is replaced as a unit. The position is either the start of the present block or the end of the
// file.
bool put_block_at(const Text& program, std::uint32_t position, const ConfigBlock& block) {
    std::uint8_t bytes[config_block_size];
    for (std::size_t i = 0; i < config_marker_size; ++i) bytes[i] = config_marker[i];
    encode_config_block(block, bytes + config_marker_size);
    bytes[config_block_size - 1] = config_trailer;
    return platform::rewrite_file_bytes(program, position, bytes, config_block_size);
}

}  // namespace

Text config_text(const ConfigText& field) {
    std::size_t n = field.length > ConfigText::capacity ? ConfigText::capacity : field.length;
    return Text(std::string_view(field.chars, n));
}

// Text beyond the capacity is dropped. Characters past the new length keep their old values, which
// config_text never shows.
void set_config_text(ConfigText& field, const Text& text) {
    std::size_t n = text.size() > ConfigText::capacity ? ConfigText::capacity : text.size();
    for (std::size_t i = 0; i < n; ++i) field.chars[i] = text[i];
    field.length = static_cast<std::uint8_t>(n);
}

ConfigBlock creation_config_block() {
    ConfigBlock block;
    block.files_bbs_nameoff = 1;
    block.files_bbs_descoff = 14;
    block.allfiles_nameoff = 1;
    block.allfiles_descoff = 31;
    for (std::uint8_t& enabled : block.extension_enabled) enabled = 1;
    block.use_files_bbs = 1;
    block.retrieve_ads = 1;
    block.retrieve_sda = 1;
    return block;
}

void encode_config_block(const ConfigBlock& block, std::uint8_t* record) {
    put_text(record + at_archivers_path, block.archivers_path);
    put_text(record + at_editor_name, block.editor_name);
    put_text(record + at_allfiles_name, block.allfiles_name);
    // Low byte first: 0x12345678 is stored as 78 56 34 12.
    for (std::size_t i = 0; i < 4; ++i)
        record[at_reserved_word + i] = static_cast<std::uint8_t>(block.reserved_word >> (8 * i));
    record[at_files_bbs_nameoff] = block.files_bbs_nameoff;
    record[at_files_bbs_descoff] = block.files_bbs_descoff;
    record[at_allfiles_nameoff] = block.allfiles_nameoff;
    record[at_allfiles_descoff] = block.allfiles_descoff;
    for (std::size_t i = 0; i < extension_count; ++i) record[at_extension_enabled + i] = block.extension_enabled[i];
    record[at_use_files_bbs] = block.use_files_bbs;
    record[at_retrieve_ads] = block.retrieve_ads;
    record[at_retrieve_sda] = block.retrieve_sda;
    record[at_spare_byte] = block.spare_byte;
}

void decode_config_block(const std::uint8_t* record, ConfigBlock& block) {
    get_text(record + at_archivers_path, block.archivers_path);
    get_text(record + at_editor_name, block.editor_name);
    get_text(record + at_allfiles_name, block.allfiles_name);
    // Cleared first because the loop only ORs bytes in; old bits of a reused block would otherwise
    // remain.
    block.reserved_word = 0;
    for (std::size_t i = 0; i < 4; ++i)
        block.reserved_word |= static_cast<std::uint32_t>(record[at_reserved_word + i]) << (8 * i);
    block.files_bbs_nameoff = record[at_files_bbs_nameoff];
    block.files_bbs_descoff = record[at_files_bbs_descoff];
    block.allfiles_nameoff = record[at_allfiles_nameoff];
    block.allfiles_descoff = record[at_allfiles_descoff];
    for (std::size_t i = 0; i < extension_count; ++i) block.extension_enabled[i] = record[at_extension_enabled + i];
    block.use_files_bbs = record[at_use_files_bbs];
    block.retrieve_ads = record[at_retrieve_ads];
    block.retrieve_sda = record[at_retrieve_sda];
    block.spare_byte = record[at_spare_byte];
}

// The fixed name is put in the running program's folder, whatever that program itself is called,
// so another program beside it reaches the same block. When the path does not fit, the shared path
// becomes empty and the result is false.
bool init_own_program_path() {
    Text program = platform::program_path();
    Text folder = directory_of(program);
    // A path at Text's capacity may itself have been cut on the way in.
    bool fits = program.size() < Text::capacity && folder.size() + own_name_length <= own_path_limit;
    // Joined with no separator added, so the folder must already end in one.
    own_path = fits ? folder + own_name : Text();
    return fits;
}

const Text& own_program_path() { return own_path; }

bool config_block_present(const Text& program) {
    std::uint32_t size = 0;
    return find_block(program, size);
}

// Leaves block untouched unless the whole record was read, so a caller can fill in defaults
// beforehand and keep them on failure.
bool read_config_block(const Text& program, ConfigBlock& block) {
    std::uint32_t size = 0;
    if (!find_block(program, size)) return false;
    platform::File file = platform::open_read(program);
    if (file == platform::no_file) return false;
    std::uint8_t record[config_record_size];
    // The record ends one byte before the end of the file, ahead of the trailer. With a 155-byte
    // record and a file of 1000 bytes, reading starts at 844, just after the marker that began at
    // 833.
    bool complete = platform::file_seek(file, size - (config_record_size + 1)) &&
                    platform::file_read(file, record, config_record_size) == config_record_size;
    platform::file_close(file);
    if (complete) decode_config_block(record, block);
    return complete;
}

// Overwrites the present block in place, so the file size does not change; without a block it
// fails rather than adding one.
bool write_config_block(const Text& program, const ConfigBlock& block) {
    std::uint32_t size = 0;
    if (!find_block(program, size)) return false;
    return put_block_at(program, size - config_block_size, block);
}

bool append_config_block(const Text& program, const ConfigBlock& block) {
    std::uint32_t size = 0;
    // Refusing a second block keeps repeated calls from growing the file. A false result from
    // find_block can also mean that the file would not open, hence the separate open below.
    if (find_block(program, size)) return false;
    platform::File file = platform::open_read(program);
    if (file == platform::no_file) return false;
    platform::FileOffset end = platform::file_size(file);
    platform::file_close(file);
    // The limit is tested before the cast, which would otherwise cut a larger size to a position
    // inside the file.
    return end <= 0xFFFFFFFFu && put_block_at(program, static_cast<std::uint32_t>(end), block);
}

bool config_block_present() { return config_block_present(own_path); }
bool read_config_block(ConfigBlock& block) { return read_config_block(own_path, block); }
bool write_config_block(const ConfigBlock& block) { return write_config_block(own_path, block); }
bool append_config_block(const ConfigBlock& block) { return append_config_block(own_path, block); }
