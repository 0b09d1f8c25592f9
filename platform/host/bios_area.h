#pragma once
// The BIOS data area as host programs keep it: 256 bytes in the file that
// TAGWRIGHT_BDA names, shared by TAGWRITE and the file manager that starts it.

#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

constexpr std::size_t bda_size = 256;

// Fills the 256 bytes at area as a BIOS leaves them at boot: an empty keyboard
// ring at 1Eh..3Dh and a colour adapter.
void boot_state_bda(std::uint8_t* area);

// What stands at a BIOS data area file's path: nothing yet (it is created), a
// 256-byte area, or something else that is never taken for one (and never written).
enum class BdaFile { missing, area, not_an_area };
BdaFile classify_bda_file(const std::string& host_path);

}  // namespace host
