// The HYP reader on Hyper streams written by the tests' own packer
// (hyp_packer.h): tables that fill and are compacted, many blocks, blocks
// whose code weights reach their cap, stale lead values, and every kind of
// symbol. Each stream must unpack to its input byte for byte; a damaged one
// gives nothing, or exactly as many bytes as its header states.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tests/adapters/archive_fixtures.h"
#include "tests/adapters/hyp_packer.h"
#include "tests/adapters/sqz_hyp_fixtures.h"
#include "tools/adapters/hyp_reader.h"

namespace {

using adapters::MemberRead;
using fixtures::shown;
using hyp_packer::Kind;
using hyp_packer::Packed;
using hyp_packer::Stats;
constexpr std::uint64_t eight_mb = 8u << 20;
constexpr std::uint32_t full = 8191;

// Reads FILE_ID.DIZ out of archive bytes held in a memory file; whatever is
// not taken must leave no bytes behind.
MemberRead read_desc(const std::string& archive, std::string& bytes, std::uint64_t limit = eight_mb) {
    int fd = memfd_create("archive", MFD_CLOEXEC);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, archive.data(), archive.size()), static_cast<ssize_t>(archive.size()));
    bytes = "left over";
    MemberRead read = adapters::read_hyp_member(fd, "FILE_ID.DIZ", limit, bytes);
    close(fd);
    if (read != MemberRead::taken) {
        EXPECT_EQ(bytes, "");
    }
    return read;
}

std::string archive_of(const Packed& packed, std::size_t size) {
    return hyp_packer::member(packed.stream, static_cast<std::uint32_t>(size));
}

// Numbers that are the same on every machine, unlike <random>'s distributions.
class Lcg {
public:
    explicit Lcg(std::uint64_t seed) : x_(seed) {}
    std::uint32_t next() {
        x_ = x_ * 6364136223846793005u + 1442695040888963407u;
        return static_cast<std::uint32_t>(x_ >> 33);
    }

private:
    std::uint64_t x_;
};

// Lines of the licence's words in an order of their own: text whose pairs
// recur far apart, as in a long description.
std::string words(std::size_t size, std::uint64_t seed) {
    std::vector<std::string> list;
    std::string word;
    for (char c : fixtures::license_text() + " ") {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
            if (!word.empty()) list.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    Lcg lcg(seed);
    std::string text;
    std::size_t line = 0;
    while (text.size() < size) {
        const std::string& next = list[lcg.next() % list.size()];
        text += next;
        line += next.size() + 1;
        text += line > 70 ? "\r\n" : " ";
        if (line > 70) line = 0;
    }
    text.resize(size);
    return text;
}

std::string noise(std::size_t size, std::uint64_t seed) {
    Lcg lcg(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(lcg.next() >> 8);
    return bytes;
}

// Runs of one byte, up to 3,000 long, each followed by up to 200 random bytes.
std::string runs_and_noise(std::size_t size, std::uint64_t seed) {
    Lcg lcg(seed);
    std::string bytes;
    while (bytes.size() < size) {
        bytes.append(1 + lcg.next() % 3000, static_cast<char>(lcg.next()));
        for (std::uint32_t n = lcg.next() % 200; n > 0; --n) bytes += static_cast<char>(lcg.next());
    }
    bytes.resize(size);
    return bytes;
}

const std::string& text_300k() {
    static const std::string text = words(300000, 1);
    return text;
}

// Entries of one block that send every symbol of its code (a block this short
// has M = 2: symbols 0 … 13) before the first class-2 read promotes a slot, so
// that no leaf is left at weight 1 when the new leaf is bumped and lead[1] has
// gone stale; the block ends in a run that reaches its last entry.
const std::vector<int> every_symbol_block = {
    'a', 256, 257, 256, 259, 257, 261,  // class 0, steps 0, +1, -1, +3, -2, +4
    256, 258, 264, 256, 265,            // class 0, step +2, local 0, class 1, local 1
    257, 266, 268, 270,                 // class 0, local 2, a run of two
    256, 'b', 266, 256,                 // class 2 (promotes 256), class 0, class 0, promoted
    '\r', '\n', 256, 266, 'b', '\r', '\n', 270, 272, 274};

// After 'a', 'b' and 150 bytes read three times each (150 promotions, whose
// bumps the code gains on top of its symbols' own), every entry is a step
// from the last reference, 256 or 257: step 0 stays, +1 or -1 moves. Two stays
// to a move at first, then stays and moves in pairs: the stays' leaf and the
// rest of the code, the root's two children, are tied and take turns until
// both reach the cap near the block's end. A reader whose weights stopped at
// 4095 or 4097 would take another code from there.
std::vector<int> cap_block() {
    std::vector<int> items = {'a', 'b'};
    for (int byte = 0; byte < 150; ++byte) items.insert(items.end(), 3, byte);
    int last = 256;
    for (std::size_t t = 0; items.size() < 7935; ++t) {
        const bool stay = t < 2520 ? t % 3 != 2 : (t - 2520) / 2 % 2 == 0;
        if (!stay) last = last == 256 ? 257 : 256;
        items.push_back(last);
    }
    return items;
}

struct Row {
    const char* what;
    std::function<Packed(std::string& data)> make;
    std::function<void(const Packed&, const std::string& data)> holds;  // what the row is there to exercise
};

Packed pack_text(std::string& data, std::string text, hyp_packer::Options options = {}) {
    data = std::move(text);
    return hyp_packer::pack(data, options);
}

void all_full_but_the_last(const Stats& s) {
    ASSERT_FALSE(s.block_ends.empty());
    for (std::size_t b = 0; b + 1 < s.block_ends.size(); ++b) EXPECT_EQ(s.block_ends[b], full) << b;
    EXPECT_EQ(s.compactions, s.blocks - (s.block_ends.back() == full ? 0 : 1));
}

const std::vector<Row>& rows() {
    static const std::vector<Row> table = {
        {"nothing", [](std::string& d) { return pack_text(d, ""); },
         [](const Packed& p, const std::string&) {
             EXPECT_EQ(p.stats.blocks, 0u);
             EXPECT_EQ(p.stats.bits, 13u);  // the end marker alone
             EXPECT_EQ(p.stream, std::string("\xFF\x00", 2));
         }},
        {"one byte", [](std::string& d) { return pack_text(d, "Z"); },
         [](const Packed& p, const std::string&) {
             EXPECT_EQ(p.stats.block_ends, std::vector<std::uint32_t>{256});
             // T = 256: M = 2, P = 11; the byte is read from class 0.
             EXPECT_EQ(p.stats.symbols, std::vector<int>{11});
         }},
        {"the licence", [](std::string& d) { return pack_text(d, fixtures::license_text()); },
         [](const Packed& p, const std::string&) {
             EXPECT_EQ(p.stats.blocks, 1u);
             EXPECT_EQ(p.stats.compactions, 0u);
             EXPECT_GT(p.stats.runs, 0u);
             EXPECT_GT(p.stats.locals, 0u);
             EXPECT_GT(p.stats.promoted, 0u);
         }},
        {"300 KB of words", [](std::string& d) { return pack_text(d, text_300k()); },
         [](const Packed& p, const std::string&) {
             all_full_but_the_last(p.stats);
             EXPECT_GE(p.stats.compactions, 3u);
             EXPECT_TRUE(p.stats.weight_cap);
             EXPECT_GT(p.stats.capped_bumps, 0u);
             EXPECT_GT(p.stats.joined_refs, 0u);
             EXPECT_GT(p.stats.runs, 0u);
         }},
        {"300 KB of words, class reads first, across classes",
         [](std::string& d) {
             hyp_packer::Options o;
             o.preference = {Kind::class_read, Kind::promoted, Kind::local};
             o.cross_class = true;
             return pack_text(d, text_300k(), o);
         },
         [](const Packed& p, const std::string&) {
             all_full_but_the_last(p.stats);
             EXPECT_GE(p.stats.compactions, 3u);
             // Only entries not yet in a slot (the last M) go as locals.
             EXPECT_EQ(p.stats.steps, 0u);
             EXPECT_EQ(p.stats.runs, 0u);
             EXPECT_GT(p.stats.locals, 0u);
             EXPECT_GT(p.stats.cross_class_reads, 0u);
             EXPECT_GT(p.stats.joined_refs, 0u);
         }},
        {"100 KB of words, locals before steps",
         [](std::string& d) {
             hyp_packer::Options o;
             o.preference = {Kind::run, Kind::local, Kind::step, Kind::promoted, Kind::class_read};
             return pack_text(d, words(100000, 7), o);
         },
         [](const Packed& p, const std::string& d) {
             all_full_but_the_last(p.stats);
             std::string same;
             const Packed by_steps = pack_text(same, d);
             EXPECT_GT(p.stats.locals, by_steps.stats.locals);
             EXPECT_LT(p.stats.steps, by_steps.stats.steps);
         }},
        {"100 KB of random bytes", [](std::string& d) { return pack_text(d, noise(100000, 2)); },
         [](const Packed& p, const std::string&) {
             all_full_but_the_last(p.stats);
             EXPECT_GE(p.stats.compactions, 3u);
             EXPECT_TRUE(p.stats.weight_cap);
             EXPECT_GT(p.stats.promoted, p.stats.class_reads[0]);
         }},
        {"200 KB of one byte", [](std::string& d) { return pack_text(d, std::string(200000, 'x')); },
         [](const Packed& p, const std::string&) {
             // Each entry referring to itself doubles the text: a few dozen entries.
             ASSERT_EQ(p.stats.blocks, 1u);
             EXPECT_LT(p.stats.block_ends[0], 255u + 40u);
             EXPECT_GT(p.stats.steps, 15u);
         }},
        {"200 KB of runs and random bytes", [](std::string& d) { return pack_text(d, runs_and_noise(200000, 3)); },
         [](const Packed& p, const std::string&) {
             all_full_but_the_last(p.stats);
             EXPECT_GE(p.stats.compactions, 1u);
             EXPECT_GT(p.stats.steps, 0u);
         }},
        {"a table full just before the end marker",
         [](std::string& d) {
             const Packed whole = hyp_packer::pack(text_300k());
             return pack_text(d, text_300k().substr(0, whole.stats.block_input_end.at(0)));
         },
         [](const Packed& p, const std::string&) {
             EXPECT_EQ(p.stats.block_ends, std::vector<std::uint32_t>{full});
             EXPECT_EQ(p.stats.compactions, 1u);
         }},
        {"300 KB of words in blocks of 500 entries",
         [](std::string& d) {
             hyp_packer::Options o;
             o.block_entries = 500;
             return pack_text(d, text_300k(), o);
         },
         [](const Packed& p, const std::string&) {
             EXPECT_EQ(p.stats.compactions, 0u);
             EXPECT_GE(p.stats.blocks, 20u);
             for (std::size_t b = 0; b + 1 < p.stats.block_ends.size(); ++b) EXPECT_EQ(p.stats.block_ends[b], 755u);
             EXPECT_LE(p.stats.block_ends.back(), 755u);
         }},
        {"the licence in blocks of 40 entries, across classes",
         [](std::string& d) {
             hyp_packer::Options o;
             o.block_entries = 40;
             o.cross_class = true;
             return pack_text(d, fixtures::license_text(), o);
         },
         [](const Packed& p, const std::string&) {
             EXPECT_GE(p.stats.blocks, 100u);
             EXPECT_EQ(p.stats.compactions, 0u);
             EXPECT_GT(p.stats.cross_class_reads, 0u);
         }},
        {"every symbol, then stale leads; a run up to the block's end",
         [](std::string& d) { return hyp_packer::pack_entries({every_symbol_block, every_symbol_block}, d); },
         [](const Packed& p, const std::string&) {
             ASSERT_EQ(p.stats.blocks, 2u);
             const std::uint32_t T = 255 + static_cast<std::uint32_t>(every_symbol_block.size());
             EXPECT_EQ(p.stats.block_ends, (std::vector<std::uint32_t>{T, T}));
             ASSERT_GE(p.stats.symbols.size(), 16u);
             const std::set<int> first(p.stats.symbols.begin(), p.stats.symbols.begin() + 16);
             EXPECT_EQ(first.size(), 14u);
             EXPECT_EQ(*first.rbegin(), 13);
             EXPECT_EQ(p.stats.symbols[15], 13);  // the class-2 read that promotes
             EXPECT_GT(p.stats.stale_leads, 0u);
             EXPECT_EQ(p.stats.promoted, 2u);
             EXPECT_EQ(p.stats.symbols.back(), 0);
         }},
        {"both halves of the code at the cap",
         [](std::string& d) { return hyp_packer::pack_entries({cap_block()}, d); },
         [](const Packed& p, const std::string&) {
             EXPECT_EQ(p.stats.block_ends, std::vector<std::uint32_t>{255 + 7935});
             EXPECT_TRUE(p.stats.weight_cap);
             EXPECT_GT(p.stats.top_exchanges, 0u);
             EXPECT_EQ(p.stats.promotions, 150u);
         }},
    };
    return table;
}

struct Made {
    std::string data;
    Packed packed;
};

const Made& made(std::size_t row);

const Made& made(std::string_view what) {
    for (std::size_t row = 0; row < rows().size(); ++row) {
        if (rows()[row].what == what) return made(row);
    }
    throw std::out_of_range(std::string(what));
}

const Made& made(std::size_t row) {
    static std::map<std::size_t, Made> cache;
    auto found = cache.find(row);
    if (found == cache.end()) {
        Made m;
        m.packed = rows()[row].make(m.data);
        found = cache.emplace(row, std::move(m)).first;
    }
    return found->second;
}

TEST(HypPacked, TheWorkedExampleComesOutBitForBit) {
    const Packed p = hyp_packer::pack("aaaaaaaaaaaa\r\n");
    EXPECT_EQ(p.stats.symbols, (std::vector<int>{11, 3, 4, 3, 12, 11, 11}));
    EXPECT_EQ(p.stats.block_ends, std::vector<std::uint32_t>{262});
    EXPECT_EQ(p.stats.bits, 75u);
    EXPECT_EQ(p.stream, std::string("\x06\x21\xC2\xCE\x2F\x63\x10\xC2\x3F\x00", 10));
}

TEST(HypPacked, EveryRowRoundTripsAndExercisesWhatItClaims) {
    Stats sum;
    for (std::size_t row = 0; row < rows().size(); ++row) {
        SCOPED_TRACE(rows()[row].what);
        const Made& m = made(row);
        rows()[row].holds(m.packed, m.data);
        std::string bytes;
        ASSERT_STREQ(shown(read_desc(archive_of(m.packed, m.data.size()), bytes)), "taken");
        ASSERT_EQ(bytes.size(), m.data.size());
        EXPECT_EQ(std::mismatch(bytes.begin(), bytes.end(), m.data.begin()).first - bytes.begin(),
                  static_cast<std::ptrdiff_t>(bytes.size()))
            << "first byte that differs";
        const Stats& s = m.packed.stats;
        sum.runs += s.runs;
        sum.steps += s.steps;
        sum.locals += s.locals;
        sum.promoted += s.promoted;
        for (int c = 0; c < 3; ++c) sum.class_reads[c] += s.class_reads[c];
        sum.cross_class_reads += s.cross_class_reads;
        sum.stale_leads += s.stale_leads;
        sum.capped_bumps += s.capped_bumps;
        sum.top_exchanges += s.top_exchanges;
        sum.joined_refs += s.joined_refs;
        sum.compactions += s.compactions;
    }
    EXPECT_GT(sum.runs, 0u);
    EXPECT_GT(sum.steps, 0u);
    EXPECT_GT(sum.locals, 0u);
    EXPECT_GT(sum.promoted, 0u);
    for (int c = 0; c < 3; ++c) EXPECT_GT(sum.class_reads[c], 0u) << c;
    EXPECT_GT(sum.cross_class_reads, 0u);
    EXPECT_GT(sum.stale_leads, 0u);
    EXPECT_GT(sum.capped_bumps, 0u);
    EXPECT_GT(sum.top_exchanges, 0u);
    EXPECT_GT(sum.joined_refs, 0u);
    EXPECT_GT(sum.compactions, 0u);
}

// The same entries sent with a code that is not Hyper's (weights that stop one
// off the cap, stale leads not followed) give other streams, which must not
// read back: the rows above hold the reader to the exact cap and to lead as
// it stands.
TEST(HypPacked, StreamsOfAnotherCodeDoNotReadBack) {
    struct Case {
        const char* what;
        std::vector<std::vector<int>> blocks;
        std::function<void(hyp_packer::Options&)> change;
    };
    const Case cases[] = {
        {"weights stop at 4095", {cap_block()}, [](hyp_packer::Options& o) { o.weight_cap = 4095; }},
        {"weights stop at 4097", {cap_block()}, [](hyp_packer::Options& o) { o.weight_cap = 4097; }},
        {"stale leads not followed", {every_symbol_block, every_symbol_block},
         [](hyp_packer::Options& o) { o.follow_stale_leads = false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string data, same;
        const Packed right = hyp_packer::pack_entries(c.blocks, data);
        hyp_packer::Options options;
        c.change(options);
        const Packed wrong = hyp_packer::pack_entries(c.blocks, same, options);
        ASSERT_EQ(same, data);
        EXPECT_NE(wrong.stream, right.stream);
        std::string bytes;
        const MemberRead read = read_desc(archive_of(wrong, data.size()), bytes);
        EXPECT_FALSE(read == MemberRead::taken && bytes == data) << shown(read);
    }
}

// A member that unpacks to more than the limit gives nothing, at the limit all.
TEST(HypPacked, AManyBlockMemberStopsAtTheLimit) {
    const Made& m = made(std::string_view("300 KB of words"));
    const std::string archive = archive_of(m.packed, m.data.size());
    std::string bytes;
    EXPECT_STREQ(shown(read_desc(archive, bytes, m.data.size())), "taken");
    EXPECT_STREQ(shown(read_desc(archive, bytes, m.data.size() - 1)), "damaged");
}

struct Source {
    std::string data;
    Packed packed;
};

// Four blocks, the first three full: damage can land in any of them, or in
// what a compaction kept.
const Source& damage_source() {
    static const Source source = [] {
        Source s;
        s.data = words(100000, 5);
        s.packed = hyp_packer::pack(s.data);
        return s;
    }();
    return source;
}

// The stream cut short: with the header made to match (stored size and
// checksum), the stream runs out of bits; with the header as it was, the data
// runs past the end of the file. Either way nothing comes out.
TEST(HypPacked, ACutManyBlockStreamGivesNothing) {
    const Source& s = damage_source();
    const std::string& stream = s.packed.stream;
    ASSERT_GE(s.packed.stats.blocks, 3u);
    std::vector<std::size_t> cuts = {0, 1, 2, stream.size() / 3, stream.size() / 2, stream.size() - 2,
                                     stream.size() - 1};
    for (std::size_t bit : s.packed.stats.block_bits) {
        cuts.push_back(bit / 8);
        cuts.push_back(bit / 8 + 1);
    }
    const std::string whole = hyp_packer::member(stream, static_cast<std::uint32_t>(s.data.size()));
    for (std::size_t cut : cuts) {
        std::string bytes;
        const std::string matching =
            hyp_packer::member(std::string_view(stream).substr(0, cut), static_cast<std::uint32_t>(s.data.size()));
        EXPECT_STREQ(shown(read_desc(matching, bytes)), "damaged") << cut;
        EXPECT_STREQ(shown(read_desc(whole.substr(0, whole.size() - stream.size() + cut), bytes)), "damaged") << cut;
    }
}

// A bit changed and the checksum made to match: Hyper keeps no check of the
// unpacked bytes, so a change may go unseen, but what comes out is exactly
// the stated size or nothing.
TEST(HypPacked, AChangedManyBlockStreamGivesTheStatedSizeOrNothing) {
    const Source& s = damage_source();
    const std::string& stream = s.packed.stream;
    std::vector<std::size_t> bits;
    for (std::size_t k = 0; k < 40; ++k) bits.push_back(k * (stream.size() * 8 - 1) / 39);
    for (std::size_t block : s.packed.stats.block_bits) {
        for (std::size_t b = 0; b < 13; b += 3) bits.push_back(block + b);  // the block's T
    }
    std::size_t damaged = 0;
    for (std::size_t bit : bits) {
        std::string changed = stream;
        changed[bit / 8] = static_cast<char>(changed[bit / 8] ^ (1 << (bit % 8)));
        std::string bytes;
        MemberRead read = read_desc(hyp_packer::member(changed, static_cast<std::uint32_t>(s.data.size())), bytes);
        if (read == MemberRead::taken) {
            EXPECT_EQ(bytes.size(), s.data.size()) << bit;
        } else {
            EXPECT_STREQ(shown(read), "damaged") << bit;
            ++damaged;
        }
    }
    EXPECT_GT(damaged, 0u);
}

// The header's original size one off either way: the output would pass it, or
// the end marker comes first.
TEST(HypPacked, AManyBlockStreamOfAnotherStatedSizeGivesNothing) {
    const Source& s = damage_source();
    for (std::size_t size : {s.data.size() - 1, s.data.size() + 1, std::size_t{0}}) {
        std::string bytes;
        EXPECT_STREQ(shown(read_desc(hyp_packer::member(s.packed.stream, static_cast<std::uint32_t>(size)), bytes)),
                     "damaged")
            << size;
    }
}

}  // namespace
