#pragma once
// What the adapters' own readers of the formats that no Debian archiver reads
// (SQZ, HYP) share: their verdict on a member and reading the archive by offset.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace adapters {

enum class MemberRead {
    taken,    // whole and checked: bytes holds it
    damaged,  // the archive or the member fails a check, is encrypted, has an unknown method or
              // unpacks past the limit: nothing is taken
    absent,   // the archive holds no member of that name at its top
};

// A regular file open at fd (the caller's), read by offset: no position is
// shared and no offset past its size is ever asked for.
class ArchiveFile {
public:
    explicit ArchiveFile(int fd);
    bool ok() const { return ok_; }
    std::uint64_t size() const { return size_; }
    // Bytes at..at+count-1; false when any of them lies past the end or cannot be read.
    bool read(std::uint64_t at, std::size_t count, std::uint8_t* bytes) const;
    bool read(std::uint64_t at, std::size_t count, std::vector<std::uint8_t>& bytes) const;

private:
    int fd_;
    bool ok_ = false;
    std::uint64_t size_ = 0;
};

}  // namespace adapters
