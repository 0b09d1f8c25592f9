/*
 * Builds small archives with known contents for tests, either byte by byte in memory or by running
 * command-line archivers. make_archive is the entry point: the lha, rar, rar5 and zoo byte
 * builders return a string that it writes straight to disk, while for the external tools it stages
 * the entries as real files, runs the tool there and moves the result into place. The byte
 * builders share the little-endian writers, the two checksums and one fixed timestamp, so their
 * output depends on the entries alone. The remaining helpers read values back out of archives and
 * inspect extracted paths.
 */
#include "tests/adapters/archive_fixtures.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "tests/support/test_support.h"

namespace fixtures {
namespace {

// Appends two bytes, low byte first, and drops anything above bit 15, so callers may pass a wider
// value.
void put16(std::string& out, std::uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

// The low half goes first, which keeps the whole number little-endian: 0x12345678 becomes 78 56 34
// 12.
void put32(std::string& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}


constexpr std::uint32_t dos_time = (45u << 25) | (6u << 21) | (15u << 16) | (12u << 11);  // 2025-06-15 12:00

// Puts the entries into a fresh folder and returns it with the names in order.
std::string stage(const std::string& folder, const std::vector<Entry>& entries, std::vector<std::string>& names) {
    // The counter lasts across calls, so several archives built in one folder each get their own
    // staging folder, with no files left from an earlier one.
    static int count = 0;
    std::string staging = folder + "/staging-" + std::to_string(++count);
    std::filesystem::create_directories(staging);
    for (const Entry& entry : entries) {
        std::string path = staging + "/" + entry.name;
        // An empty link_target marks a regular file. For a link, bytes is ignored and the target
        // need not exist.
        if (entry.link_target.empty()) test_support::write_file(path, entry.bytes);
        else std::filesystem::create_symlink(entry.link_target, path);
        names.push_back(entry.name);
    }
    return staging;
}

void check_ran(const Outcome& outcome, const std::string& what) {
    if (outcome.exit_code != 0) throw std::runtime_error(what + " failed: " + outcome.output);
}

}  // namespace

// Bitwise reflected CRC-32: start with all ones, shift right, and invert at the end. Empty input
// gives 0, and "123456789" gives 0xCBF43926.
std::uint32_t crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

// The reflected CRC-16 used by LHA and ZOO. Unlike crc32 it starts at zero and isn't inverted at
// the end; "123456789" gives 0xBB3D.
std::uint16_t crc16(const std::string& bytes) {
    std::uint16_t crc = 0;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    }
    return crc;
}

// argv needs at least the program name; the elements after it become the arguments. The exit code
// is handed back unchecked, so callers decide whether a failure matters.
Outcome run_in(const std::string& folder, const std::vector<std::string>& argv,
               const std::vector<std::string>& environment) {
    test_support::RunResult result =
        test_support::run(argv.at(0), {argv.begin() + 1, argv.end()}, environment, "", folder);
    return {result.exit_code, result.output};
}

std::string make_archive(Maker maker, const std::string& folder, const std::string& archive_name,
                         const std::vector<Entry>& entries) {
    std::string archive = folder + "/" + archive_name;
    std::vector<std::string> names;
    // These formats are assembled in memory and return early, so no staging folder is made for
    // them. Other makers fall through to the external tools below.
    switch (maker) {
        case Maker::lha_bytes:
            test_support::write_file(archive, lha_bytes(entries));
            return archive;
        case Maker::rar_bytes:
            test_support::write_file(archive, rar_bytes(entries));
            return archive;
        case Maker::rar5_bytes:
            test_support::write_file(archive, rar5_bytes(entries));
            return archive;
        case Maker::zoo_bytes:
            test_support::write_file(archive, zoo_bytes(entries));
            return archive;
        default:
            break;
    }
    std::string staging = stage(folder, entries, names);
    // Each maker writes a short name in the staging folder (arc takes no long
    // paths); the result is moved.
    std::vector<std::string> command;
    std::string made;
    switch (maker) {
        // With --symlinks zip stores the link itself; without it, zip follows the link and stores
        // the file it points to.
        case Maker::zip:
            made = "packed.zip";
            command = {"zip", "-q", "-X", "--symlinks", made};
            break;
        case Maker::zip64:
            made = "packed.zip";
            command = {"zip", "-q", "-X", "-fz", made};
            break;
        case Maker::arj:
            made = "packed.arj";
            command = {"arj", "a", "-+", "-y", "-i", "-a1", made};
            break;
        case Maker::arc:
            made = "packed.arc";
            command = {"arc", "a", made};
            break;
        case Maker::jlha:
            made = "packed.lzh";
            command = {"jlha", "a", made};
            break;
        case Maker::sevenzip:
            made = "packed.7z";
            // -snl keeps a link as a link. Debian's 7zip package names 7-Zip
            // 7zz, and in later releases 7z as well.
            command = {run_in(folder, {"/bin/sh", "-c", "command -v 7zz"}).exit_code == 0 ? "7zz" : "7z", "a", "-bso0",
                       "-bsp0", "-snl", made};
            break;
        default:
            break;
    }
    // Names go last, after the options and the archive name, and are listed one by one so that the
    // tool receives them in entry order.
    command.insert(command.end(), names.begin(), names.end());
    // A failing tool throws here, before the move, so nothing appears under the final name and the
    // staging folder remains.
    check_ran(run_in(staging, command), command[0]);
    std::filesystem::rename(staging + "/" + made, archive);
    std::filesystem::remove_all(staging);
    return archive;
}

std::string lha_bytes(const std::vector<Entry>& entries) {
    std::string archive;
    for (const Entry& entry : entries) {
        bool link = !entry.link_target.empty();
        // A link has no data of its own here: its target travels in the name after a bar, as in
        // "link|target", and the data stays empty.
        std::string name = link ? entry.name + "|" + entry.link_target : entry.name;
        const std::string& data = link ? std::string() : entry.bytes;
        std::string unix_mode;  // extension header: type 50h, the mode, no next header
        unix_mode += '\x50';
        put16(unix_mode, link ? 0120777 : 0100644);
        put16(unix_mode, 0);
        std::string base = link ? "-lhd-" : "-lh0-";
        // In a level 1 header this size counts the extension header as well as the data, while the
        // next one is the data alone. Ten bytes of data give 15 and 10, as the extension takes 5.
        put32(base, static_cast<std::uint32_t>(data.size() + unix_mode.size()));
        put32(base, static_cast<std::uint32_t>(data.size()));
        put32(base, dos_time);
        base += '\x20';
        base += '\x01';  // header level 1
        base += static_cast<char>(name.size());
        base += name;
        put16(base, crc16(data));
        base += 'U';
        put16(base, static_cast<std::uint32_t>(unix_mode.size()));
        // The checksum covers the base header only, not the two bytes placed before it or the
        // extension, so it must wait until base is complete.
        unsigned sum = 0;
        for (unsigned char byte : base) sum += byte;
        // The header size has a single byte. The fixed fields take 25, so a name may have at most
        // 230 bytes; "a.txt" gives 30.
        archive += static_cast<char>(base.size());
        archive += static_cast<char>(sum & 0xFF);
        archive += base + unix_mode + data;
    }
    // A header size of zero marks the end of the archive.
    archive += '\0';
    return archive;
}

std::string rar_bytes(const std::vector<Entry>& entries) {
    // Wraps a body in the common RAR block header. The 7 counts the checksum (2), type (1), flags
    // (2) and the size field itself (2). The checksum is the low half of a CRC-32 over everything
    // after it, so rest is built first.
    auto block = [](unsigned type, unsigned flags, const std::string& body) {
        std::string rest;
        rest += static_cast<char>(type);
        put16(rest, flags);
        put16(rest, static_cast<std::uint32_t>(7 + body.size()));
        rest += body;
        std::string out;
        put16(out, crc32(rest) & 0xFFFF);
        return out + rest;
    };
    // The explicit length keeps the final zero byte, which a plain C string would lose.
    std::string archive("Rar!\x1a\x07\x00", 7);
    archive += block(0x73, 0, std::string(6, '\0'));
    for (const Entry& entry : entries) {
        bool link = !entry.link_target.empty();
        // A link is stored as an entry whose data is the target path, so sizes and CRC describe
        // that path; the mode below tells readers it is a link.
        const std::string& data = link ? entry.link_target : entry.bytes;
        std::string body;
        put32(body, static_cast<std::uint32_t>(data.size()));  // packed size
        put32(body, static_cast<std::uint32_t>(data.size()));  // unpacked size
        body += '\x03';                                        // made on Unix
        put32(body, crc32(data));
        put32(body, dos_time);
        body += '\x14';  // version 2.0 needed
        body += '\x30';  // stored
        put16(body, static_cast<std::uint32_t>(entry.name.size()));
        put32(body, link ? 0120777 : 0100644);
        body += entry.name;
        // Flag 0x8000 says data follows the header. The data lies outside the block's own size,
        // and readers skip it by the packed size that opens the body.
        archive += block(0x74, 0x8000, body) + data;
    }
    archive += block(0x7B, 0x4000, "");
    return archive;
}

// A RAR 5 number: seven bits a byte, low first, the top bit set on all but the last.
std::string rar5_number(std::uint64_t value) {
    std::string out;
    // The test comes last so that zero still yields one byte. 300 becomes AC 02: the low seven
    // bits, 0x2C, with the top bit set, then 2.
    do {
        unsigned char byte = value & 0x7F;
        value >>= 7;
        out += static_cast<char>(value ? byte | 0x80 : byte);
    } while (value);
    return out;
}

std::string rar5_bytes(const std::vector<Entry>& entries) {
    // CRC-32 of the header from its size on; the size counts from the type on.
    auto block = [](const std::string& body) {
        std::string sized = rar5_number(body.size()) + body;
        std::string out;
        put32(out, crc32(sized));
        return out + sized;
    };
    std::string archive("Rar!\x1a\x07\x01\x00", 8);
    archive += block(rar5_number(1) + rar5_number(0) + rar5_number(0));  // main header, no flags
    for (const Entry& entry : entries) {
        // Only name and bytes are read here, so an entry with a link_target is still written as a
        // regular file.
        std::string body = rar5_number(2) + rar5_number(0x02) + rar5_number(entry.bytes.size());  // file, data follows
        body += rar5_number(0x04) + rar5_number(entry.bytes.size()) + rar5_number(0x20);  // CRC kept; size; attributes
        // The CRC is a fixed four-byte field, unlike the variable-length numbers around it.
        put32(body, crc32(entry.bytes));
        body += rar5_number(0) + rar5_number(0);  // stored, version 0; made on Windows
        body += rar5_number(entry.name.size()) + entry.name;
        archive += block(body) + entry.bytes;
    }
    archive += block(rar5_number(5) + rar5_number(0) + rar5_number(0));  // end of archive
    return archive;
}

std::string zoo_bytes(const std::vector<Entry>& entries) {
    constexpr std::uint32_t tag = 0xFDC4A7DCu;
    constexpr std::size_t header_size = 42, entry_size = 56 + 10;  // fixed part, then 10 bytes of variable part
    std::string archive = "ZOO 2.10 Archive.\x1a";
    archive.resize(20, '\0');
    put32(archive, tag);
    put32(archive, header_size);
    // The negated header size is a check on the field before it: the two add up to zero in 32
    // bits.
    put32(archive, static_cast<std::uint32_t>(-static_cast<std::int32_t>(header_size)));
    archive += std::string("\x02\x00\x01", 3);  // version 2.0, archive type 1
    archive.resize(header_size, '\0');
    // Holds the file offset of the next directory entry and equals archive.size() at the top of
    // each pass, because ZOO stores absolute offsets.
    std::size_t at = header_size;
    for (const Entry& entry : entries) {
        // Data directly follows its entry. With 5 bytes in the first file, the entry is at 42, the
        // data at 108 and the next entry at 113.
        std::size_t data_at = at + entry_size, next = data_at + entry.bytes.size();
        std::string d;
        put32(d, tag);
        d += std::string("\x02\x00", 2);  // directory type 2, stored
        put32(d, static_cast<std::uint32_t>(next));
        put32(d, static_cast<std::uint32_t>(data_at));
        put32(d, dos_time >> 16 | (dos_time & 0xFFFF) << 16);  // date, then time
        put16(d, crc16(entry.bytes));
        put32(d, static_cast<std::uint32_t>(entry.bytes.size()));
        put32(d, static_cast<std::uint32_t>(entry.bytes.size()));
        d += std::string("\x01\x00\x00\x00", 4);  // version 1.0 needed, not deleted
        put32(d, 0);                // no comment
        put16(d, 0);
        // The short name field is 13 bytes including a closing zero, so longer names are cut to 12
        // characters.
        std::string name = entry.name.substr(0, 12);
        name.resize(13, '\0');
        d += name;
        put16(d, 10);  // variable part
        d += '\x7f';   // no time zone
        put16(d, 0);   // the entry's CRC, filled in below
        d += std::string(10, '\0');  // no long name, no folder, MS-DOS
        // The CRC is taken while its own field is still zero, then patched in at bytes 54 and 55.
        // A field added or resized before it would shift that position.
        std::uint16_t crc = crc16(d);
        d[54] = static_cast<char>(crc & 0xFF);
        d[55] = static_cast<char>(crc >> 8);
        archive += d + entry.bytes;
        at = next;
    }
    // The chain ends at an entry of zeros, with its own CRC.
    std::string end;
    put32(end, tag);
    end += '\x02';
    end.resize(56, '\0');
    std::uint16_t crc = crc16(end);
    end[54] = static_cast<char>(crc & 0xFF);
    end[55] = static_cast<char>(crc >> 8);
    return archive + end;
}

// The macro must expand to a string literal, as it is joined to the path at compile time.
std::string real_archives() { return TAGWRIGHT_SOURCE "/tests/data/archives"; }

// Reads back what put16 and put32 write, starting from the highest byte: 34 12 with a count of 2
// gives 0x1234. Reading past the end throws, and count should not exceed 4.
std::uint32_t little_endian(const std::string& bytes, std::size_t at, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes.at(at + static_cast<std::size_t>(i)));
    return value;
}

// STORE.ZOO's directory entry (at 2Ah) gives the data's offset (+10) and size (+20).
std::string license_text() {
    // The data can be cut out directly because it is stored uncompressed.
    std::string zoo = test_support::read_file(real_archives() + "/STORE.ZOO");
    return zoo.substr(little_endian(zoo, 0x2A + 10, 4), little_endian(zoo, 0x2A + 20, 4));
}


bool is_link(const std::string& path) {
    struct stat st;
    // lstat examines the link itself, so a link with a missing target still counts. A path that
    // doesn't exist gives false, and st is read only after lstat succeeds.
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace fixtures
