#pragma once
// Controls that unit tests use to stand in for the machine: a BIOS data area in
// memory, the program's own path and arguments, and an end of program that comes
// back to the test instead of leaving the process.

#include <cstdint>
#include <string>
#include <vector>

namespace host_test {

// Thrown by platform::end_program while ends_return(true) is in force.
struct ProgramEnded {
    int exit_code;
};
void ends_return(bool on);

// Makes the 256 bytes at area the BIOS data area (nullptr: back to the program's own).
void use_bda(std::uint8_t* area);
// Fills area with the BIOS data area as a BIOS leaves it at boot.
void boot_state_bda(std::uint8_t* area);

// What platform::program_path and platform::argument give (host paths).
void set_program_path(const std::string& host_path);
void set_arguments(const std::vector<std::string>& arguments);

}  // namespace host_test
