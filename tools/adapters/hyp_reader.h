#pragma once
// Reading a description out of a Hyper (HYP) archive, which no Debian archiver
// reads: the members are walked from the start of the file to its end, the
// member named is held against the checksum of its stored bytes and unpacked
// (stored, or Hyper's own compression: a table of entries, each a byte or a
// pair of earlier entries, sent through an adaptive Huffman code), and must
// come to exactly its original size. An unknown method, a header or data that
// runs past the end of the file, a checksum that fails or data that fails to
// unpack whole gives nothing.

#include <cstdint>
#include <string>
#include <string_view>

#include "tools/adapters/own_reader.h"

namespace adapters {

// Looks for the member named name (in any letter case, with no folder) in the
// HYP archive open at fd and reads the first such member when it unpacks to at
// most limit bytes. fd stays the caller's.
MemberRead read_hyp_member(int fd, std::string_view name, std::uint64_t limit, std::string& bytes);

}  // namespace adapters
