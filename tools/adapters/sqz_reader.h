#pragma once
// Reading a description out of a Squeeze It (SQZ) archive, which no Debian
// archiver reads: the blocks are walked from the archive header to the end
// block, the member named is unpacked (stored, or methods 1 to 4: LZ77 with
// Huffman codes sent with each block) and held against its size and CRC-32.
// An encrypted archive, an unknown method, a header that fails its checksum,
// any block that runs past the end of the file, or data that fails to unpack
// whole gives nothing.

#include <cstdint>
#include <string>
#include <string_view>

#include "tools/adapters/own_reader.h"

namespace adapters {

// Looks for the member named name (in any letter case, with no folder) in the
// SQZ archive open at fd and reads the first such member when it unpacks to at
// most limit bytes. fd stays the caller's.
MemberRead read_sqz_member(int fd, std::string_view name, std::uint64_t limit, std::string& bytes);

}  // namespace adapters
