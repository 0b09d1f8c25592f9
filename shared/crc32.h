#pragma once
// The CRC-32 that ZIP, ARJ and Squeeze It keep (reflected, polynomial
// 0xEDB88320, all ones in and out), a byte at a time from a table made when
// the program is compiled. Programs that load no zlib check with this one.

#include <array>
#include <cstddef>
#include <cstdint>

namespace crc32_detail {

constexpr std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> entries{};
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        std::uint32_t crc = byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
        entries[byte] = crc;
    }
    return entries;
}();

}  // namespace crc32_detail

inline std::uint32_t crc32_of(const std::uint8_t* bytes, std::size_t count) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < count; ++i) crc = crc32_detail::table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}
