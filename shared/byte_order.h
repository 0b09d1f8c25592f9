#pragma once
// Little-endian fields of file headers, decoded byte by byte so that neither the
// host's byte order nor its struct packing can change what a header says.

#include <cstdint>

inline std::uint16_t le16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

inline std::uint32_t le24(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16);
}

inline std::uint32_t le32(const std::uint8_t* bytes) {
    return le24(bytes) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

inline std::uint64_t le64(const std::uint8_t* bytes) {
    return le32(bytes) | (static_cast<std::uint64_t>(le32(bytes + 4)) << 32);
}

// The same bits read as two's complement (a modular conversion in C++20).
inline std::int16_t le16_signed(const std::uint8_t* bytes) { return static_cast<std::int16_t>(le16(bytes)); }
inline std::int32_t le32_signed(const std::uint8_t* bytes) { return static_cast<std::int32_t>(le32(bytes)); }

// Big-endian fields, as the Amiga, Macintosh and network formats store them.
inline std::uint16_t be16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
}

inline std::uint32_t be32(const std::uint8_t* bytes) {
    return (static_cast<std::uint32_t>(be16(bytes)) << 16) | be16(bytes + 2);
}
