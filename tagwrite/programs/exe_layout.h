#pragma once
// Where the parts of an MZ program lie in its file: a PE image's sections and
// resources, and where the program's own bytes end. Host-only.

#include <cstdint>

#include "platform/platform.h"

struct ExeSection {
    std::uint32_t virtual_address = 0, virtual_size = 0;
    std::uint32_t raw_offset = 0, raw_size = 0;
};

struct ExeLayout {
    bool portable = false;        // a PE image, with sections
    std::uint64_t image_end = 0;  // where the program's own bytes end (at most the file's size)
    std::uint32_t resource_address = 0, resource_size = 0;
    std::uint16_t section_count = 0;
    ExeSection sections[96];      // as many as the PE format allows
};

// False for a file that is no MZ program, or a 16-bit Windows or OS/2 one
// (whose image end the MZ header does not tell).
bool read_exe_layout(platform::File file, ExeLayout& layout);

// The file offset of the bytes at a relative virtual address, when all length
// of them stand in one section's bytes in the file.
bool offset_of_address(const ExeLayout& layout, std::uint32_t address, std::uint32_t length, std::uint64_t& offset);
