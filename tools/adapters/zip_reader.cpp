#include "tools/adapters/zip_reader.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <string>
#include <vector>

#include "shared/byte_order.h"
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
constexpr std::uint16_t data_descriptor_flag = 0x0008;         // sizes and CRC-32 follow the data
// The flags that change how unzip reads a member, or that it warns of when the
// local header's differ (UTF-8 names); PKZIP sets others in one header only.
constexpr std::uint16_t compared_flags = encrypted_flags | data_descriptor_flag | 0x0800 | 0x2000;
constexpr std::uint8_t made_on_dos = 0, made_on_unix = 3;
constexpr std::uint32_t dos_folder_attribute = 0x10, unix_type_mask = 0170000, unix_plain_file = 0100000;
// unzip skips a member that needs a later version than its own (4.6), and one
// that a DOS-like system marks as a volume label.
constexpr std::uint8_t newest_version_needed = 46;
constexpr std::uint32_t volume_label_attribute = 0x08;
constexpr std::uint8_t volume_label_hosts[] = {0, 5, 6, 11};  // FAT, Atari ST, HPFS, NTFS

bool volume_label(std::uint16_t made_by, std::uint32_t attributes) {
    if ((attributes & volume_label_attribute) == 0) return false;
    return std::find(std::begin(volume_label_hosts), std::end(volume_label_hosts), made_by >> 8) !=
           std::end(volume_label_hosts);
}

// What the entry's maker says it is: a plain file, or (a Unix mode or DOS
// attributes saying otherwise) a link or folder, which unzip makes as such and
// the adapter then never takes.
bool plain_file(std::uint16_t made_by, std::uint32_t attributes) {
    std::uint32_t unix_type = (attributes >> 16) & unix_type_mask;
    if (made_by >> 8 == made_on_unix) return unix_type == 0 || unix_type == unix_plain_file;
    if (made_by >> 8 == made_on_dos) return (attributes & dos_folder_attribute) == 0;
    return true;
}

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

// The end-of-central-directory record: the only end signature in the file's
// last 64 KB, its comment running exactly to the end of the file. unzip takes
// the last signature it meets from the end, whatever that record's comment
// length says; with a second one (in the archive comment, or an archive stored
// inside) readers may differ on which directory is the archive's, and unzip is
// left to judge it.
bool find_directory(int fd, std::uint64_t file_size, ZipArchive::Directory& directory) {
    if (file_size < end_size) return false;
    std::size_t tail = static_cast<std::size_t>(std::min<std::uint64_t>(file_size, end_size + longest_comment));
    std::vector<std::uint8_t> bytes(tail);
    std::uint64_t tail_start = file_size - tail;
    if (!read_at(fd, tail_start, bytes.data(), tail)) return false;
    const std::uint8_t* end = nullptr;
    for (std::size_t at = tail - end_size + 1; at-- > 0;) {
        if (le32(bytes.data() + at) != end_signature) continue;
        if (end) return false;
        end = bytes.data() + at;
    }
    if (!end) return false;
    std::size_t at = static_cast<std::size_t>(end - bytes.data());
    if (at + end_size + le16(end + 20) != tail) return false;
    // A spanned archive, or a ZIP64 one, whose true figures stand elsewhere.
    if (le16(end + 4) != 0 || le16(end + 6) != 0 || le16(end + 8) != le16(end + 10)) return false;
    if (le16(end + 10) == 0xFFFF || le32(end + 12) == 0xFFFFFFFFu || le32(end + 16) == 0xFFFFFFFFu) return false;
    if (at >= zip64_locator_size && le32(end - zip64_locator_size) == zip64_locator_signature) return false;
    directory.entries = le16(end + 10);
    directory.size = le32(end + 12);
    directory.offset = le32(end + 16);
    // The directory ends where this record begins: no bytes before the archive
    // (a self-extractor's program) shift the offsets.
    return directory.offset + directory.size == tail_start + at && directory.size <= largest_directory;
}

struct Entry {
    std::uint16_t flags = 0, method = 0;
    std::uint32_t crc = 0;
    std::uint64_t packed = 0, size = 0, local = 0;
    std::string name;  // as the directory spells it
};

// The one entry named name at the top of the central directory's bytes; taken
// when it is found, absent when none is, for_unzip when the directory does not
// hold together or the name may stand in another spelling.
ZipMember find_entry(const std::vector<std::uint8_t>& bytes, std::uint16_t entries, std::string_view name, Entry& entry) {
    std::size_t at = 0, found = 0;
    std::string wanted = upper(name), backslashed = "\\" + wanted;
    for (std::uint16_t i = 0; i < entries; ++i) {
        if (bytes.size() - at < central_size || le32(bytes.data() + at) != central_signature) return ZipMember::for_unzip;
        const std::uint8_t* h = bytes.data() + at;
        std::size_t name_length = le16(h + 28), extra = le16(h + 30), comment = le16(h + 32);
        if (bytes.size() - at - central_size < name_length + extra + comment) return ZipMember::for_unzip;
        // unzip reads an empty name as the name before it.
        if (name_length == 0) return ZipMember::for_unzip;
        std::string spelled = upper(std::string_view(reinterpret_cast<const char*>(h + central_size), name_length));
        // unzip may read a backslash as a folder mark, or not: such a name is its to judge.
        if (spelled.size() > backslashed.size() && spelled.ends_with(backslashed)) return ZipMember::for_unzip;
        if (spelled == wanted && !volume_label(le16(h + 4), le32(h + 38))) {
            if (++found > 1) return ZipMember::for_unzip;
            entry.name.assign(reinterpret_cast<const char*>(h + central_size), name_length);
            entry.flags = le16(h + 8);
            entry.method = le16(h + 10);
            entry.crc = le32(h + 16);
            entry.packed = le32(h + 20);
            entry.size = le32(h + 24);
            entry.local = le32(h + 42);
            if (!plain_file(le16(h + 4), le32(h + 38)) || h[6] > newest_version_needed) return ZipMember::for_unzip;
            if (le16(h + 34) != 0 || entry.packed == 0xFFFFFFFFu || entry.size == 0xFFFFFFFFu ||
                entry.local == 0xFFFFFFFFu)
                return ZipMember::for_unzip;
        }
        at += central_size + name_length + extra + comment;
    }
    if (at != bytes.size()) return ZipMember::for_unzip;
    return found == 0 ? ZipMember::absent : ZipMember::taken;
}

// unzip unpacks by the local header: its method, and its sizes and CRC-32
// unless they follow the data; it warns of a UTF-8 flag that differs. A local
// header that tells another story than the directory, or names another member,
// is unzip's to judge.
bool local_header_agrees(const std::uint8_t* local, const std::string& name, const Entry& entry) {
    std::uint16_t flags = le16(local + 6);
    if (le32(local) != local_signature || (flags & compared_flags) != (entry.flags & compared_flags) ||
        le16(local + 8) != entry.method || le16(local + 26) != name.size() || name != entry.name)
        return false;
    return (flags & data_descriptor_flag) ||
           (le32(local + 14) == entry.crc && le32(local + 18) == entry.packed && le32(local + 22) == entry.size);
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

ZipArchive::ZipArchive(int fd) : fd_(fd) {
    struct stat st;
    readable_ = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                find_directory(fd, static_cast<std::uint64_t>(st.st_size), directory_);
    if (readable_) {
        central_.resize(static_cast<std::size_t>(directory_.size));
        readable_ = read_at(fd, directory_.offset, central_.data(), central_.size());
    }
}

ZipMember ZipArchive::read_member(std::string_view name, std::uint64_t limit, std::string& bytes) const {
    bytes.clear();
    if (!readable_) return ZipMember::for_unzip;
    Entry entry;
    ZipMember found = find_entry(central_, directory_.entries, name, entry);
    if (found != ZipMember::taken) return found;
    if ((entry.flags & encrypted_flags) || (entry.method != stored && entry.method != deflated))
        return ZipMember::for_unzip;
    std::uint8_t local[local_size];
    std::string local_name(entry.name.size(), '\0');
    if (!read_at(fd_, entry.local, local, local_size) ||
        !read_at(fd_, entry.local + local_size, reinterpret_cast<std::uint8_t*>(local_name.data()), local_name.size()) ||
        !local_header_agrees(local, local_name, entry))
        return ZipMember::for_unzip;
    // unzip is stopped past the limit as well, and leaves nothing.
    if (entry.size > limit) return ZipMember::damaged;
    std::uint64_t data = entry.local + local_size + le16(local + 26) + le16(local + 28);
    // The data lies before the directory; deflate never needs more than a few
    // bytes a block beyond the stored size.
    if (data > directory_.offset || entry.packed > directory_.offset - data || entry.packed > limit + (limit >> 4) + 64)
        return ZipMember::for_unzip;
    std::vector<std::uint8_t> packed(static_cast<std::size_t>(entry.packed));
    if (!read_at(fd_, data, packed.data(), packed.size())) return ZipMember::for_unzip;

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

ZipMember read_zip_member(int fd, std::string_view name, std::uint64_t limit, std::string& bytes) {
    return ZipArchive(fd).read_member(name, limit, bytes);
}

}  // namespace adapters
