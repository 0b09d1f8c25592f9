#include "tagwrite/documents/zip_members.h"

#include <cstdint>

#include "shared/byte_order.h"
#include "tagwrite/header_reader.h"
#include "tools/adapters/zip_reader.h"

namespace documents {
namespace {

constexpr std::uint32_t local_signature = 0x04034B50, end_signature = 0x06054B50;
constexpr std::uint16_t end_size = 22;
// Office suites and e-book makers write no archive comment: the end record
// stands in the last kilobyte, or this is no document of theirs.
constexpr std::uint16_t end_search = 1024;

// A local header first and an end record near the end: what makes the ZIP
// reader's own reading of the file worth its while.
bool looks_like_zip(platform::File file) {
    platform::FileOffset size = platform::file_size(file);
    std::uint8_t bytes[end_search];
    if (size < 30 + end_size || !read_exact(file, bytes, 4) || le32(bytes) != local_signature) return false;
    auto tail = static_cast<std::uint16_t>(size < end_search ? size : end_search);
    if (!read_at(file, size - tail, bytes, tail)) return false;
    for (std::uint16_t at = tail - end_size + 1; at-- > 0;)
        if (le32(bytes + at) == end_signature) return true;
    return false;
}

}  // namespace

ZipDocument::ZipDocument(const Text& path) : file_(platform::open_read(path)) {
    if (file_ == platform::no_file || !looks_like_zip(file_)) return;
    int descriptor = platform::host_descriptor(file_);
    if (descriptor >= 0) archive_ = std::make_unique<adapters::ZipArchive>(descriptor);
}

ZipDocument::~ZipDocument() {
    archive_.reset();
    if (file_ != platform::no_file) platform::file_close(file_);
}

bool ZipDocument::member(std::string_view name, std::string& bytes) const {
    bytes.clear();
    return archive_ && archive_->read_member(name, member_limit, bytes) == adapters::ZipMember::taken;
}

}  // namespace documents
