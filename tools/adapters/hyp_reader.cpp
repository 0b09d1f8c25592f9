#include "tools/adapters/hyp_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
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
// first byte. Past the end it gives zero bits and remembers that it did.
class BitsLsbFirst {
public:
    explicit BitsLsbFirst(const std::vector<std::uint8_t>& data) : data_(data) {}

    int bit() {
        if (at_ >= data_.size() * 8) {
            overran_ = true;
            return 0;
        }
        int value = (data_[at_ >> 3] >> (at_ & 7)) & 1;
        ++at_;
        return value;
    }
    int number(int bits) {
        int value = 0;
        for (int i = 0; i < bits; ++i) value |= bit() << i;
        return value;
    }
    bool overran() const { return overran_; }

private:
    const std::vector<std::uint8_t>& data_;
    std::uint64_t at_ = 0;
    bool overran_ = false;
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
// symbol) or the first of its two children, which stand side by side.
class AdaptiveCode {
public:
    // Symbols 0 to symbol_count-1, each of weight one. The nodes grow with the
    // code, which a block seldom makes large: a start then touches little memory.
    bool reset(int symbol_count) {
        content_.assign(1, leaf(0));
        weight_.assign(1, 1);
        parent_.assign(1, 0);
        node_of_.assign(1, 0);
        next_node_ = 1;
        next_symbol_ = 1;
        std::fill(lead_.begin(), lead_.begin() + lead_used_, 0);
        lead_used_ = 0;
        for (int s = 1; s < symbol_count; ++s)
            if (!grow()) return false;
        return true;
    }

    int next_symbol() const { return next_symbol_; }

    // Adds a leaf for the next symbol by splitting the last node, a leaf.
    bool grow() {
        int split = next_node_ - 1, moved = next_node_, added = next_node_ + 1;
        if (added >= largest_node_count || next_symbol_ >= largest_symbol_count || !is_leaf(split)) return false;
        for (auto* nodes : {&parent_, &weight_, &content_}) nodes->resize(static_cast<std::size_t>(added) + 1);
        node_of_.resize(static_cast<std::size_t>(next_symbol_) + 1);
        content_[moved] = content_[split];
        weight_[moved] = weight_[split];
        node_of_[symbol_at(moved)] = moved;
        content_[added] = leaf(next_symbol_);
        weight_[added] = 1;
        node_of_[next_symbol_] = added;
        parent_[moved] = parent_[added] = split;
        content_[split] = moved;
        ++next_symbol_;
        next_node_ += 2;
        return bump(split);
    }

    // Walks from the root by the bits to a leaf; its symbol, or -1.
    int decode(BitsLsbFirst& in) {
        int node = 0;
        for (int steps = 0; !is_leaf(node); ++steps) {
            if (steps > next_node_) return -1;
            node = content_[node] + in.bit();
        }
        int symbol = symbol_at(node);
        return bump(node) ? symbol : -1;
    }

    // Bumps the node made last (a promoted item's leaf when it was made).
    bool bump_newest() { return bump(next_node_ - 1); }

private:
    static int leaf(int symbol) { return -1 - symbol; }
    bool is_leaf(int node) const { return content_[node] < 0; }
    int symbol_at(int node) const { return -1 - content_[node]; }

    // Adds one to the weight of node and of its ancestors, exchanging each with
    // the node that lead names for its weight, as Hyper's coder does, stale
    // entries of lead included.
    bool bump(int node) {
        for (int steps = 0;; ++steps) {
            if (steps > next_node_) return false;
            int weight = weight_[node];
            if (weight >= heaviest) return true;
            if (weight >= lead_used_) lead_used_ = weight + 1;
            int other = lead_[weight]++;
            if (other >= next_node_) return false;
            if (other != node) exchange(node, other);
            ++weight_[other];
            if (other == 0) return true;
            node = parent_[other];
        }
    }

    // Exchanges what two nodes hold; parents and weights stay with the nodes.
    void exchange(int a, int b) {
        std::swap(content_[a], content_[b]);
        link(a);
        link(b);
    }
    void link(int node) {
        if (is_leaf(node)) {
            node_of_[symbol_at(node)] = node;
        } else {
            parent_[content_[node]] = node;
            parent_[content_[node] + 1] = node;
        }
    }

    std::vector<int> parent_, weight_, content_, node_of_;
    std::array<int, heaviest> lead_{};
    int lead_used_ = heaviest;  // lead_ past this is still 0 (a block reads only the weights it reached)
    int next_node_ = 0, next_symbol_ = 0;
};

// The items not yet promoted to a symbol of their own, in three classes that an
// item climbs by being used: class 0 (slots b1..top), class 1 (b2..b1-1),
// class 2 (b3..b2-1); slots below b3 are promoted.
// A slot gets its first state (its own number as item, class 0) when a block
// first reaches it, so that a block costs what it reads, not the whole table.
struct Slots {
    std::vector<int> item = std::vector<int>(slot_count);
    std::vector<std::uint8_t> level = std::vector<std::uint8_t>(slot_count);
    int b1 = 0, b2 = 0, b3 = 0, top = first_entry;
    int ready = 0;  // slots below hold their state in this block

    void reset() {
        ready = 0;
        b1 = b2 = b3 = 0;
        top = first_entry;
    }
    void reach(int slot) {
        for (; ready <= slot; ++ready) {
            item[ready] = ready;
            level[ready] = 0;
        }
    }
};

// One member's data: blocks of entries, each block ended by its expansion.
class Unhyper {
public:
    Unhyper(const std::vector<std::uint8_t>& packed, std::size_t size, std::string& out)
        : in_(packed), size_(size), out_(out), entries_(slot_count) {}

    bool run() {
        out_.clear();
        out_.reserve(size_);
        int previous = end_of_stream;
        for (;;) {
            int low = previous == table_full ? compact() : first_entry;
            int top = in_.number(13);
            if (in_.overran()) return false;
            if (top == end_of_stream) break;
            if (top < low || !block(low, top)) return false;
            for (int e = low; e < top; ++e)
                if (!expand(entries_[e])) return false;
            previous = top;
        }
        return out_.size() == size_;
    }

private:
    // Defines entries low..end-1 from the symbols of one block.
    bool block(int low, int end) {
        int q = 156 * (end - first_entry) / 7936, m = q / 2 + 2;
        const int local = 8, classes = local + m + 1, promoted = classes + 3;
        if (!code_.reset(promoted)) return false;
        slots_.reset();
        int last = 256;
        for (int e = low; e < end;) {
            if (e > first_entry + m) slots_.top = e - m;
            int symbol = code_.decode(in_);
            if (symbol < 0 || in_.overran()) return false;
            int item = 0;
            bool reference = true;
            if (symbol == 0) {
                // A run of references, each two on from the one before: two at least,
                // then one more for every 1 bit.
                int value = last + 2;
                if (!store(e++, value, true)) return false;
                do {
                    value += 2;
                    if (e >= end || !store(e++, value, true)) return false;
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
            if (!store(e++, item, reference)) return false;
        }
        return !in_.overran();
    }

    // Every reference points at an entry defined so far, this one included; runs,
    // steps and local symbols give references only.
    bool store(int e, int item, bool reference) {
        bool byte = item >= 0 && item < 256;
        if (byte ? reference : item < 256 || item > e) return false;
        entries_[e] = item;
        return true;
    }

    // An item read from a class by its place there: as few bits as the class's
    // size needs, the smaller places shorter. Then the item's slot is used.
    int from_class(int level, int promoted) {
        int low = level == 0 ? slots_.b1 : level == 1 ? slots_.b2 : slots_.b3;
        int high = level == 0 ? slots_.top : level == 1 ? slots_.b1 : slots_.b2;
        int room = high - low, place = 0;
        for (int k = 0;;) {
            place += in_.bit() << k;
            ++k;
            if (place + (1 << k) > room) break;
        }
        int slot = low + place;
        if (slot >= slot_count) return -1;
        slots_.reach(slot);
        int item = slots_.item[slot];
        return use(slot, promoted) ? item : -1;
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

    // Writes the text of item: a byte, or the text of the entry before the one
    // referred to followed by that entry's own (its predecessor's again when it
    // refers to itself).
    bool expand(int item) {
        stack_.assign(1, item);
        while (!stack_.empty()) {
            int x = stack_.back();
            stack_.pop_back();
            if (x < 256) {
                if (out_.size() >= size_) return false;
                out_.push_back(static_cast<char>(x));
                continue;
            }
            int before = entries_[x - 1], own = entries_[x] == x ? before : entries_[x];
            stack_.push_back(own);
            stack_.push_back(before);
        }
        return true;
    }

    // After a full table: the newest entries, and every entry they need, renumbered
    // from the start in their order. Returns the first entry the next block defines.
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
        for (int x = first_entry; x <= last_entry; ++x) {
            if (!kept[x]) continue;
            int item = entries_[x];
            entries_[renumbered[x]] = item < 256 ? item : renumbered[item];
        }
        return next;
    }

    BitsLsbFirst in_;
    std::size_t size_;
    std::string& out_;
    std::vector<int> entries_;
    std::vector<int> stack_;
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

    bool whole = true;
    if (member.method == Method::stored) bytes.assign(packed.begin(), packed.end());
    else whole = Unhyper(packed, member.size, bytes).run();
    if (!whole) bytes.clear();
    return whole ? MemberRead::taken : MemberRead::damaged;
}

}  // namespace adapters
