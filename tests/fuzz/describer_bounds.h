#pragma once
// One describer run on one file in memory, with the properties every describer
// keeps: it reads no further than the bytes it states it needs, it closes every
// file it opens, and a file it does not recognise leaves the caller's texts as
// they were. A new kind of describer adds one row to a table or one target that
// calls these.

#include <cstdint>
#include <string_view>

#include "shared/text.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/memory_platform.h"

namespace fuzz {

// The furthest byte a describer may ask for: its header bytes, or for the kinds
// that look at the end of the file or walk blocks a bound that grows with the size.
// Positions are 64-bit, as on the host.
using ReadBound = std::uint64_t (*)(std::uint32_t file_size);

template <std::uint32_t header_bytes>
std::uint64_t header_only(std::uint32_t) { return header_bytes; }

// For the kinds that walk chunks, frames or pages, or seek past a tag of a size the
// file states: no bound on where they read, but on how much they read in all.
inline std::uint64_t anywhere(std::uint32_t) { return ~static_cast<std::uint64_t>(0); }

// Puts bytes as path, resets the record of reads and applies the read chunk.
inline void prepare_file(std::string_view path, std::string_view bytes, std::uint16_t read_chunk) {
    memory_platform::reset();
    memory_platform::set_read_chunk(read_chunk);
    memory_platform::put_file(path, bytes);
}

// After the describer ran on a file of size bytes.
inline void check_reads(std::uint32_t size, ReadBound bound, std::uint32_t budget = 0xFFFFFFFFu) {
    const memory_platform::ReadRecord& reads = memory_platform::reads();
    FUZZ_CHECK(reads.still_open == 0);
    FUZZ_CHECK(reads.furthest_asked <= bound(size));
    FUZZ_CHECK(reads.bytes_given <= budget);
}

// A tag is empty or one bracketed word.
inline void check_tag_shape(const Text& tag) {
    if (tag.empty()) return;
    FUZZ_CHECK(tag[0] == '[');
    FUZZ_CHECK(tag.back() == ']');
}

}  // namespace fuzz
