// A Debian package: an ar archive whose second member, control.tar with or
// without gzip, xz or zstd, holds the control file. Only that member is read, and
// only as far as the control file ends.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "tagwrite/header_reader.h"
#include "tagwrite/host_unpack.h"
#include "tagwrite/packages/package_description.h"
#include "tagwrite/packages/packages.h"

namespace {

using namespace std::string_view_literals;

constexpr std::uint16_t ar_header = 60;
constexpr std::uint8_t members_passed = 3;             // debian-binary, then control.tar.*
constexpr std::uint64_t largest_control_read = 4u << 20;  // packed bytes read at most
constexpr std::size_t largest_unpacked = 4u << 20;
constexpr std::size_t largest_control_file = 1u << 16;
// A piece stays below 65536 because the reads take a 16-bit count.
constexpr std::uint16_t piece = 16384;
constexpr std::size_t block = 512;

// Reads digits up to the first blank, so "1234      " gives 1234, and a field of blanks alone
// fails. The limit is tested before each multiplication, so value * 10 + 9 cannot overflow 64
// bits.
bool decimal(std::string_view field, std::uint64_t& value) {
    value = 0;
    bool digits = false;
    for (char c : field) {
        if (c == ' ') break;
        if (c < '0' || c > '9' || value > (1ull << 50)) return false;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        digits = true;
    }
    return digits;
}

// Skips leading blanks and stops at the first character that is no octal digit, be it a NUL, a
// blank or anything else: "00000001750" gives 1000. A field without digits fails.
bool octal(std::string_view field, std::uint64_t& value) {
    value = 0;
    std::size_t i = 0;
    while (i < field.size() && field[i] == ' ') ++i;
    bool digits = false;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '7'; ++i) {
        if (value > (1ull << 50)) return false;
        value = value * 8 + static_cast<std::uint64_t>(field[i] - '0');
        digits = true;
    }
    return digits;
}

// more asks the caller to unpack another piece and search again; absent is final, as further bytes
// would not change the answer.
enum class Tar { found, more, absent };

// The control file among the tar entries unpacked so far.
Tar control_file(const std::string& tar, std::string_view& control) {
    // Each call walks the entries from the start again, so no position has to survive the growth
    // of tar between calls.
    for (std::size_t at = 0;;) {
        if (tar.size() - at < block) return Tar::more;
        std::string_view header = std::string_view(tar).substr(at, block);
        if (header[0] == '\0') return Tar::absent;  // the end of the archive
        std::uint64_t size = 0;
        // Bounding the size here also keeps the sum that finds the next header from overflowing.
        if (!octal(header.substr(124, 12), size) || size > largest_unpacked) return Tar::absent;
        std::string_view name = header.substr(0, 100);
        name = name.substr(0, name.find('\0'));
        if (name.starts_with("./")) name.remove_prefix(2);
        char type = header[156];
        std::size_t data = at + block;
        // Type '0' or NUL marks a regular file, so a directory or link called control is passed
        // over.
        if (name == "control"sv && (type == '0' || type == '\0')) {
            if (size > largest_control_file) return Tar::absent;
            if (tar.size() - data < size) return Tar::more;
            control = std::string_view(tar).substr(data, static_cast<std::size_t>(size));
            return Tar::found;
        }
        // Data fills whole blocks: a size of 1000 moves on by 1024 behind the header, a size of 0
        // by nothing.
        std::uint64_t next = data + (size + block - 1) / block * block;
        // Keeps at within tar, without which the subtraction at the top of the loop would wrap
        // round.
        if (next > tar.size()) return Tar::more;
        at = static_cast<std::size_t>(next);
    }
}

// The value of a field of the control file (its name in any letter case), with
// its continuation lines.
std::string_view control_field(std::string_view control, std::string_view wanted) {
    for (std::size_t at = 0; at < control.size();) {
        std::size_t end = control.find('\n', at);
        if (end == std::string_view::npos) end = control.size();
        std::string_view line = control.substr(at, end - at);
        std::size_t colon = line.find(':');
        // A line that begins with a blank or TAB continues the field above, so a colon in it never
        // starts a field. Without a colon, find gives npos, which equals no name's length.
        bool match = colon == wanted.size() && line[0] != ' ' && line[0] != '\t';
        for (std::size_t i = 0; match && i < colon; ++i) match = (line[i] | 0x20) == (wanted[i] | 0x20);
        if (match) {
            std::size_t value = at + colon + 1;
            while (value < control.size() && (control[value] == ' ' || control[value] == '\t')) ++value;
            // stop moves from line end to line end while the next line begins with a blank or TAB.
            // "a\n b\nX: 1" yields "a\n b": inner line ends and leading blanks stay, the last line
            // end does not.
            std::size_t stop = end;
            while (stop + 1 < control.size() && (control[stop + 1] == ' ' || control[stop + 1] == '\t')) {
                stop = control.find('\n', stop + 1);
                if (stop == std::string_view::npos) stop = control.size();
            }
            return control.substr(value < stop ? value : stop, value < stop ? stop - value : 0);
        }
        at = end + 1;
    }
    return {};
}

// The version as dpkg shows it: an epoch of zero is no epoch ("0:1.2" is 1.2).
std::string_view shown_version(std::string_view version) {
    std::size_t colon = version.find(':');
    if (colon == std::string_view::npos || colon == 0) return version;
    // One character other than '0' before the colon keeps the whole version, so "1:1.2" stays as
    // it is.
    for (std::size_t i = 0; i < colon; ++i)
        if (version[i] != '0') return version;
    return version.substr(colon + 1);
}

std::string from_control(std::string_view control) {
    std::string_view description = control_field(control, "Description");
    std::size_t line_end = description.find('\n');
    std::string_view synopsis = description.substr(0, line_end);
    // Without a line end the rest must be set empty explicitly: npos + 1 is 0, which would repeat
    // the synopsis as the rest.
    std::string_view rest = line_end == std::string_view::npos ? std::string_view() : description.substr(line_end + 1);
    return package_description({control_field(control, "Package"), shown_version(control_field(control, "Version")), synopsis,
                                first_paragraph(rest)});
}

// False for any other name, which leaves the package without a description. For a plain tar,
// packing keeps the caller's value and must not be used.
bool packing_of(std::string_view name, Packing& packing, bool& packed) {
    packed = true;
    if (name == "control.tar.gz"sv) packing = Packing::gzip;
    else if (name == "control.tar.xz"sv) packing = Packing::xz;
    else if (name == "control.tar.zst"sv) packing = Packing::zstd;
    else if (name == "control.tar"sv) packed = false;
    else return false;
    return true;
}

// Alternates between adding a piece to tar and searching it, and returns as soon as the control
// file is complete. The control view points into tar, so it is used up before tar grows again.
std::string read_control_member(platform::File file, platform::FileOffset at, std::uint64_t size, std::string_view name) {
    Packing packing = Packing::gzip;
    bool packed = true;
    if (!packing_of(name, packing, packed) || size > largest_control_read) return {};
    Unpacker unpacker(packing);
    std::string tar;
    std::uint8_t bytes[piece];
    for (std::uint64_t done = 0; done < size;) {
        auto count = static_cast<std::uint16_t>(size - done < piece ? size - done : piece);
        if (!read_at(file, at + done, bytes, count)) return {};
        done += count;
        std::string_view chunk(reinterpret_cast<const char*>(bytes), count);
        // The comma expression appends a plain piece and yields false, so only a failed unpacking
        // returns here.
        if (packed ? !unpacker.feed(chunk, tar, largest_unpacked) : (tar.append(chunk), false)) return {};
        std::string_view control;
        Tar found = control_file(tar, control);
        if (found == Tar::found) return from_control(control);
        // Tested after found, so a control file completed by the very last piece still counts.
        if (found == Tar::absent || tar.size() >= largest_unpacked || (packed && unpacker.ended())) return {};
    }
    return {};
}

}  // namespace

// Walks the ar members until one begins with control.tar and hands its data to
// read_control_member. Every failure after opening leaves the loop or skips it, so the file is
// closed on each path and the result is empty.
std::string describe_deb(const Text& path) {
    platform::File file = platform::open_read(path);
    if (file == platform::no_file) return {};
    std::string description;
    std::uint8_t header[ar_header];
    platform::FileOffset size = platform::file_size(file);
    if (read_exact(file, header, 8) && bytes_equal(header, "!<arch>\n")) {
        platform::FileOffset at = 8;
        for (std::uint8_t member = 0; member < members_passed && at < size; ++member) {
            std::uint64_t length = 0;
            // The order matters: the length is parsed only from a header that was read and ends in
            // its two mark bytes, and is then held against what remains of the file.
            if (!read_at(file, at, header, ar_header) || header[58] != '`' || header[59] != '\n' ||
                !decimal(std::string_view(reinterpret_cast<const char*>(header) + 48, 10), length) ||
                length > size - at - ar_header)
                break;
            std::string_view name(reinterpret_cast<const char*>(header), 16);
            // The name is padded with blanks and may end in a slash: "control.tar.gz/ " becomes
            // "control.tar.gz", the form packing_of compares.
            name = name.substr(0, name.find_last_not_of(' ') + 1);
            if (name.ends_with('/')) name.remove_suffix(1);
            if (name.starts_with("control.tar")) {
                description = read_control_member(file, at + ar_header, length, name);
                break;
            }
            // A length of 1001 moves on by 60 + 1001 + 1.
            at += ar_header + length + (length & 1);  // members start at even offsets
        }
    }
    platform::file_close(file);
    return description;
}
