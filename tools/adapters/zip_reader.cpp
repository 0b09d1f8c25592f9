#include "tools/adapters/zip_reader.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "tools/adapters/member_names.h"

namespace adapters {
namespace {

constexpr std::uint32_t end_signature = 0x06054B50, central_signature = 0x02014B50, local_signature = 0x04034B50;
constexpr std::uint32_t zip64_locator_signature = 0x07064B50;
constexpr std::size_t end_size = 22, central_size = 46, local_size = 30, zip64_locator_size = 20;
constexpr std::size_t longest_comment = 0xFFFF;
// A central directory past this is left to unzip: 64 MB holds a million members.
constexpr std::uint64_t largest_directory = 64u << 20;
constexpr std::uint16_t stored = 0, deflated = 8;
constexpr std::uint16_t encrypted_flags = 0x0001 | 0x0040;  // traditional and strong encryption
constexpr std::uint8_t made_on_dos = 0, made_on_unix = 3;
constexpr std::uint32_t dos_folder_attribute = 0x10, unix_type_mask = 0170000, unix_plain_file = 0100000;

// What the entry's maker says it is: a plain file, or (a Unix mode or DOS
// attributes saying otherwise) a link or folder, which unzip makes as such and
// the adapter then never takes.
bool plain_file(std::uint16_t made_by, std::uint32_t attributes) {
    std::uint32_t unix_type = (attributes >> 16) & unix_type_mask;
    if (made_by >> 8 == made_on_unix) return unix_type == 0 || unix_type == unix_plain_file;
    if (made_by >> 8 == made_on_dos) return (attributes & dos_folder_attribute) == 0;
    return true;
}

std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t u32(const std::uint8_t* p) { return u16(p) | (static_cast<std::uint32_t>(u16(p + 2)) << 16); }

bool read_at(int fd, std::uint64_t position, std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        ssize_t got = pread(fd, bytes, count, static_cast<off_t>(position));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        bytes += got;
        position += static_cast<std::uint64_t>(got);
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

// The end-of-central-directory record, found as the last one whose comment runs
// exactly to the end of the file.
struct Directory {
    std::uint64_t offset = 0, size = 0;
    std::uint16_t entries = 0;
};

bool find_directory(int fd, std::uint64_t file_size, Directory& directory) {
    if (file_size < end_size) return false;
    std::size_t tail = static_cast<std::size_t>(std::min<std::uint64_t>(file_size, end_size + longest_comment));
    std::vector<std::uint8_t> bytes(tail);
    std::uint64_t tail_start = file_size - tail;
    if (!read_at(fd, tail_start, bytes.data(), tail)) return false;
    for (std::size_t at = tail - end_size + 1; at-- > 0;) {
        const std::uint8_t* end = bytes.data() + at;
        if (u32(end) != end_signature || at + end_size + u16(end + 20) != tail) continue;
        // A spanned archive, or a ZIP64 one, whose true figures stand elsewhere.
        if (u16(end + 4) != 0 || u16(end + 6) != 0 || u16(end + 8) != u16(end + 10)) return false;
        if (u16(end + 10) == 0xFFFF || u32(end + 12) == 0xFFFFFFFFu || u32(end + 16) == 0xFFFFFFFFu) return false;
        if (at >= zip64_locator_size && u32(end - zip64_locator_size) == zip64_locator_signature) return false;
        directory.entries = u16(end + 10);
        directory.size = u32(end + 12);
        directory.offset = u32(end + 16);
        // The directory ends where this record begins: no bytes before the archive
        // (a self-extractor's program) shift the offsets.
        return directory.offset + directory.size == tail_start + at && directory.size <= largest_directory;
    }
    return false;
}

struct Entry {
    std::uint16_t flags = 0, method = 0;
    std::uint32_t crc = 0;
    std::uint64_t packed = 0, size = 0, local = 0;
};

// The one entry named name at the top; absent when none is, for_unzip when the
// directory does not hold together or the name may stand in another spelling.
ZipMember find_entry(int fd, const Directory& directory, std::string_view name, Entry& entry) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(directory.size));
    if (!read_at(fd, directory.offset, bytes.data(), bytes.size())) return ZipMember::for_unzip;
    std::size_t at = 0, found = 0;
    std::string wanted = upper(name), backslashed = "\\" + wanted;
    for (std::uint16_t i = 0; i < directory.entries; ++i) {
        if (bytes.size() - at < central_size || u32(bytes.data() + at) != central_signature) return ZipMember::for_unzip;
        const std::uint8_t* h = bytes.data() + at;
        std::size_t name_length = u16(h + 28), extra = u16(h + 30), comment = u16(h + 32);
        if (bytes.size() - at - central_size < name_length + extra + comment) return ZipMember::for_unzip;
        std::string spelled = upper(std::string_view(reinterpret_cast<const char*>(h + central_size), name_length));
        // unzip may read a backslash as a folder mark, or not: such a name is its to judge.
        if (spelled.size() > backslashed.size() && spelled.ends_with(backslashed)) return ZipMember::for_unzip;
        if (spelled == wanted) {
            if (++found > 1) return ZipMember::for_unzip;
            entry.flags = u16(h + 8);
            entry.method = u16(h + 10);
            entry.crc = u32(h + 16);
            entry.packed = u32(h + 20);
            entry.size = u32(h + 24);
            entry.local = u32(h + 42);
            if (!plain_file(u16(h + 4), u32(h + 38))) return ZipMember::for_unzip;
            if (u16(h + 34) != 0 || entry.packed == 0xFFFFFFFFu || entry.size == 0xFFFFFFFFu ||
                entry.local == 0xFFFFFFFFu)
                return ZipMember::for_unzip;
        }
        at += central_size + name_length + extra + comment;
    }
    if (at != bytes.size()) return ZipMember::for_unzip;
    return found == 0 ? ZipMember::absent : ZipMember::taken;
}

bool inflated(const std::vector<std::uint8_t>& packed, std::uint64_t size, std::string& bytes) {
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
    // One byte of room past the stated size shows data that runs on.
    bytes.assign(static_cast<std::size_t>(size) + 1, '\0');
    stream.next_in = const_cast<Bytef*>(packed.data());
    stream.avail_in = static_cast<uInt>(packed.size());
    stream.next_out = reinterpret_cast<Bytef*>(bytes.data());
    stream.avail_out = static_cast<uInt>(bytes.size());
    int result = inflate(&stream, Z_FINISH);
    bool whole = result == Z_STREAM_END && stream.total_out == size;
    inflateEnd(&stream);
    bytes.resize(static_cast<std::size_t>(size));
    return whole;
}

}  // namespace

ZipMember read_zip_member(int fd, std::string_view name, std::uint64_t limit, std::string& bytes) {
    bytes.clear();
    struct stat st;
    Directory directory;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        !find_directory(fd, static_cast<std::uint64_t>(st.st_size), directory))
        return ZipMember::for_unzip;
    Entry entry;
    ZipMember found = find_entry(fd, directory, name, entry);
    if (found != ZipMember::taken) return found;
    if ((entry.flags & encrypted_flags) || (entry.method != stored && entry.method != deflated))
        return ZipMember::for_unzip;
    // unzip is stopped past the limit as well, and leaves nothing.
    if (entry.size > limit) return ZipMember::damaged;

    // The local header must name the same member; unzip judges one that does not.
    std::uint8_t local[local_size];
    std::string local_name(name.size(), '\0');
    if (!read_at(fd, entry.local, local, local_size) || u32(local) != local_signature || u16(local + 26) != name.size() ||
        !read_at(fd, entry.local + local_size, reinterpret_cast<std::uint8_t*>(local_name.data()), name.size()) ||
        upper(local_name) != upper(name))
        return ZipMember::for_unzip;
    std::uint64_t data = entry.local + local_size + u16(local + 26) + u16(local + 28);
    // The data lies before the directory; deflate never needs more than a few
    // bytes a block beyond the stored size.
    if (data > directory.offset || entry.packed > directory.offset - data || entry.packed > limit + (limit >> 4) + 64)
        return ZipMember::for_unzip;
    std::vector<std::uint8_t> packed(static_cast<std::size_t>(entry.packed));
    if (!read_at(fd, data, packed.data(), packed.size())) return ZipMember::for_unzip;

    bool whole = false;
    if (entry.method == stored) {
        whole = entry.packed == entry.size;
        bytes.assign(packed.begin(), packed.end());
    } else {
        whole = inflated(packed, entry.size, bytes);
    }
    whole = whole && crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())) == entry.crc;
    if (!whole) bytes.clear();
    return whole ? ZipMember::taken : ZipMember::damaged;
}

}  // namespace adapters
