#pragma once
// The BIOS data area file that TAGWRITE leaves its keys in, as the stand-in
// reads it: the keyboard ring at 1Eh-3Dh, its head at 1Ah and tail at 1Ch.

#include <cstdint>
#include <string>
#include <vector>

namespace filemgr {

constexpr std::uint16_t key_alt_b = 0x3000, key_down = 0x5000, key_enter = 0x1C0D, key_y = 0x1559;
constexpr std::uint16_t key_alt_f1 = 0x6800;  // Alt-F2 to Alt-F5 follow at 6900h to 6C00h
inline std::uint16_t hotkey_key(int number) { return static_cast<std::uint16_t>(key_alt_f1 + 0x100 * (number - 1)); }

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
