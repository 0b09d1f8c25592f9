#pragma once
// Copies of the real SQZ and HYP archives with a member renamed (to
// FILE_ID.DIZ, say) or a header field changed, written from the formats' header
// layouts: the member's data is never touched.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/adapters/own_reader.h"

namespace fixtures {

// A reader's verdict as a word, so that a failed check says which it was.
inline const char* shown(adapters::MemberRead read) {
    switch (read) {
    case adapters::MemberRead::taken: return "taken";
    case adapters::MemberRead::damaged: return "damaged";
    case adapters::MemberRead::absent: return "absent";
    }
    return "?";
}

// The first member of an SQZ archive: its block starts at 8 with the header
// length H, the sum of the H header bytes, then the header (method, packed and
// original size, time, attribute, CRC-32 at +14, name at +18).
inline constexpr std::size_t sqz_first = 8;

inline std::uint8_t byte_sum(std::string_view bytes) {
    std::uint8_t sum = 0;
    for (char c : bytes) sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(c));
    return sum;
}

inline void fix_sqz_sum(std::string& archive) {
    std::size_t length = static_cast<std::uint8_t>(archive[sqz_first]);
    archive[sqz_first + 1] = static_cast<char>(byte_sum(std::string_view(archive).substr(sqz_first + 2, length)));
}

inline std::string sqz_renamed(std::string archive, const std::string& name) {
    std::size_t length = static_cast<std::uint8_t>(archive[sqz_first]);
    std::string header = archive.substr(sqz_first + 2, 18) + name;
    archive.replace(sqz_first, 2 + length, std::string(1, static_cast<char>(header.size())) + '\0' + header);
    fix_sqz_sum(archive);
    return archive;
}

inline void put32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
}

// A HYP member header at member: 0x1A, method, version, packed size, original
// size, time, checksum of the stored bytes (+16), attribute, name length (+21),
// name. Renaming touches no checksum.
inline std::string hyp_renamed(std::string archive, std::size_t member, const std::string& name) {
    std::size_t length = static_cast<std::uint8_t>(archive[member + 21]);
    archive.replace(member + 21, 1 + length, std::string(1, static_cast<char>(name.size())) + name);
    return archive;
}

// STORED.HYP's members: A (stored, "a\r\n") at 0, B (compressed, twelve a's and
// a line end) at 26, C (stored, "aa\r\n") at 59.
inline constexpr std::size_t hyp_member_b = 26, hyp_member_c = 59;

inline std::uint32_t hyp_checksum(std::string_view bytes) {
    std::uint32_t sum = 0;
    for (char c : bytes) {
        sum += static_cast<std::uint8_t>(c);
        sum = sum << 1 | sum >> 31;
    }
    return sum;
}

}  // namespace fixtures
