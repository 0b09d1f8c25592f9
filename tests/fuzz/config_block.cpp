// The configuration block at the end of a TAGWRITE.EXE that anyone may have
// damaged: the whole file comes from the input. Found where the marker stands
// 167 bytes before the end, it reads into fields that encode back to the same
// record (a text length above 40 reads as 40), and writing it back changes no
// other byte of the file; without one, an appended block reads back as written.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "shared/config_block.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/memory_platform.h"

namespace {

constexpr std::string_view program = "C:\\TW\\TAGWRITE.EXE";
constexpr std::string_view marker = "\nTaGwRiGhT.";
constexpr std::size_t text_fields[] = {0, 41, 82};  // offsets of the three length bytes in the record

std::string record_of(const ConfigBlock& block) {
    std::uint8_t record[config_record_size];
    encode_config_block(block, record);
    return std::string(reinterpret_cast<const char*>(record), sizeof record);
}

std::string file() {
    std::string bytes;
    FUZZ_CHECK(memory_platform::file_bytes(program, bytes));
    return bytes;
}

void check_field_lengths(const ConfigBlock& block) {
    for (const ConfigText* field : {&block.archivers_path, &block.editor_name, &block.allfiles_name})
        FUZZ_CHECK(config_text(*field).size() <= ConfigText::capacity);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string original(reinterpret_cast<const char*>(data), size);
    memory_platform::reset();
    memory_platform::put_file(program, original);
    init_own_program_path();
    FUZZ_CHECK(own_program_path() == program);

    bool present = size >= config_block_size && original.compare(size - config_block_size, marker.size(), marker) == 0;
    FUZZ_CHECK(config_block_present() == present);
    ConfigBlock block;
    FUZZ_CHECK(read_config_block(block) == present);
    if (present) {
        check_field_lengths(block);
        std::string record = original.substr(size - config_record_size - 1, config_record_size);
        for (std::size_t at : text_fields)
            if (static_cast<std::uint8_t>(record[at]) > ConfigText::capacity) record[at] = ConfigText::capacity;
        FUZZ_CHECK(record_of(block) == record);

        FUZZ_CHECK(write_config_block(block));
        std::string expected = original.substr(0, size - config_record_size - 1) + record + '\x1A';
        FUZZ_CHECK(file() == expected);
        ConfigBlock again;
        FUZZ_CHECK(read_config_block(again) && record_of(again) == record);
        FUZZ_CHECK(!append_config_block(block));
    } else {
        FUZZ_CHECK(!write_config_block(block));
        ConfigBlock fresh = creation_config_block();
        FUZZ_CHECK(append_config_block(fresh));
        std::string grown = file();
        FUZZ_CHECK(grown.size() == size + config_block_size && grown.compare(0, size, original) == 0);
        ConfigBlock again;
        FUZZ_CHECK(read_config_block(again) && record_of(again) == record_of(fresh));
    }
    FUZZ_CHECK(memory_platform::reads().still_open == 0);
    return 0;
}
