#include "tests/adapters/hyp_packer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <utility>

#include "tests/adapters/sqz_hyp_fixtures.h"

namespace hyp_packer {
namespace {

constexpr int first_entry = 255;  // entry 255 can only be a literal: a reference to k needs k-1
constexpr int table_end = 8191;   // entries 255 … 8190
constexpr int end_marker = 255;
constexpr std::size_t kept_least = 1350;
constexpr int first_local = 8;  // L: the symbols below it are the run and the steps
constexpr int step_base = 3;    // step symbol s moves by s - 3
constexpr int most_promoted = table_end;  // every slot may get a leaf

class BitWriter {
public:
    void put(std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i) bit((value >> i) & 1);
    }
    void bit(unsigned b) {
        if (bits_ % 8 == 0) bytes_ += '\0';
        if (b) bytes_.back() = static_cast<char>(bytes_.back() | (1 << (bits_ % 8)));
        ++bits_;
    }
    std::size_t bits() const { return bits_; }
    std::string take() { return std::move(bytes_); }

private:
    std::string bytes_;
    std::size_t bits_ = 0;
};

// The adaptive code and the slots of one block, as a reader rebuilds them at
// the block's start; every symbol sent changes them as reading it would.
class Model {
public:
    Model(std::uint32_t T, const Options& options, BitWriter& out, Stats& stats)
        : cap_(options.weight_cap), follow_stale_(options.follow_stale_leads), out_(out), stats_(stats) {
        const int q = static_cast<int>(156 * (T - 255) / 7936);
        M = q / 2 + 2;
        P = first_local + M + 1;
        C = P + 3;
        nodes_.resize(2 * static_cast<std::size_t>(C + most_promoted) + 2);
        symbol_node_.resize(static_cast<std::size_t>(C + most_promoted) + 1);
        lead_.assign(static_cast<std::size_t>(cap_), 0);
        nodes_[0] = Node{0, 1, true, 0};
        symbol_node_[0] = 0;
        for (int s = 1; s < C; ++s) grow();
        for (int j = 0; j < table_end; ++j) {
            slot_item_[j] = j;
            item_slot_[j] = j;
            slot_class_[j] = 0;
        }
    }

    int M = 0, P = 0, C = 0;
    int B1 = 0, B2 = 0, B3 = 0, top = 255;

    int slot_of(int item) const { return item_slot_[item]; }
    int class_of(int slot) const { return slot_class_[slot]; }
    // First slot of a class, and the last one its index can reach (for class 0
    // that is top itself; for the others the next class's first slot).
    int class_low(int c) const { return c == 0 ? B1 : c == 1 ? B2 : B3; }
    int class_high(int c) const { return c == 0 ? top : c == 1 ? B1 : B2; }

    // A symbol's code is the path from the root to its leaf, walked up from
    // the leaf and sent root first.
    void send(int symbol) {
        stats_.symbols.push_back(symbol);
        int n = symbol_node_[static_cast<std::size_t>(symbol)];
        path_.clear();
        while (n != 0) {
            const int parent = nodes_[static_cast<std::size_t>(n)].parent;
            const int bit = n - nodes_[static_cast<std::size_t>(parent)].value;
            if (bit != 0 && bit != 1) throw std::logic_error("HP packer: node is no child of its parent");
            path_.push_back(static_cast<unsigned>(bit));
            n = parent;
            if (path_.size() > static_cast<std::size_t>(next_node_)) throw std::logic_error("HP packer: code tree loops");
        }
        for (auto bit = path_.rbegin(); bit != path_.rend(); ++bit) out_.bit(*bit);
        bump(symbol_node_[static_cast<std::size_t>(symbol)]);
    }

    // The near-uniform index of a class read: low bits first, as few as the
    // reader needs to know that no more can follow.
    void send_index(int v, int r) {
        int k = 0;
        do {
            out_.bit(static_cast<unsigned>(v >> k) & 1);
            ++k;
        } while ((v & ((1 << k) - 1)) + (1 << k) <= r);
        if (v >= (1 << k)) throw std::logic_error("HP packer: class index out of reach");
    }

    // The slot read trades items with its class's first slot, which moves one
    // class up; out of class 2 it gets a leaf of its own.
    void use(int s) {
        const int c = slot_class_[s];
        const int f = class_low(c);
        std::swap(slot_item_[s], slot_item_[f]);
        item_slot_[slot_item_[s]] = s;
        item_slot_[slot_item_[f]] = f;
        if (c == 2) {
            if (next_symbol_ != C + B3) throw std::logic_error("HP packer: promoted symbol out of order");
            grow();
            ++B3;
            ++stats_.promotions;
            bump(next_node_ - 1);
        } else {
            slot_class_[f] = c + 1;
            ++(c == 0 ? B1 : B2);
        }
    }

private:
    struct Node {
        int parent = 0;
        int weight = 0;
        bool leaf = true;
        int value = 0;  // a leaf's symbol, an internal node's first child
    };

    Node& node(int n) { return nodes_[static_cast<std::size_t>(n)]; }

    void grow() {
        const int K = next_node_ - 1, A = next_node_, B = next_node_ + 1;
        if (!node(K).leaf) throw std::logic_error("HP packer: last node is not a leaf");
        node(A) = Node{K, node(K).weight, true, node(K).value};
        symbol_node_[static_cast<std::size_t>(node(A).value)] = A;
        node(B) = Node{K, 1, true, next_symbol_};
        symbol_node_[static_cast<std::size_t>(next_symbol_)] = B;
        node(K).leaf = false;
        node(K).value = A;
        ++next_symbol_;
        next_node_ += 2;
        bump(K);
    }

    // An exchange of a node with one of its ancestors would tear the tree
    // apart; a walk that loops counts as one.
    bool above(int ancestor, int n) {
        for (std::size_t hops = 0; n != 0; n = node(n).parent) {
            if (n == ancestor || ++hops > static_cast<std::size_t>(next_node_)) return true;
        }
        return ancestor == 0;
    }

    void relink(int x) {
        if (node(x).leaf) {
            symbol_node_[static_cast<std::size_t>(node(x).value)] = x;
        } else {
            node(node(x).value).parent = x;
            node(node(x).value + 1).parent = x;
        }
    }

    // lead[] is followed as it stands, stale or not, as Hyper does.
    void bump(int n) {
        for (;;) {
            const int w = node(n).weight;
            if (w >= cap_) {
                ++stats_.capped_bumps;
                return;
            }
            int m = lead_[static_cast<std::size_t>(w)];
            lead_[static_cast<std::size_t>(w)] = m + 1;
            if (m >= next_node_) throw std::logic_error("HP packer: lead points past the tree");
            if (m != n && node(m).weight != w) {
                ++stats_.stale_leads;
                if (!follow_stale_) m = n;
            }
            if (m != n) {
                if (above(m, n) || above(n, m)) throw std::logic_error("HP packer: exchange with an ancestor");
                if (w == cap_ - 1) ++stats_.top_exchanges;
                std::swap(node(n).leaf, node(m).leaf);
                std::swap(node(n).value, node(m).value);
                relink(n);
                relink(m);
            }
            if (++node(m).weight == cap_) stats_.weight_cap = true;
            if (m == 0) return;
            n = node(m).parent;
        }
    }

    int cap_;
    bool follow_stale_;
    BitWriter& out_;
    Stats& stats_;
    std::vector<Node> nodes_;
    std::vector<int> symbol_node_;
    std::vector<int> lead_;
    int next_node_ = 1, next_symbol_ = 1;
    std::vector<unsigned> path_;
    std::array<int, table_end> slot_item_{}, item_slot_{}, slot_class_{};
};

class Packer {
public:
    Packer(std::string_view data, const Options& options, const std::vector<std::vector<int>>* given = nullptr)
        : in_(data), options_(options), given_(given), buckets_(65536) {}

    Packed run() {
        while (pos_ < in_.size()) {
            const std::size_t start = pos_;
            const int T = parse_block();
            check_block(start, T);
            stats_.block_ends.push_back(static_cast<std::uint32_t>(T));
            stats_.block_input_end.push_back(pos_);
            stats_.block_bits.push_back(out_.bits());
            ++stats_.blocks;
            out_.put(static_cast<std::uint32_t>(T), 13);
            code_block(T);
            if (T == table_end) {
                compact();
                ++stats_.compactions;
            } else {
                low_ = first_entry;
                std::fill(joined_.begin(), joined_.end(), false);
                clear_candidates();
            }
        }
        out_.put(end_marker, 13);
        stats_.bits = out_.bits();
        return Packed{out_.take(), std::move(stats_)};
    }

private:
    const unsigned char* at(std::size_t offset) const {
        return reinterpret_cast<const unsigned char*>(in_.data()) + offset;
    }
    bool same(std::size_t offset, std::size_t text, std::size_t length) const {
        return std::memcmp(at(offset), at(text), length) == 0;
    }

    // X(v) of a defined entry v: entry v's own text when it repeats its
    // predecessor, else the predecessor's text and then its own.
    bool self(int v) const { return E_[v] == v; }
    std::size_t text_length(int v) const { return self(v) ? length_[v] : length_[v - 1] + length_[v]; }
    bool matches(int v, std::size_t offset) const {
        if (self(v)) return same(offset, offset_[v], length_[v]);
        return same(offset, offset_[v - 1], length_[v - 1]) &&
               same(offset + length_[v - 1], offset_[v], length_[v]);
    }
    // Candidates are kept by the first two bytes of their text: a reference's
    // text is never shorter.
    std::size_t key(int v) const {
        const std::size_t first = self(v) ? offset_[v] : offset_[v - 1];
        const std::size_t first_length = self(v) ? length_[v] : length_[v - 1];
        const std::size_t second = first_length >= 2 ? first + 1 : offset_[v];
        return static_cast<std::size_t>(*at(first)) << 8 | *at(second);
    }
    void add_candidate(int v) {
        const std::size_t k = key(v);
        if (buckets_[k].empty()) used_keys_.push_back(k);
        buckets_[k].push_back(v);
    }
    void clear_candidates() {
        for (std::size_t k : used_keys_) buckets_[k].clear();
        used_keys_.clear();
    }

    // The longest text that may follow: the literal, a reference to any
    // entry defined so far, or to entry e itself (its predecessor twice). Of
    // texts as long, the newest reference wins: it is the likelier local.
    int choose(int e) const {
        const std::size_t rest = in_.size() - pos_;
        int item = *at(pos_);
        std::size_t best = 1;
        if (e == first_entry || rest < 2) return item;
        for (int v : buckets_[static_cast<std::size_t>(*at(pos_)) << 8 | *at(pos_ + 1)]) {
            const std::size_t length = text_length(v);
            if (length >= best && length <= rest && matches(v, pos_)) {
                item = v;
                best = length;
            }
        }
        const std::size_t half = length_[e - 1];
        if (2 * half >= best && 2 * half <= rest && same(pos_, offset_[e - 1], half) &&
            same(pos_ + half, offset_[e - 1], half)) {
            item = e;
        }
        return item;
    }

    // Entries given by the caller, one fresh table per block.
    int given_block() {
        const std::vector<int>& items = (*given_)[stats_.blocks];
        if (items.empty() || items.size() >= static_cast<std::size_t>(table_end - first_entry)) {
            throw std::logic_error("HP packer: a given block must be neither empty nor full");
        }
        int e = first_entry;
        for (int item : items) {
            if (item < 0 || (item >= 256 && item > e)) throw std::logic_error("HP packer: given item out of range");
            E_[e] = item;
            offset_[e] = pos_;
            length_[e] = item < 256 ? 1 : item == e ? 2 * length_[e - 1] : text_length(item);
            pos_ += length_[e];
            ++e;
        }
        return e;
    }

    int parse_block() {
        if (given_ != nullptr) return given_block();
        int limit = table_end;
        if (options_.block_entries != 0 &&
            options_.block_entries < static_cast<std::size_t>(table_end - low_)) {
            limit = low_ + static_cast<int>(options_.block_entries);
        }
        int e = low_;
        for (; e < limit && pos_ < in_.size(); ++e) {
            const int item = choose(e);
            E_[e] = item;
            offset_[e] = pos_;
            length_[e] = item < 256 ? 1 : item == e ? 2 * length_[e - 1] : text_length(item);
            pos_ += length_[e];
            if (e > first_entry) add_candidate(e);
        }
        return e;
    }

    // The block's entries, expanded from their items alone, must give back the
    // input they were parsed from.
    void check_block(std::size_t start, int T) const {
        const std::string_view expected = in_.substr(start, pos_ - start);
        std::string out;
        std::vector<int> stack;
        for (int k = low_; k < T; ++k) {
            stack.push_back(E_[k]);
            while (!stack.empty()) {
                const int i = stack.back();
                stack.pop_back();
                if (i < 256) {
                    out += static_cast<char>(i);
                    if (out.size() > expected.size()) throw std::logic_error("HP packer: entries expand too far");
                    continue;
                }
                if (i > k) throw std::logic_error("HP packer: reference ahead of its entry");
                stack.push_back(E_[i] == i ? E_[i - 1] : E_[i]);
                stack.push_back(E_[i - 1]);
            }
        }
        if (out != expected) throw std::logic_error("HP packer: entries do not expand to the input");
    }

    void note_reference(int item) {
        if (item < 256 || item >= low_) return;
        if (joined_[item]) ++stats_.joined_refs;
    }

    int run_length(int e, int T, int last) const {
        int n = 0;
        while (e + n < T && E_[e + n] == last + 2 * (n + 1)) ++n;
        return n >= 2 ? n : 0;
    }

    // Sends entry e (or a run from it) as kind, if kind can send it; returns
    // the entries sent.
    int send(Kind kind, Model& model, int e, int T, int& last) {
        const int item = E_[e];
        switch (kind) {
        case Kind::run: {
            const int n = run_length(e, T, last);
            if (n == 0) return 0;
            model.send(0);
            for (int k = 2; k <= n; ++k) out_.bit(k < n ? 1 : 0);
            for (int k = 0; k < n; ++k) note_reference(E_[e + k]);
            last += 2 * n;
            ++stats_.runs;
            return n;
        }
        case Kind::step:
            if (item < 256 || item - last < 1 - step_base || item - last > first_local - 1 - step_base) return 0;
            model.send(item - last + step_base);
            ++stats_.steps;
            break;
        case Kind::local:
            if (item < 256 || e - item > model.M) return 0;
            model.send(first_local + e - item);
            ++stats_.locals;
            break;
        case Kind::promoted: {
            const int j = model.slot_of(item);
            if (j >= model.B3) return 0;
            model.send(model.C + j);
            ++stats_.promoted;
            break;
        }
        case Kind::class_read: {
            const int j = model.slot_of(item);
            if (j < model.B3 || j > model.top) return 0;
            int c = model.class_of(j);
            if (options_.cross_class) {
                for (int above = 2; above > c; --above) {
                    if (model.class_high(above) == j) {
                        c = above;
                        ++stats_.cross_class_reads;
                        break;
                    }
                }
            }
            model.send(model.P + c);
            model.send_index(j - model.class_low(c), model.class_high(c) - model.class_low(c));
            model.use(j);
            ++stats_.class_reads[c];
            break;
        }
        }
        if (item >= 256) last = item;
        note_reference(item);
        return 1;
    }

    void code_block(int T) {
        static const Kind every[] = {Kind::run, Kind::step, Kind::local, Kind::promoted, Kind::class_read};
        auto held = std::make_unique<Model>(static_cast<std::uint32_t>(T), options_, out_, stats_);
        Model& model = *held;
        int last = 256;
        for (int e = low_; e < T;) {
            if (e > 255 + model.M) model.top = e - model.M;
            int sent = 0;
            for (Kind kind : options_.preference) {
                if ((sent = send(kind, model, e, T, last)) != 0) break;
            }
            for (Kind kind : every) {
                if (sent == 0) sent = send(kind, model, e, T, last);
            }
            if (sent == 0) throw std::logic_error("HP packer: no symbol can send an entry");
            e += sent;
        }
    }

    // The reader keeps the newest entries and all they depend on, at least
    // 1350 of them, renumbered from 255 in their old order.
    void compact() {
        std::vector<bool> keep(table_end, false);
        std::size_t kept = 0;
        std::vector<int> stack;
        for (int x = table_end - 1; x >= first_entry && kept < kept_least; --x) {
            stack.push_back(x);
            while (!stack.empty()) {
                const int y = stack.back();
                stack.pop_back();
                if (keep[y]) continue;
                keep[y] = true;
                ++kept;
                const int v = E_[y];
                if (v >= 256) {
                    stack.push_back(v - 1);
                    if (v != y) stack.push_back(v);
                }
            }
        }
        std::array<int, table_end> renumbered{};
        int next = first_entry;
        for (int x = first_entry; x < table_end; ++x) {
            if (keep[x]) renumbered[x] = next++;
        }
        int previous = -1;
        for (int x = first_entry; x < table_end; ++x) {
            if (!keep[x]) continue;
            const int n = renumbered[x];
            const int v = E_[x];
            E_[n] = v >= 256 ? renumbered[v] : v;
            offset_[n] = offset_[x];
            length_[n] = length_[x];
            joined_[n] = n > first_entry && (previous != x - 1 || joined_[x]);
            previous = x;
        }
        low_ = next;
        clear_candidates();
        for (int v = first_entry + 1; v < low_; ++v) add_candidate(v);
    }

    std::string_view in_;
    const Options& options_;
    const std::vector<std::vector<int>>* given_;
    Stats stats_;
    BitWriter out_;
    std::size_t pos_ = 0;
    int low_ = first_entry;
    std::array<int, table_end> E_{};
    std::array<std::size_t, table_end> offset_{}, length_{};
    // Kept entries whose predecessor became another entry at a compaction.
    std::array<bool, table_end> joined_{};
    std::vector<std::vector<int>> buckets_;  // candidate references by the first two bytes of their text
    std::vector<std::size_t> used_keys_;
};

void put32(std::string& bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>(value >> (8 * i));
}

}  // namespace

Packed pack(std::string_view data, const Options& options) {
    // The table and its texts take some hundred kilobytes: too much for a stack.
    auto packer = std::make_unique<Packer>(data, options);
    return packer->run();
}

Packed pack_entries(const std::vector<std::vector<int>>& blocks, std::string& text, const Options& options) {
    text.clear();
    std::vector<int> E(table_end);
    std::vector<int> stack;
    for (const std::vector<int>& items : blocks) {
        int e = first_entry;
        for (int item : items) {
            if (e >= table_end || (item >= 256 && item > e)) throw std::logic_error("HP packer: given item out of range");
            E[e] = item;
            stack.push_back(item);
            while (!stack.empty()) {
                const int i = stack.back();
                stack.pop_back();
                if (i < 256) {
                    text += static_cast<char>(i);
                } else {
                    stack.push_back(E[i] == i ? E[i - 1] : E[i]);
                    stack.push_back(E[i - 1]);
                }
            }
            ++e;
        }
    }
    auto packer = std::make_unique<Packer>(text, options, &blocks);
    return packer->run();
}

std::string member(std::string_view stream, std::uint32_t original_size, std::string_view name, std::uint32_t dos_time,
                   std::uint8_t attribute) {
    std::string bytes("\x1AHP\x25", 4);
    put32(bytes, static_cast<std::uint32_t>(stream.size()));
    put32(bytes, original_size);
    put32(bytes, dos_time);
    put32(bytes, fixtures::hyp_checksum(stream));
    bytes += static_cast<char>(attribute);
    bytes += static_cast<char>(name.size());
    bytes.append(name);
    bytes.append(stream);
    return bytes;
}

}  // namespace hyp_packer
