/*
 * Holds an extracted file against the CRC-32 that its RAR archive keeps, without unpacking
 * anything itself. matches_rar_crc picks a header walk by the signature; the walk hops from block
 * to block with positioned reads until it meets the named entry, and only then is the file's own
 * CRC-32 computed and compared. Whatever cannot be read, found or understood counts as no match,
 * so false alone does not prove damage.
 */
#include "tools/adapters/rar_check.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <string_view>

namespace adapters {
namespace {

// CRC-32 as ZIP and RAR keep it, zlib's.
bool file_crc32(const std::string& path, std::uint32_t& crc) {
    // O_NOFOLLOW refuses a link standing in the file's place, and O_NONBLOCK keeps the open from
    // waiting on a FIFO.
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    uLong state = ::crc32(0, Z_NULL, 0);
    unsigned char block[65536];
    ssize_t got;
    while ((got = read(fd, block, sizeof block)) > 0) state = ::crc32(state, block, static_cast<uInt>(got));
    close(fd);
    crc = static_cast<std::uint32_t>(state);
    // Zero is the end of the file; a negative count is a read error, after which the sum covers
    // only part of it.
    return got == 0;
}

// Reads the archive's bytes at an offset; fewer at its end.
std::string read_at(int fd, std::uint64_t offset, std::size_t count) {
    std::string bytes(count, '\0');
    ssize_t got = pread(fd, bytes.data(), count, static_cast<off_t>(offset));
    // An error gives an empty string, so callers can tell it by the length, like a short read.
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return bytes;
}

std::uint32_t little_endian(const std::string& bytes, std::size_t at, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// A RAR 5 number: seven bits a byte, low first; false when it runs off the bytes.
bool rar5_number(const std::string& bytes, std::size_t& at, std::uint64_t& value) {
    value = 0;
    // Ten bytes at most, with shifts 0 to 63. ACh 02h gives 2Ch + (2 << 7) = 300, and at is left
    // behind the last byte read.
    for (int shift = 0; shift < 64 && at < bytes.size(); shift += 7) {
        unsigned char byte = static_cast<unsigned char>(bytes[at++]);
        value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80)) return true;
    }
    return false;
}

// The lengths are given because both signatures hold a NUL, where a view made from the bare
// literal would end.
constexpr std::string_view rar4_signature{"Rar!\x1A\x07\x00", 7};
constexpr std::string_view rar5_signature{"Rar!\x1A\x07\x01\x00", 8};
constexpr int most_rar_blocks = 100000;

// The data CRC-32 that a RAR 1.5-4.x file header keeps for the entry named name.
bool rar4_entry_crc(int fd, const std::string& name, std::uint32_t& crc) {
    std::uint64_t at = rar4_signature.size();
    for (int block = 0; block < most_rar_blocks; ++block) {
        std::string head = read_at(fd, at, 7);
        if (head.size() < 7) return false;
        unsigned type = static_cast<unsigned char>(head[2]), flags = little_endian(head, 3, 2), size = little_endian(head, 5, 2);
        if (size < 7) return false;
        std::string header = read_at(fd, at, size);
        if (header.size() < size) return false;
        std::uint64_t added = 0;
        if (flags & 0x8000) {
            if (size < 11) return false;
            added = little_endian(header, 7, 4);
        }
        if (type == 0x74) {
            if (size < 32) return false;
            bool large = flags & 0x100;
            // The name starts behind the fixed 32 bytes, or at 40 when the large flag adds the
            // 4-byte high halves of the two sizes.
            std::size_t name_at = 32 + (large ? 8 : 0), name_size = little_endian(header, 26, 2);
            if (large) added |= static_cast<std::uint64_t>(little_endian(header, 32, 4)) << 32;
            if (name_at + name_size > size) return false;
            std::string entry = header.substr(name_at, name_size);
            entry = entry.substr(0, entry.find('\0'));  // a Unicode name follows a NUL
            // A part of an entry split over volumes has no CRC of the whole.
            if (entry == name) {
                // The first entry of that name decides; a later one is not looked for.
                crc = little_endian(header, 16, 4);
                return !(flags & 0x03);
            }
        }
        if (type == 0x7B) return false;
        // From offset 7, a header of 43 bytes with 120 bytes of data leads to 170.
        at += size + added;
    }
    return false;
}

// The data CRC-32 that a RAR 5 file header keeps for the entry named name.
bool rar5_entry_crc(int fd, const std::string& name, std::uint32_t& crc) {
    std::uint64_t at = rar5_signature.size();
    for (int block = 0; block < most_rar_blocks; ++block) {
        // The four bytes of the header's own CRC are skipped unchecked; three bytes of size carry
        // 21 bits, at most 2,097,151.
        std::string start = read_at(fd, at + 4, 3);
        std::size_t cursor = 0;
        std::uint64_t size = 0;
        if (!rar5_number(start, cursor, size) || size == 0 || size > (2u << 20)) return false;
        std::uint64_t header_at = at + 4 + cursor;
        std::string header = read_at(fd, header_at, static_cast<std::size_t>(size));
        if (header.size() < size) return false;
        std::size_t p = 0;
        std::uint64_t type = 0, flags = 0, extra = 0, data = 0;
        if (!rar5_number(header, p, type) || !rar5_number(header, p, flags)) return false;
        if ((flags & 1) && !rar5_number(header, p, extra)) return false;
        if ((flags & 2) && !rar5_number(header, p, data)) return false;
        if (type == 2) {
            std::uint64_t file_flags = 0, unpacked = 0, attributes = 0, compression = 0, host = 0, name_size = 0;
            // Values of no use here are read as well, since numbers vary in length and the name is
            // reached only by passing them.
            if (!rar5_number(header, p, file_flags) || !rar5_number(header, p, unpacked) ||
                !rar5_number(header, p, attributes))
                return false;
            if (file_flags & 2) p += 4;  // modification time
            bool has_crc = file_flags & 4;
            std::size_t crc_at = p;
            if (has_crc) p += 4;
            // The fixed fields may have carried p past the end; testing that first keeps the
            // subtraction from wrapping and the CRC bytes inside the header.
            if (p > header.size() || !rar5_number(header, p, compression) || !rar5_number(header, p, host) ||
                !rar5_number(header, p, name_size) || name_size > header.size() - p)
                return false;
            if (header.substr(p, static_cast<std::size_t>(name_size)) == name) {
                crc = has_crc ? little_endian(header, crc_at, 4) : 0;
                // An entry that has no CRC-32, is split over volumes or is a folder gives nothing
                // to check a whole file against.
                return has_crc && !(flags & 0x18) && !(file_flags & 1);
            }
        }
        if (type == 5 || type == 4) return false;  // the end, or headers that are encrypted
        at = header_at + size + data;
    }
    return false;
}

}  // namespace


RarFormat rar_format(const std::string& archive) {
    int fd = open(archive.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return RarFormat::other;
    std::string head = read_at(fd, 0, rar5_signature.size());
    close(fd);
    if (head == rar5_signature) return RarFormat::rar5;
    if (head.substr(0, rar4_signature.size()) == rar4_signature) return RarFormat::rar4;
    return RarFormat::other;
}

// unrar-free can report a damaged entry as extracted: its bytes are held
// against the CRC-32 that the archive keeps for the entry.
bool matches_rar_crc(const std::string& archive, const std::string& entry, const std::string& extracted) {
    int fd = open(archive.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    std::uint32_t kept = 0, found = 0;
    bool known = false;
    switch (rar_format(archive)) {
        case RarFormat::rar4: known = rar4_entry_crc(fd, entry, kept); break;
        case RarFormat::rar5: known = rar5_entry_crc(fd, entry, kept); break;
        case RarFormat::other: break;
    }
    close(fd);
    // known must be tested: kept starts at 0, which is also the CRC-32 of an empty file, so an
    // entry never found would otherwise match one.
    return known && file_crc32(extracted, found) && found == kept;
}

}  // namespace adapters
