#pragma once
// A packer for Hyper's HP method, for the tests only: it writes the streams
// that no real archive holds (tables filled and compacted, many blocks, long
// blocks whose code weights reach their cap) so that the reader can be held to
// them. Its model is kept apart from the reader's on purpose: the same mistake
// made twice would round-trip unseen.
//
// The parse is greedy: each entry takes the longest text among the literal and
// the references it may make. How an entry is sent (a run, a step, a local
// reference, a promoted item or a class read) is chosen by a preference order,
// so that tests can make every kind of symbol occur.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hyp_packer {

enum class Kind { run, step, local, promoted, class_read };

struct Options {
    // Most entries in one block; 0 fills the table (8191) before a block ends.
    std::size_t block_entries = 0;
    // Tried in this order for each entry; the first that can send it is taken.
    // A run is only ever taken before a step, since a step of +2 always fits.
    std::vector<Kind> preference = {Kind::run, Kind::step, Kind::local, Kind::promoted, Kind::class_read};
    // A class's first slot is read through the class above it (index = range),
    // when that class reaches it: the slot's own class then differs from the
    // symbol's.
    bool cross_class = false;
    // Two ways to write another code than Hyper's, for streams that a right
    // reader must not read back: weights that stop elsewhere than at 4096, and
    // a node whose lead has gone stale (points at a node of another weight)
    // left where it is.
    int weight_cap = 4096;
    bool follow_stale_leads = true;
};

struct Stats {
    std::size_t blocks = 0;       // blocks before the end marker
    std::size_t compactions = 0;  // full tables compacted by a reader, the last one included
    std::size_t runs = 0, steps = 0, locals = 0, promoted = 0;
    std::size_t class_reads[3] = {0, 0, 0};
    std::size_t cross_class_reads = 0;  // class reads of a slot of another class
    std::size_t promotions = 0;         // slots that got a leaf of their own
    std::size_t stale_leads = 0;        // bumps whose lead was a node of another weight
    std::size_t capped_bumps = 0;       // bumps stopped at the cap
    bool weight_cap = false;            // some node's weight reached the cap
    std::size_t top_exchanges = 0;      // exchanges of a node bumped up to the cap
    // References to kept entries whose predecessor in the table, the first half
    // of their text, was another entry before the compaction.
    std::size_t joined_refs = 0;
    std::vector<std::uint32_t> block_ends;     // T of each block
    std::vector<std::size_t> block_input_end;  // input offset after each block's text
    std::vector<std::size_t> block_bits;       // bit offset of each block's T in the stream
    std::vector<int> symbols;                  // every symbol sent, in order
    std::size_t bits = 0;                      // bits of the stream, the end marker included
};

struct Packed {
    std::string stream;  // the stored bytes of an HP member
    Stats stats;
};

// Packs data; throws std::logic_error when the packer's own check fails (its
// entries do not expand to data, or its code tree would lose its shape).
Packed pack(std::string_view data, const Options& options = {});

// Packs entries chosen by the caller instead of parsed: blocks[b] holds the
// items of block b's entries 255, 256, … (every block starts a fresh table, so
// none may fill it). text is set to what they expand to.
Packed pack_entries(const std::vector<std::vector<int>>& blocks, std::string& text, const Options& options = {});

// A whole HP member: header (method, version 2.5, sizes, DOS time, checksum of
// the stored bytes, attribute, name) and the stream.
std::string member(std::string_view stream, std::uint32_t original_size, std::string_view name = "FILE_ID.DIZ",
                   std::uint32_t dos_time = 0x58B18A78, std::uint8_t attribute = 0x20);

}  // namespace hyp_packer
