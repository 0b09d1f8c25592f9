#pragma once
// The members of a ZIP file that the document rows read (an e-book's package
// document, an office document's metadata), taken through the one ZIP reader that
// PKUNZIP.EXE uses too: found in the central directory, inflated and held against
// their size and CRC-32. Host only.

#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "shared/text.h"

namespace adapters {
class ZipArchive;
}

namespace documents {

// What one member may unpack to: metadata, not the book.
inline constexpr std::size_t member_limit = 1u << 20;

class ZipDocument {
public:
    // Opens path; a file that does not begin and end as a ZIP file does reads no
    // further than its first bytes and last kilobyte.
    explicit ZipDocument(const Text& path);
    ~ZipDocument();
    ZipDocument(const ZipDocument&) = delete;
    ZipDocument& operator=(const ZipDocument&) = delete;

    // The member stored under name (a path with "/"), whole and checked, at most
    // member_limit bytes; false when it is absent or cannot be read so.
    bool member(std::string_view name, std::string& bytes) const;

private:
    platform::File file_ = platform::no_file;
    std::unique_ptr<adapters::ZipArchive> archive_;
};

}  // namespace documents
