#pragma once
// What a configured TAGWRITE.EXE holds: its program, checked whole against what
// its own ELF headers say it spans, and the settings block behind it.

#include <cstdint>
#include <string>

#include "shared/config_block.h"

namespace tagwright {

struct ProgramFile {
    enum class State {
        missing,        // no file at the path
        unreadable,     // it cannot be read (error says why)
        not_a_program,  // no ELF header this machine runs
        cut_short,      // its headers name bytes past its program part
        extra_bytes,    // bytes follow its program that are no settings block
        whole,
    };
    State state = State::missing;
    std::string error;
    std::uint64_t program_end = 0;   // where the ELF's headers say its bytes end
    std::uint64_t program_size = 0;  // the file's bytes before its block, if any
    bool has_block = false;
    ConfigBlock block;
};

ProgramFile read_program_file(const std::string& path);

// Why the file at path cannot serve as a configured copy, in one line; empty
// when it is whole.
std::string program_problem(const std::string& path, const ProgramFile& file);

}  // namespace tagwright
