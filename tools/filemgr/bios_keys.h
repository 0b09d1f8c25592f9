#pragma once
// The BIOS data area file that TAGWRITE leaves its keys in, as the stand-in
// reads it; the layout is the one TAGWRITE writes (shared/file_manager_contract.h).

#include <cstdint>
#include <string>
#include <vector>

namespace filemgr {

// Writes a BIOS data area as a BIOS leaves it at boot; false when it cannot.
bool create_boot_area(const std::string& path);

// Takes every key from the ring (head := tail) and writes the area back. False,
// with why, when the area cannot be read or written or its pointers lie outside
// the ring.
bool take_keys(const std::string& path, std::vector<std::uint16_t>& keys, std::string& why);

// "Alt-B", "Down", ..., or the key word in hexadecimal ("1E61h").
std::string key_name(std::uint16_t key);
std::string key_list(const std::vector<std::uint16_t>& keys);

}  // namespace filemgr
