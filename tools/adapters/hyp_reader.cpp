#include "tools/adapters/hyp_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

#include "shared/byte_order.h"
#include "tools/adapters/member_names.h"

namespace adapters {
namespace {

// A member: 0x1A, the method in two letters, Hyper's version, the stored and
// original sizes, the DOS time, the checksum of the stored bytes, the DOS
// attribute, the name's length, then the name and the data.
constexpr std::size_t member_header_size = 22;
constexpr std::uint8_t member_mark = 0x1A;
enum class Method { stored, compressed };
// A member's packed data is read whole: past four bytes for every byte the limit
// allows (Hyper stores what it cannot pack) it is given up unread.
constexpr std::uint64_t packed_per_byte = 4;

struct MemberHeader {
    Method method = Method::stored;
    std::uint32_t packed = 0, size = 0, checksum = 0;
    std::uint64_t data = 0;  // offset of its data in the archive
};

// Whether the bytes from at to the end are only the padding (Ctrl-Z or NUL)
// that file transfers added behind an archive.
bool only_padding(const ArchiveFile& file, std::uint64_t at) {
    std::uint8_t chunk[4096];
    while (at < file.size()) {
        std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof chunk, file.size() - at));
        if (!file.read(at, count, chunk)) return false;
        for (std::size_t i = 0; i < count; ++i)
            if (chunk[i] != 0x1A && chunk[i] != 0x00) return false;
        at += count;
    }
    return true;
}

enum class Walk { found, absent, unreadable };

Walk walk_archive(const ArchiveFile& file, std::string_view name, MemberHeader& found) {
    bool any = false;
    std::uint64_t at = 0;
    if (file.size() == 0) return Walk::unreadable;
    while (at < file.size()) {
        std::uint8_t h[member_header_size + 255];
        bool header = file.read(at, member_header_size, h) && h[0] == member_mark &&
                      ((h[1] == 'S' && h[2] == 'T') || (h[1] == 'H' && h[2] == 'P'));
        if (!header) return at > 0 && only_padding(file, at) ? (any ? Walk::found : Walk::absent) : Walk::unreadable;
        std::size_t name_length = h[21];
        if (!file.read(at + member_header_size, name_length, h + member_header_size)) return Walk::unreadable;
        MemberHeader member;
        member.method = h[1] == 'S' ? Method::stored : Method::compressed;
        member.packed = le32(h + 4);
        member.size = le32(h + 8);
        member.checksum = le32(h + 16);
        member.data = at + member_header_size + name_length;
        if (member.packed > file.size() - member.data) return Walk::unreadable;
        std::string_view member_name(reinterpret_cast<const char*>(h + member_header_size), name_length);
        if (!any && equal_ignoring_case(member_name, name)) {
            found = member;
            any = true;
        }
        at = member.data + member.packed;
    }
    return any ? Walk::found : Walk::absent;
}

// Hyper's checksum of the stored bytes: add each byte, then rotate left by one.
std::uint32_t checksum(const std::vector<std::uint8_t>& bytes) {
    std::uint32_t sum = 0;
    for (std::uint8_t byte : bytes) {
        sum += byte;
        sum = (sum << 1) | (sum >> 31);
    }
    return sum;
}

// The compressed data as a string of bits, the first bit the lowest bit of the
// first byte, taken up to eight bytes at a time. The data is followed by eight
// zero bytes of slack, so that a load never needs a check of its own; what was
// read past the real end is told by overran().
class BitsLsbFirst {
public:
    static constexpr std::size_t slack = 8;
    // data holds size bytes and then the slack.
    BitsLsbFirst(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // The next bit, or false when even the slack is used up: a walk round a
    // damaged code then stops soon.
    bool next(int& bit) {
        if (count_ == 0 && !refill()) return false;
        bit = static_cast<int>(buffer_ & 1);
        buffer_ >>= 1;
        --count_;
        return true;
    }
    int bit() {
        int value = 0;
        next(value);
        return value;
    }
    // A number of at most 32 bits, its first bit the lowest.
    std::uint32_t number(int bits) {
        if (count_ < bits && !refill()) return 0;
        std::uint32_t value = static_cast<std::uint32_t>(buffer_ & ((std::uint64_t{1} << bits) - 1));
        buffer_ >>= bits;
        count_ -= bits;
        return value;
    }
    bool overran() const { return next_ * 8 - static_cast<std::size_t>(count_) > size_ * 8; }

private:
    // Tops the buffer up to at least 56 bits, false once the slack is behind.
    bool refill() {
        if (next_ > size_) {
            buffer_ = 0;
            count_ = 0;
            next_ = size_ + slack + 1;
            return false;
        }
        std::uint64_t word = le64(data_ + next_);
        buffer_ |= word << count_;
        int bytes = (63 - count_) >> 3;
        next_ += static_cast<std::size_t>(bytes);
        count_ += 8 * bytes;
        return true;
    }

    const std::uint8_t* data_;
    std::size_t size_, next_ = 0;
    std::uint64_t buffer_ = 0;
    int count_ = 0;
};

// Entries are numbered 255 to 8190; an item below 256 is a byte, from 256 on a
// reference to that entry. Slots 0 to 8190 hold the items of the class code.
constexpr int first_entry = 255, last_entry = 8190, table_full = 8191, end_of_stream = 255;
constexpr int slot_count = 8191;
constexpr int heaviest = 4096;
constexpr int largest_symbol_count = 92 + slot_count;  // the special symbols (at most 92), then every slot promoted
constexpr int largest_node_count = 2 * largest_symbol_count;
// After a full table, the newest entries and what they need are kept, at least this many.
constexpr std::size_t entries_kept = 1350;

// The adaptive Huffman code of one block. Each node holds either a leaf (a
// symbol) or the first of its two children, which stand side by side. The
// nodes are made once for a member; a block uses only as many as its code grew.
class AdaptiveCode {
public:
    AdaptiveCode() : nodes_(new Node[largest_node_count]), lead_(new std::uint16_t[heaviest]()) {}

    // Symbols 0 to symbol_count-1, each of weight one.
    bool reset(int symbol_count) {
        std::fill(lead_.get(), lead_.get() + leads_used(), std::uint16_t{0});
        nodes_[0] = Node{leaf(0), 1, 0, 0};
        next_node_ = 1;
        next_symbol_ = 1;
        for (int s = 1; s < symbol_count; ++s)
            if (!grow()) return false;
        return true;
    }

    int next_symbol() const { return next_symbol_; }

    // Adds a leaf for the next symbol by splitting the last node, a leaf.
    bool grow() {
        int split = next_node_ - 1, moved = next_node_, added = next_node_ + 1;
        if (added >= largest_node_count || next_symbol_ >= largest_symbol_count || !is_leaf(split)) return false;
        Node& old = nodes_[split];
        nodes_[moved] = Node{old.content, old.weight, static_cast<std::uint16_t>(split), 0};
        nodes_[added] = Node{leaf(next_symbol_), 1, static_cast<std::uint16_t>(split), 0};
        old.content = static_cast<std::int16_t>(moved);
        ++next_symbol_;
        next_node_ += 2;
        return bump(split);
    }

    // Walks from the root by the bits to a leaf; its symbol, or -1. A code made
    // round in a circle by damaged data is left when the bits run out.
    int decode(BitsLsbFirst& in) {
        int node = 0, content = nodes_[0].content, bit = 0;
        while (content >= 0) {
            if (!in.next(bit)) return -1;
            node = content + bit;
            content = nodes_[node].content;
        }
        return bump(node) ? -1 - content : -1;
    }

    // Bumps the node made last (a promoted item's leaf when it was made).
    bool bump_newest() { return bump(next_node_ - 1); }

private:
    // Node numbers and symbols stay below 2^15, weights at 4096.
    struct Node {
        std::int16_t content;  // the first child, or -1 - the symbol of a leaf
        std::uint16_t weight;
        std::uint16_t parent;
        std::uint16_t unused;  // a node in eight bytes is found by a shift
    };
    static std::int16_t leaf(int symbol) { return static_cast<std::int16_t>(-1 - symbol); }
    bool is_leaf(int node) const { return nodes_[node].content < 0; }

    // Adds one to the weight of node and of its ancestors, exchanging each with
    // the node that lead names for its weight, as Hyper's coder does, stale
    // entries of lead included. The parent is fetched before lead is asked: most
    // nodes are their weight's lead, and their way up then waits on no other
    // load. A chain of parents made round by damaged data ends at the step limit.
    bool bump(int node) {
        for (int steps = next_node_;; --steps) {
            int parent = nodes_[node].parent, weight = nodes_[node].weight;
            if (weight >= heaviest) return true;
            int other = lead_[weight]++;
            if (other != node) {
                if (other >= next_node_) return false;
                exchange(node, other);
                node = other;
                parent = nodes_[other].parent;
            }
            ++nodes_[node].weight;
            if (node == 0) return true;
            if (steps == 0) return false;
            node = parent;
        }
    }

    // Exchanges what two nodes hold; parents and weights stay with the nodes.
    void exchange(int a, int b) {
        std::swap(nodes_[a].content, nodes_[b].content);
        adopt(a);
        adopt(b);
    }
    void adopt(int node) {
        int child = nodes_[node].content;
        if (child < 0) return;
        nodes_[child].parent = nodes_[child + 1].parent = static_cast<std::uint16_t>(node);
    }

    // lead_ is used no further than the heaviest weight of the block's nodes (a
    // node whose stale lead was bumped in its place keeps that weight), so a
    // short block costs as little to clear as to code.
    int leads_used() const {
        int weight = 0;
        for (int node = 0; node < next_node_; ++node) weight = std::max<int>(weight, nodes_[node].weight);
        return std::min(weight + 1, heaviest);
    }

    std::unique_ptr<Node[]> nodes_;
    std::unique_ptr<std::uint16_t[]> lead_;
    int next_node_ = 0, next_symbol_ = 0;
};

// The items not yet promoted to a symbol of their own, in three classes that an
// item climbs by being used: class 0 (slots b1..top), class 1 (b2..b1-1),
// class 2 (b3..b2-1); slots below b3 are promoted.
// A slot gets its first state (its own number as item, class 0) when a block
// first reaches it, so that a block costs what it reads, not the whole table.
struct Slots {
    std::unique_ptr<std::uint16_t[]> item{new std::uint16_t[slot_count]};
    std::unique_ptr<std::uint8_t[]> level{new std::uint8_t[slot_count]};
    int b1 = 0, b2 = 0, b3 = 0, top = first_entry;
    int ready = 0;  // slots below hold their state in this block

    void reset() {
        ready = 0;
        b1 = b2 = b3 = 0;
        top = first_entry;
    }
    void reach(int slot) {
        for (; ready <= slot; ++ready) {
            item[ready] = static_cast<std::uint16_t>(ready);
            level[ready] = 0;
        }
    }
};

// One member's data: blocks of entries. An entry's text is written as soon as
// the entry is known; a reference's text is made of two texts written before,
// so it is copied from the output, never expanded item by item.
class Unhyper {
public:
    // packed holds its bytes and then BitsLsbFirst::slack more.
    Unhyper(const std::vector<std::uint8_t>& packed, std::size_t size, std::string& out)
        : in_(packed.data(), packed.size() - BitsLsbFirst::slack), size_(size), out_(out) {}

    bool run() {
        out_.assign(size_ + copy_slack, '\0');
        int previous = end_of_stream;
        for (;;) {
            low_ = previous == table_full ? compact() : first_entry;
            block_start_ = static_cast<std::uint32_t>(written_);
            int top = static_cast<int>(in_.number(13));
            if (in_.overran()) return false;
            if (top == end_of_stream) break;
            if (top < low_ || !block(top)) return false;
            previous = top;
        }
        out_.resize(size_);
        return written_ == size_;
    }

private:
    // Defines entries low_..end-1 from the symbols of one block.
    bool block(int end) {
        int q = 156 * (end - first_entry) / 7936, m = q / 2 + 2;
        const int local = 8, classes = local + m + 1, promoted = classes + 3;
        if (!code_.reset(promoted)) return false;
        slots_.reset();
        int last = 256;
        for (int e = low_; e < end;) {
            if (e > first_entry + m) slots_.top = e - m;
            int symbol = code_.decode(in_);
            if (symbol < 0 || in_.overran()) return false;
            int item = 0;
            bool reference = true;
            if (symbol == 0) {
                // A run of references, each two on from the one before: two at least,
                // then one more for every 1 bit.
                int value = last + 2;
                if (!define(e++, value, true)) return false;
                do {
                    value += 2;
                    if (e >= end || !define(e++, value, true)) return false;
                } while (in_.bit());
                last = value;
                continue;
            }
            if (symbol < local) {
                item = last + symbol - 3;
                last = item;
            } else if (symbol < classes) {
                item = e - (symbol - local);
                last = item;
            } else {
                if (symbol < promoted) item = from_class(symbol - classes, promoted);
                else {
                    slots_.reach(symbol - promoted);
                    item = slots_.item[symbol - promoted];
                }
                if (item < 0) return false;
                if (item >= 256) last = item;
                reference = false;
            }
            if (!define(e++, item, reference)) return false;
        }
        return !in_.overran();
    }

    // Every reference points at an entry defined so far, this one included; runs,
    // steps and local symbols give references only. The entry's text follows the
    // output: a byte, or the text of the entry before the one referred to and then
    // that entry's own (its predecessor's again when it refers to itself).
    bool define(int e, int item, bool reference) {
        bool byte = item >= 0 && item < 256;
        if (byte ? reference : item < 256 || item > e) return false;
        entries_[e] = static_cast<std::uint16_t>(item);
        char* out = out_.data();
        if (byte) {
            if (written_ == size_) return false;
            out[written_++] = static_cast<char>(item);
            ends_[e] = static_cast<std::uint32_t>(written_);
            return true;
        }
        const Text before = text_of(item - 1), own = entries_[item] == item ? before : text_of(item);
        if (std::uint64_t{before.length} + own.length > size_ - written_) return false;
        copy_text(out + written_, out + before.at, before.length);
        copy_text(out + written_ + before.length, out + own.at, own.length);
        written_ += before.length + own.length;
        ends_[e] = static_cast<std::uint32_t>(written_);
        return true;
    }

    // Where an entry's text stands in the output.
    struct Text {
        std::uint32_t at, length;
    };
    // The texts of a block's entries follow one another, so an entry keeps only
    // where its text ends; the entries kept over a full table keep theirs whole.
    Text text_of(int entry) const {
        if (entry < low_) return kept_texts_[entry];
        std::uint32_t at = entry == low_ ? block_start_ : ends_[entry - 1];
        return Text{at, ends_[entry] - at};
    }

    // Copies a text written before to the end of the output, sixteen bytes at a
    // time: what is copied past its end lies in what is written next or in the
    // slack behind the output, and what it is copied from ends before to.
    static constexpr std::size_t copy_slack = 16;
    static void copy_text(char* to, const char* from, std::uint32_t length) {
        for (std::uint32_t done = 0;; done += 16) {
            std::memmove(to + done, from + done, 16);
            if (length <= done + 16) return;
        }
    }

    // An item read from a class by its place there: as few bits as the class's
    // size needs, the smaller places shorter. Then the item's slot is used.
    int from_class(int level, int promoted) {
        int low = level == 0 ? slots_.b1 : level == 1 ? slots_.b2 : slots_.b3;
        int high = level == 0 ? slots_.top : level == 1 ? slots_.b1 : slots_.b2;
        int slot = low + place_in(high - low);
        if (slot >= slot_count) return -1;
        slots_.reach(slot);
        int item = slots_.item[slot];
        return use(slot, promoted) ? item : -1;
    }

    // A place 0..room, the smaller places in fewer bits: bits are read, the first
    // the lowest, until the number so far plus the weight of the next bit would
    // pass room. Below the bit length of room that never happens, so those bits
    // come at once; at least one bit is always read.
    int place_in(int room) {
        int width = room > 1 ? std::bit_width(static_cast<unsigned>(room)) : 1;
        if (width == 1) return static_cast<int>(in_.number(1));
        int place = static_cast<int>(in_.number(width - 1));
        if (place + (1 << (width - 1)) > room) return place;
        return place + static_cast<int>(in_.number(1) << (width - 1));
    }

    // The slot's item moves to the first slot of its class, which joins the next
    // class up; from class 2 it gets a symbol of its own.
    bool use(int slot, int promoted) {
        int level = slots_.level[slot];
        int& first = level == 0 ? slots_.b1 : level == 1 ? slots_.b2 : slots_.b3;
        if (first >= slot_count) return false;
        slots_.reach(first);
        std::swap(slots_.item[slot], slots_.item[first]);
        if (level < 2) {
            slots_.level[first] = static_cast<std::uint8_t>(level + 1);
            ++first;
            return true;
        }
        if (code_.next_symbol() != promoted + first || !code_.grow()) return false;
        ++first;
        return code_.bump_newest();
    }

    // After a full table: the newest entries, and every entry they need, renumbered
    // from the start in their order; their texts stay where they were written.
    // Returns the first entry the next block defines.
    int compact() {
        std::vector<bool> kept(slot_count, false);
        std::size_t count = 0;
        std::vector<int> pending;
        for (int e = last_entry; e >= first_entry && count < entries_kept; --e) {
            pending.assign(1, e);
            while (!pending.empty()) {
                int x = pending.back();
                pending.pop_back();
                if (kept[x]) continue;
                kept[x] = true;
                ++count;
                int item = entries_[x];
                if (item < 256) continue;
                pending.push_back(item - 1);
                if (item != x) pending.push_back(item);
            }
        }
        std::vector<int> renumbered(slot_count, 0);
        int next = first_entry;
        for (int x = first_entry; x <= last_entry; ++x)
            if (kept[x]) renumbered[x] = next++;
        if (!kept_texts_) kept_texts_.reset(new Text[slot_count]);
        // In their order an entry moves only down, onto one already moved.
        for (int x = first_entry; x <= last_entry; ++x) {
            if (!kept[x]) continue;
            int item = entries_[x];
            const Text text = text_of(x);
            entries_[renumbered[x]] = static_cast<std::uint16_t>(item < 256 ? item : renumbered[item]);
            kept_texts_[renumbered[x]] = text;
        }
        return next;
    }

    BitsLsbFirst in_;
    std::size_t size_, written_ = 0;
    std::string& out_;
    std::unique_ptr<std::uint16_t[]> entries_{new std::uint16_t[slot_count]};
    std::unique_ptr<std::uint32_t[]> ends_{new std::uint32_t[slot_count]};
    std::unique_ptr<Text[]> kept_texts_;  // made at the first full table
    int low_ = first_entry;                // the first entry the block defines
    std::uint32_t block_start_ = 0;        // where its first entry's text begins
    AdaptiveCode code_;
    Slots slots_;
};

}  // namespace

MemberRead read_hyp_member(int fd, std::string_view name, std::uint64_t limit, std::string& bytes) {
    bytes.clear();
    ArchiveFile file(fd);
    MemberHeader member;
    switch (walk_archive(file, name, member)) {
    case Walk::found: break;
    case Walk::absent: return MemberRead::absent;
    case Walk::unreadable: return MemberRead::damaged;
    }
    if (member.size > limit || member.packed > packed_per_byte * limit) return MemberRead::damaged;
    if (member.method == Method::stored && member.packed != member.size) return MemberRead::damaged;
    std::vector<std::uint8_t> packed;
    if (!file.read(member.data, member.packed, packed) || checksum(packed) != member.checksum) return MemberRead::damaged;
    packed.resize(packed.size() + BitsLsbFirst::slack);

    bool whole = true;
    if (member.method == Method::stored) bytes.assign(packed.begin(), packed.end() - BitsLsbFirst::slack);
    else whole = Unhyper(packed, member.size, bytes).run();
    if (!whole) bytes.clear();
    return whole ? MemberRead::taken : MemberRead::damaged;
}

}  // namespace adapters
