#include "tools/adapters/sqz_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "shared/byte_order.h"
#include "shared/crc32.h"
#include "tools/adapters/member_names.h"

namespace adapters {
namespace {

constexpr std::uint8_t archive_magic[] = {'H', 'L', 'S', 'Q', 'Z', '1'};
constexpr std::size_t archive_header_size = 8;
// Archive flags: little-endian numbers and DOS time stamps (set in every
// archive known; another layout is not described anywhere), and encryption.
constexpr std::uint8_t known_layout = 0x03, encrypted_archive = 0x08;

// Block types: the end, the old comment layout, the password check; 2 to 18
// are a u16 length and that many bytes; 19 and up are members.
constexpr std::uint8_t end_block = 0, old_comment = 1, password_block = 2, first_member_type = 19;
constexpr std::size_t old_comment_size = 9;  // bytes before its data

// A member block: type (the header length H), checksum, then H header bytes.
struct MemberHeader {
    std::uint8_t method = 0;
    std::uint32_t packed = 0, size = 0, crc = 0;
    std::uint64_t data = 0;  // offset of its data in the archive
};
constexpr std::size_t member_fixed_size = 18;  // header bytes before the name
constexpr std::uint8_t stored = 0, last_method = 4;

// The archive's blocks, walked to the end: where the first member named name
// lies, and whether the archive can be read at all.
enum class Walk { found, absent, unreadable };

Walk walk_archive(const ArchiveFile& file, std::string_view name, MemberHeader& found) {
    std::uint8_t header[archive_header_size];
    if (!file.read(0, sizeof header, header) || std::memcmp(header, archive_magic, sizeof archive_magic) != 0)
        return Walk::unreadable;
    std::uint8_t flags = header[7];
    if ((flags & known_layout) != known_layout || (flags & encrypted_archive)) return Walk::unreadable;

    bool any = false;
    std::uint64_t at = archive_header_size;
    // The file may end where a block would start: Squeeze It takes that as the end.
    while (at < file.size()) {
        std::uint8_t block[2 + 255];
        if (!file.read(at, 1, block)) return Walk::unreadable;
        std::uint8_t type = block[0];
        if (type == end_block) break;
        if (type == password_block) return Walk::unreadable;
        if (type == old_comment) {
            if (!file.read(at + 1, old_comment_size, block + 1)) return Walk::unreadable;
            at += 1 + old_comment_size + le16(block + 3);
            continue;
        }
        if (type < first_member_type) {
            if (!file.read(at + 1, 2, block + 1)) return Walk::unreadable;
            at += 3 + le16(block + 1);
            continue;
        }
        // A member: the header sum, then type bytes of header ending in the name.
        if (!file.read(at + 1, 1u + type, block + 1)) return Walk::unreadable;
        const std::uint8_t* h = block + 2;
        std::uint8_t sum = 0;
        for (std::size_t i = 0; i < type; ++i) sum = static_cast<std::uint8_t>(sum + h[i]);
        if (sum != block[1]) return Walk::unreadable;
        MemberHeader member;
        member.method = h[0] & 0x0F;
        member.packed = le32(h + 1);
        member.size = le32(h + 5);
        member.crc = le32(h + 14);
        member.data = at + 2 + type;
        // Squeeze It never packs a file larger than it was.
        if (member.packed > member.size || member.packed > file.size() - member.data)
            return Walk::unreadable;
        std::string_view member_name(reinterpret_cast<const char*>(h + member_fixed_size), type - member_fixed_size);
        if (!any && equal_ignoring_case(member_name, name)) {
            found = member;
            any = true;
        }
        at = member.data + member.packed;
    }
    // A block that claims more than the file holds: a damaged or cut archive.
    if (at > file.size()) return Walk::unreadable;
    return any ? Walk::found : Walk::absent;
}

// The compressed data as a string of bits, the first bit the top bit of the
// first byte. Past the end it gives zero bits and remembers that it did.
class BitsMsbFirst {
public:
    explicit BitsMsbFirst(const std::vector<std::uint8_t>& data) : data_(data) {}

    std::uint32_t take(int count) {
        std::uint32_t bits = peek(count);
        skip(count);
        return bits;
    }
    // The next count bits (at most 24) without taking them: bits past the end
    // are zeros, and count as past the end only once they are taken.
    std::uint32_t peek(int count) {
        if (count == 0) return 0;
        if (held_ < count) refill(count);
        return static_cast<std::uint32_t>(buffer_ >> (held_ - count)) & ((1u << count) - 1);
    }
    void skip(int count) { held_ -= count; }  // after a peek of at least count
    // Whether a bit past the end was taken.
    bool overran() const { return past_end_ * 8 > static_cast<std::uint64_t>(held_); }

private:
    // Tops the buffer up by whole bytes to at least count bits: while eight
    // bytes are left, by as many as fit at once.
    void refill(int count) {
        if (data_.size() - at_ >= 8) {
            int bytes = (63 - held_) / 8;  // held_ is below 24: five to seven
            std::uint64_t next = static_cast<std::uint64_t>(be32(&data_[at_])) << 32 | be32(&data_[at_ + 4]);
            buffer_ = (buffer_ << (8 * bytes)) | (next >> (64 - 8 * bytes));
            at_ += static_cast<std::size_t>(bytes);
            held_ += 8 * bytes;
            return;
        }
        while (held_ < count) {
            buffer_ = (buffer_ << 8) | next_byte();
            held_ += 8;
        }
    }
    std::uint8_t next_byte() {
        if (at_ < data_.size()) return data_[at_++];
        ++past_end_;
        return 0;
    }

    const std::vector<std::uint8_t>& data_;
    std::size_t at_ = 0;
    std::uint64_t buffer_ = 0, past_end_ = 0;
    int held_ = 0;
};

constexpr int longest_code = 16;
// Codes of up to this many bits are decoded by one look-up, longer ones bit by bit.
constexpr int table_bits = 10;

// A canonical Huffman code, or one symbol that costs no bits.
struct Code {
    int single = -1;
    std::array<std::uint16_t, longest_code + 1> count{};
    std::vector<std::uint16_t> symbols;
    // For each value of the next `looked_up` bits, the symbol whose code they
    // begin with and (above it) that code's length; 0 where the code is longer.
    int looked_up = 0;
    std::array<std::uint32_t, 1u << table_bits> table;

    void clear() {
        single = -1;
        count.fill(0);
        symbols.clear();
        looked_up = 0;
    }
};

// The look-up table of a complete code: codes of each length follow on from
// the last of the length before, in the order of the symbols.
void build_table(Code& code) {
    int longest = longest_code;
    while (longest > 1 && code.count[longest] == 0) --longest;
    code.looked_up = std::min(longest, table_bits);
    std::size_t filled = 0;  // table entries given so far, in the order of the codes
    std::size_t index = 0;
    for (int length = 1; length <= code.looked_up; ++length) {
        std::size_t span = std::size_t{1} << (code.looked_up - length);
        for (int i = 0; i < code.count[length]; ++i, ++index) {
            std::uint32_t entry = static_cast<std::uint32_t>(length) << 16 | code.symbols[index];
            for (std::size_t k = 0; k < span; ++k) code.table[filled++] = entry;
        }
    }
    // The rest begin longer codes.
    std::fill(code.table.begin() + static_cast<std::ptrdiff_t>(filled),
              code.table.begin() + (std::ptrdiff_t{1} << code.looked_up), 0u);
}

// Builds the code of these lengths; only a complete code is one.
bool build_code(const std::uint8_t* lengths, int symbol_count, Code& code) {
    code.clear();
    for (int s = 0; s < symbol_count; ++s) ++code.count[lengths[s]];
    int left = 1;
    for (int length = 1; length <= longest_code; ++length) {
        left = left * 2 - code.count[length];
        if (left < 0) return false;
    }
    if (left != 0) return false;
    std::array<int, longest_code + 2> next{};
    for (int length = 1; length <= longest_code; ++length) next[length + 1] = next[length] + code.count[length];
    code.symbols.resize(static_cast<std::size_t>(next[longest_code + 1]));
    for (int s = 0; s < symbol_count; ++s)
        if (lengths[s]) code.symbols[static_cast<std::size_t>(next[lengths[s]]++)] = static_cast<std::uint16_t>(s);
    build_table(code);
    return true;
}

// A code longer than the table: read bit by bit from its first bit.
int decode_long(BitsMsbFirst& in, const Code& code) {
    int value = 0, first = 0, index = 0;
    for (int length = 1; length <= longest_code; ++length) {
        value |= static_cast<int>(in.take(1));
        int count = code.count[length];
        if (value - first < count) return code.symbols[static_cast<std::size_t>(index + value - first)];
        index += count;
        first = (first + count) << 1;
        value <<= 1;
    }
    return -1;
}

// A symbol of the code: the table gives most at once. (Declared inline: it
// runs for every literal and match.)
inline int decode(BitsMsbFirst& in, const Code& code) {
    if (code.single >= 0) return code.single;
    std::uint32_t entry = code.table[in.peek(code.looked_up)];
    if (entry == 0) return decode_long(in, code);
    in.skip(static_cast<int>(entry >> 16));
    return static_cast<int>(entry & 0xFFFF);
}

constexpr int run_symbols = 19, main_symbols = 511, distance_symbols = 31;

// The run-length code and the distance code: a count of lengths, each in three
// bits (7 and up continued in unary); the run code skips up to 3 lengths after
// its third.
bool read_small_code(BitsMsbFirst& in, int symbol_count, int gap_after, Code& code) {
    int listed = static_cast<int>(in.take(5));
    if (listed == 0) {
        code.clear();
        code.single = static_cast<int>(in.take(5));
        return code.single < symbol_count;
    }
    if (listed > symbol_count) return false;
    std::uint8_t lengths[distance_symbols] = {};
    for (int i = 0; i < listed;) {
        int length = static_cast<int>(in.take(3));
        if (length == 7)
            while (in.take(1))
                if (++length > longest_code) return false;
        lengths[i++] = static_cast<std::uint8_t>(length);
        if (i == gap_after) i += static_cast<int>(in.take(2));
    }
    return build_code(lengths, symbol_count, code);
}

// The literal-and-length code, its lengths sent through the run code.
bool read_main_code(BitsMsbFirst& in, const Code& runs, Code& code) {
    int listed = static_cast<int>(in.take(9));
    if (listed == 0) {
        code.clear();
        code.single = static_cast<int>(in.take(9));
        return code.single < main_symbols;
    }
    std::uint8_t lengths[main_symbols] = {};
    for (int i = 0; i < listed;) {
        int run = decode(in, runs);
        if (run < 0) return false;
        if (run == 0) {
            i += 1;
        } else if (run == 1) {
            i += static_cast<int>(in.take(4)) + 3;
        } else if (run == 2) {
            int zeros = 20;
            std::uint32_t group = 0;
            do {
                group = in.take(7);
                zeros += static_cast<int>(group);
            } while (group == 127 && i + zeros <= main_symbols);
            i += zeros;
        } else {
            lengths[i++] = static_cast<std::uint8_t>(run - 2);
        }
        if (i > main_symbols) return false;
    }
    return build_code(lengths, main_symbols, code);
}

// Match lengths of methods 3 and 4: a base and a count of extra bits per code.
constexpr std::uint16_t length_base[32] = {0,  1,  2,  3,  4,  5,   6,   7,   8,   10,  12,  14,  16,  20,  24,  28,
                                           32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448};
constexpr std::uint8_t length_extra[32] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
                                           3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6};
// Distances of methods 2 and 4 from code 5 on (codes 0 to 4 are the distance itself).
constexpr std::uint16_t distance_base[distance_symbols] = {0,    1,    2,    3,    4,    5,    7,     9,
                                                           13,   17,   25,   33,   49,   65,   97,    129,
                                                           193,  257,  385,  513,  769,  1025, 1537,  2049,
                                                           3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t distance_extra[distance_symbols] = {0, 0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5, 6,
                                                           6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

constexpr std::size_t window_size = 32768;
// The window starts as zeros, its last 64 bytes blanks, which matches may copy.
constexpr std::size_t preset_blanks = 64;

// The output, which is the window too: a match copies from the last
// window_size bytes written or, before there are so many, from the window's
// start. The string grows by doubling up to the original size, so a member
// that ends early never fills its stated size.
class Unpacked {
public:
    Unpacked(std::string& out, std::size_t size) : out_(out), size_(size) { out_.clear(); }

    bool full() const { return written_ == size_; }
    void put(std::uint8_t byte) {
        make_room(1);
        out_[written_++] = static_cast<char>(byte);
    }
    // Copies length bytes from distance+1 back; a match that runs past the
    // original size is cut there, as Squeeze It does.
    void copy(std::size_t distance, std::size_t length) {
        length = std::min(length, size_ - written_);
        make_room(length);
        std::size_t back = distance + 1;
        if (back > written_ || back > window_size) {
            for (std::size_t i = 0; i < length; ++i, ++written_) out_[written_] = window_byte(back);
            return;
        }
        // Byte by byte: a match may copy what it has just written.
        char* to = out_.data() + written_;
        const char* from = to - back;
        for (std::size_t i = 0; i < length; ++i) to[i] = from[i];
        written_ += length;
    }

private:
    // The byte the window holds back bytes behind the next: its slot was
    // written again when back is one more than the window, and holds its
    // starting byte while fewer than back bytes are written.
    char window_byte(std::size_t back) const {
        if (back > window_size) back -= window_size;
        if (back <= written_) return out_[written_ - back];
        std::size_t slot = window_size - (back - written_);
        return slot >= window_size - preset_blanks ? ' ' : '\0';
    }
    void make_room(std::size_t count) {
        if (written_ + count > out_.size()) grow(written_ + count);
    }
    void grow(std::size_t needed) { out_.resize(std::min(size_, std::max(needed, 2 * out_.size() + 4096))); }

    std::string& out_;
    std::size_t size_;
    std::size_t written_ = 0;
};

// Methods 1 to 4: blocks of a symbol count and three codes, then that many
// literals and matches, until the original size is reached.
bool unsqueeze(const std::vector<std::uint8_t>& packed, std::uint8_t method, std::size_t size, std::string& out) {
    bool long_lengths = method >= 3, fine_distances = method == 2 || method == 4;
    Unpacked output(out, size);

    BitsMsbFirst in(packed);
    Code runs, main, distances;
    std::uint32_t left_in_block = 0;
    while (!output.full()) {
        if (left_in_block == 0) {
            left_in_block = in.take(14);
            if (left_in_block == 0 || !read_small_code(in, run_symbols, 3, runs) || !read_main_code(in, runs, main) ||
                !read_small_code(in, distance_symbols, 0, distances))
                return false;
        }
        --left_in_block;
        int symbol = decode(in, main);
        if (symbol < 0 || in.overran()) return false;
        if (symbol < 256) {
            output.put(static_cast<std::uint8_t>(symbol));
            continue;
        }
        std::size_t length = 0;
        if (long_lengths) {
            int k = symbol - 256;
            if (k >= 32) return false;
            length = 3 + length_base[k] + in.take(length_extra[k]);
        } else if (symbol < 448) {
            length = static_cast<std::size_t>(symbol - 253);
        } else {
            length = 195 + 2 * static_cast<std::size_t>(symbol - 448) + in.take(1);
        }
        int code = decode(in, distances);
        std::size_t distance = 0;
        if (code < 0 || (!fine_distances && code >= 16)) return false;
        if (fine_distances) distance = distance_base[code] + in.take(distance_extra[code]);
        else distance = code < 2 ? static_cast<std::size_t>(code) : (std::size_t{1} << (code - 1)) + in.take(code - 1);
        output.copy(distance, length);
        if (in.overran()) return false;
    }
    return true;
}

}  // namespace

MemberRead read_sqz_member(int fd, std::string_view name, std::uint64_t limit, std::string& bytes) {
    bytes.clear();
    ArchiveFile file(fd);
    MemberHeader member;
    switch (walk_archive(file, name, member)) {
    case Walk::found: break;
    case Walk::absent: return MemberRead::absent;
    case Walk::unreadable: return MemberRead::damaged;
    }
    if (member.method > last_method || member.size > limit) return MemberRead::damaged;
    if (member.method == stored && member.packed != member.size) return MemberRead::damaged;
    std::vector<std::uint8_t> packed;
    if (!file.read(member.data, member.packed, packed)) return MemberRead::damaged;

    bool whole = true;
    if (member.method == stored) bytes.assign(packed.begin(), packed.end());
    else whole = unsqueeze(packed, member.method, member.size, bytes);
    whole = whole && bytes.size() == member.size &&
            crc32_of(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()) == member.crc;
    if (!whole) bytes.clear();
    return whole ? MemberRead::taken : MemberRead::damaged;
}

}  // namespace adapters
