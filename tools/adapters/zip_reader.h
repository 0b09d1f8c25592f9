#pragma once
// Reading a description straight out of a ZIP archive, without starting unzip:
// the central directory names the member, zlib inflates it, and its size and
// CRC-32 are held against the directory's. Only what is read right here is
// settled here. Every other method (shrunk, reduced, imploded, deflate64...),
// encryption, ZIP64, a spanned archive, bytes before or behind the archive, a
// directory that does not hold together, a second end record, a local header
// that disagrees with the directory, a name that stands more than once, or a
// member that is a link or folder is left to unzip, which reads it as before.
// A volume label is passed over, as unzip passes it over.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace adapters {

enum class ZipMember {
    taken,      // whole and checked: bytes holds it
    damaged,    // its data fails a check, or it unpacks past the limit: nothing is taken
    absent,     // the directory holds no member of that name at its top
    for_unzip,  // left to unzip
};

// A ZIP archive open at fd, its central directory read once for every member
// asked for. fd stays the caller's.
class ZipArchive {
public:
    explicit ZipArchive(int fd);
    // Looks for the member named name (in any letter case, with no folder) and
    // reads it when it unpacks to at most limit bytes.
    ZipMember read_member(std::string_view name, std::uint64_t limit, std::string& bytes) const;

    // Where the end-of-central-directory record places the directory.
    struct Directory {
        std::uint64_t offset = 0, size = 0;
        std::uint16_t entries = 0;
    };

private:
    int fd_;
    bool readable_ = false;  // a plain ZIP whose directory was found and read
    Directory directory_;
    std::vector<std::uint8_t> central_;
};

// The same for one member.
ZipMember read_zip_member(int fd, std::string_view name, std::uint64_t limit, std::string& bytes);

}  // namespace adapters
