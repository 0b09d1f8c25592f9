/*
 * Takes the file's size once, at construction, and checks later reads by offset against it.
 */
#include "tools/adapters/own_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace adapters {

ArchiveFile::ArchiveFile(int fd) : fd_(fd) {
    struct stat st;
    ok_ = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0;
    if (ok_) size_ = static_cast<std::uint64_t>(st.st_size);
}

bool ArchiveFile::read(std::uint64_t at, std::size_t count, std::uint8_t* bytes) const {
    // The subtraction cannot wrap as at + count could: with size_ 100 and at 90, a count of 11
    // exceeds 10 and fails.
    if (!ok_ || at > size_ || count > size_ - at) return false;
    while (count > 0) {
        ssize_t got = pread(fd_, bytes, count, static_cast<off_t>(at));
        if (got < 0 && errno == EINTR) continue;
        // Zero here means the file shrank after fstat.
        if (got <= 0) return false;
        bytes += got;
        at += static_cast<std::uint64_t>(got);
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

bool ArchiveFile::read(std::uint64_t at, std::size_t count, std::vector<std::uint8_t>& bytes) const {
    // Checked before the resize, so a count past the end allocates nothing.
    if (!ok_ || at > size_ || count > size_ - at) return false;
    bytes.resize(count);
    return read(at, count, bytes.data());
}

}  // namespace adapters
