// The adapters' own SQZ and HYP readers on the real archives (tests/data/archives,
// SOURCES.md there) and on damaged copies of them. What a member must hold comes
// from the LICENSE text that STORE.ZOO keeps stored and from the stored members'
// own bytes; a damaged copy must give nothing, never other bytes.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "tests/adapters/archive_fixtures.h"
#include "tests/adapters/sqz_hyp_fixtures.h"
#include "tests/support/test_support.h"
#include "tools/adapters/hyp_reader.h"
#include "tools/adapters/sqz_reader.h"

namespace {

using adapters::MemberRead;
using fixtures::shown;
using Reader = MemberRead (*)(int, std::string_view, std::uint64_t, std::string&);
constexpr std::uint64_t eight_mb = 8u << 20;

std::string real(const std::string& file) { return test_support::read_file(fixtures::real_archives() + "/" + file); }

// Reads name out of archive bytes held in a memory file.
MemberRead read_member(Reader reader, const std::string& archive, const std::string& name, std::string& bytes,
                       std::uint64_t limit = eight_mb) {
    int fd = memfd_create("archive", MFD_CLOEXEC);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, archive.data(), archive.size()), static_cast<ssize_t>(archive.size()));
    bytes = "left over";
    MemberRead read = reader(fd, name, limit, bytes);
    close(fd);
    if (read != MemberRead::taken) {
        EXPECT_EQ(bytes, "") << name;
    }
    return read;
}

using fixtures::fix_sqz_sum;
using fixtures::hyp_checksum;
using fixtures::hyp_renamed;
using fixtures::put32;
using fixtures::sqz_first;
using fixtures::sqz_renamed;

struct RealCase {
    const char* file;
    Reader reader;
    const char* name;
    MemberRead expected;
    std::string content;  // when taken; "LICENSE" stands for the LICENSE text
};

TEST(OwnReaders, TakeEveryMemberOfTheRealArchivesAndNothingDamaged) {
    const std::string license = fixtures::license_text();
    ASSERT_EQ(license.size(), 11357u);
    const RealCase cases[] = {
        {"STORE.SQZ", adapters::read_sqz_member, "..\\LICENSE", MemberRead::taken, "LICENSE"},
        {"LICM1.SQZ", adapters::read_sqz_member, "LICENSE", MemberRead::taken, "LICENSE"},
        {"LICM2.SQZ", adapters::read_sqz_member, "license", MemberRead::taken, "LICENSE"},
        {"LICM3.SQZ", adapters::read_sqz_member, "LICENSE", MemberRead::taken, "LICENSE"},
        {"LICM4.SQZ", adapters::read_sqz_member, "LICENSE", MemberRead::taken, "LICENSE"},
        // Only a member at the top of the archive is one asked for by name.
        {"STORE.SQZ", adapters::read_sqz_member, "LICENSE", MemberRead::absent, ""},
        {"LICM4.SQZ", adapters::read_sqz_member, "FILE_ID.DIZ", MemberRead::absent, ""},
        {"WRONGCRC.SQZ", adapters::read_sqz_member, "..\\LICENSE", MemberRead::damaged, ""},
        {"LICENSE.HYP", adapters::read_hyp_member, "LICENSE", MemberRead::taken, "LICENSE"},
        {"STORED.HYP", adapters::read_hyp_member, "A", MemberRead::taken, "a\r\n"},
        {"STORED.HYP", adapters::read_hyp_member, "c", MemberRead::taken, "aa\r\n"},
        // The one compressed member: twelve a's and a line end, the 14 bytes its header states.
        {"STORED.HYP", adapters::read_hyp_member, "B", MemberRead::taken, "aaaaaaaaaaaa\r\n"},
        {"STORED.HYP", adapters::read_hyp_member, "FILE_ID.DIZ", MemberRead::absent, ""},
        {"INVALID.HYP", adapters::read_hyp_member, "A", MemberRead::damaged, ""},
    };
    for (const RealCase& c : cases) {
        std::string bytes;
        MemberRead read = read_member(c.reader, real(c.file), c.name, bytes);
        EXPECT_STREQ(shown(read), shown(c.expected)) << c.file << " " << c.name;
        if (c.expected == MemberRead::taken) {
            EXPECT_EQ(bytes, c.content == "LICENSE" ? license : c.content) << c.file;
        }
    }
}

struct DamageCase {
    const char* what;
    Reader reader;
    const char* file;
    std::function<void(std::string&)> change;
    const char* name;
    MemberRead expected;
};

TEST(OwnReaders, GiveNothingOfDamagedEncryptedOrUnknownMembers) {
    const DamageCase cases[] = {
        {"unchanged", adapters::read_sqz_member, "LICM4.SQZ", [](std::string&) {}, "LICENSE", MemberRead::taken},
        {"not HLSQZ1", adapters::read_sqz_member, "LICM4.SQZ", [](std::string& a) { a[5] = '2'; }, "LICENSE",
         MemberRead::damaged},
        {"encrypted archive", adapters::read_sqz_member, "LICM4.SQZ", [](std::string& a) { a[7] |= 0x08; }, "LICENSE",
         MemberRead::damaged},
        {"password block", adapters::read_sqz_member, "LICM4.SQZ",
         [](std::string& a) { a.insert(sqz_first, std::string("\x02\x04\x00\x12\x34\x56\x78", 7)); }, "LICENSE",
         MemberRead::damaged},
        {"comments and a folder before the member", adapters::read_sqz_member, "LICM4.SQZ",
         [](std::string& a) {
             a.insert(sqz_first, std::string("\x07\x09\x00\x02\x00\x00\x00\x00\x00\x00hi", 12) +
                                     std::string("\x01\x02\x00\x03\x00\x00\x00\x00\x00\x00yes", 13) +
                                     std::string("\x06\x0A\x00\x56\xAD\x64\x92\x5D\x10\\SUB", 13));
         },
         "LICENSE", MemberRead::taken},
        {"method 5", adapters::read_sqz_member, "LICM4.SQZ",
         [](std::string& a) {
             a[sqz_first + 2] = 5;
             fix_sqz_sum(a);
         },
         "LICENSE", MemberRead::damaged},
        {"method 1 read as 2", adapters::read_sqz_member, "LICM1.SQZ",
         [](std::string& a) {
             a[sqz_first + 2] = 2;
             fix_sqz_sum(a);
         },
         "LICENSE", MemberRead::damaged},
        {"header sum", adapters::read_sqz_member, "LICM4.SQZ", [](std::string& a) { a[sqz_first + 1] ^= 1; }, "LICENSE",
         MemberRead::damaged},
        {"packed larger than the original", adapters::read_sqz_member, "LICM4.SQZ",
         [](std::string& a) {
             put32(a, sqz_first + 3, 11358);
             fix_sqz_sum(a);
         },
         "LICENSE", MemberRead::damaged},
        {"stored, other original size", adapters::read_sqz_member, "STORE.SQZ",
         [](std::string& a) {
             put32(a, sqz_first + 7, 11356);
             fix_sqz_sum(a);
         },
         "..\\LICENSE", MemberRead::damaged},
        {"packed data changed", adapters::read_sqz_member, "LICM2.SQZ", [](std::string& a) { a[2000] ^= 0x10; },
         "LICENSE", MemberRead::damaged},
        {"a damaged member behind", adapters::read_sqz_member, "LICM4.SQZ",
         [](std::string& a) { a.insert(a.size() - 1, "\x19\x00", 2); }, "LICENSE", MemberRead::damaged},
        {"bytes behind the end block", adapters::read_sqz_member, "LICM4.SQZ", [](std::string& a) { a += "junk"; },
         "LICENSE", MemberRead::taken},
        {"unchanged", adapters::read_hyp_member, "LICENSE.HYP", [](std::string&) {}, "LICENSE", MemberRead::taken},
        {"packed data changed", adapters::read_hyp_member, "LICENSE.HYP", [](std::string& a) { a[1000] ^= 0x01; },
         "LICENSE", MemberRead::damaged},
        {"method XX", adapters::read_hyp_member, "LICENSE.HYP", [](std::string& a) { a.replace(1, 2, "XX"); },
         "LICENSE", MemberRead::damaged},
        {"padding behind", adapters::read_hyp_member, "LICENSE.HYP",
         [](std::string& a) { a += std::string("\x1A\x1A\x00\x00\x00", 5); }, "LICENSE", MemberRead::taken},
        {"other bytes behind", adapters::read_hyp_member, "LICENSE.HYP", [](std::string& a) { a += "junk"; },
         "LICENSE", MemberRead::damaged},
        {"stored, other original size", adapters::read_hyp_member, "STORED.HYP", [](std::string& a) { a[8] = 4; }, "A",
         MemberRead::damaged},
        // Member B's stream, its checksum made to match: one symbol changed.
        {"compressed data changed, checksum fixed", adapters::read_hyp_member, "STORED.HYP",
         [](std::string& a) {
             const std::size_t b = fixtures::hyp_member_b, data = b + 22 + 1;
             a[data] ^= 0x04;
             put32(a, b + 16, hyp_checksum(std::string_view(a).substr(data, 10)));
         },
         "B", MemberRead::damaged},
    };
    const std::string license = fixtures::license_text();
    for (const DamageCase& c : cases) {
        std::string archive = real(c.file), bytes;
        c.change(archive);
        MemberRead read = read_member(c.reader, archive, c.name, bytes);
        EXPECT_STREQ(shown(read), shown(c.expected)) << c.file << ": " << c.what;
        if (read == MemberRead::taken && c.file != std::string("STORED.HYP")) {
            EXPECT_EQ(bytes, license) << c.what;
        }
    }
}

// Each cut of the archive: a cut where a block or member would begin ends the
// archive there; any other cut is damage.
TEST(OwnReaders, ReadCutArchivesOnlyUpToWholeMembers) {
    std::string bytes;
    std::string sqz = real("LICM3.SQZ");
    const std::size_t member_end = sqz_first + 2 + 25 + 3932;  // header of 25 bytes, 3,932 packed
    for (std::size_t cut = 0; cut < sqz.size(); ++cut) {
        MemberRead expected = cut == sqz_first                               ? MemberRead::absent
                              : cut == member_end || cut == sqz.size() - 1 ? MemberRead::taken
                                                                           : MemberRead::damaged;
        EXPECT_STREQ(shown(read_member(adapters::read_sqz_member, sqz.substr(0, cut), "LICENSE", bytes)),
                     shown(expected))
            << cut;
    }
    // STORED.HYP: members A, B and C. A lone Ctrl-Z behind a whole member reads as
    // the padding of a file transfer.
    std::string hyp = real("STORED.HYP");
    const std::size_t b = fixtures::hyp_member_b, c = fixtures::hyp_member_c;
    for (std::size_t cut = 0; cut < hyp.size(); ++cut) {
        bool whole = cut == b || cut == b + 1 || cut == c || cut == c + 1;
        MemberRead first = whole ? MemberRead::taken : MemberRead::damaged;
        MemberRead last = whole ? MemberRead::absent : MemberRead::damaged;
        EXPECT_STREQ(shown(read_member(adapters::read_hyp_member, hyp.substr(0, cut), "A", bytes)), shown(first)) << cut;
        EXPECT_STREQ(shown(read_member(adapters::read_hyp_member, hyp.substr(0, cut), "C", bytes)), shown(last)) << cut;
    }
}

// Any byte of the packed data changed: the CRC-32 (SQZ) or the checksum (HYP)
// finds it, or the text comes out right all the same; never other bytes. With
// HYP's checksum made to match (HYP keeps no check of the unpacked text), the
// data is still decoded safely, to exactly the original size or not at all.
TEST(OwnReaders, NeverGiveOtherBytesForChangedPackedData) {
    const std::string license = fixtures::license_text();
    for (const char* file : {"LICM1.SQZ", "LICM2.SQZ", "LICM3.SQZ", "LICM4.SQZ"}) {
        std::string original = real(file), bytes;
        std::size_t data = sqz_first + 2 + static_cast<std::uint8_t>(original[sqz_first]);
        int taken = 0;
        for (std::size_t at = data; at < original.size() - 9; at += 3) {
            std::string archive = original;
            archive[at] = static_cast<char>(archive[at] ^ (1 << (at % 8)));
            if (read_member(adapters::read_sqz_member, archive, "LICENSE", bytes) == MemberRead::taken) {
                ++taken;
                EXPECT_EQ(bytes, license) << file << " " << at;
            }
        }
        EXPECT_LE(taken, 2) << file;
    }
    std::string original = real("LICENSE.HYP"), bytes;
    const std::size_t data = 22 + 7;
    std::size_t packed = fixtures::little_endian(original, 4, 4);
    for (std::size_t at = data; at < data + packed; at += 5) {
        std::string archive = original;
        archive[at] = static_cast<char>(archive[at] ^ (1 << (at % 8)));
        EXPECT_EQ(read_member(adapters::read_hyp_member, archive, "LICENSE", bytes), MemberRead::damaged) << at;
        put32(archive, 16, hyp_checksum(std::string_view(archive).substr(data, packed)));
        if (read_member(adapters::read_hyp_member, archive, "LICENSE", bytes) == MemberRead::taken) {
            EXPECT_EQ(bytes.size(), license.size()) << at;
        }
    }
}

TEST(OwnReaders, GiveUpOnAMemberLargerThanTheLimit) {
    const std::string license = fixtures::license_text();
    struct Case {
        Reader reader;
        const char* file;
    } cases[] = {{adapters::read_sqz_member, "LICM4.SQZ"}, {adapters::read_hyp_member, "LICENSE.HYP"}};
    for (const Case& c : cases) {
        std::string bytes;
        EXPECT_EQ(read_member(c.reader, real(c.file), "LICENSE", bytes, license.size()), MemberRead::taken) << c.file;
        EXPECT_EQ(read_member(c.reader, real(c.file), "LICENSE", bytes, license.size() - 1), MemberRead::damaged)
            << c.file;
    }
}

TEST(OwnReaders, FindARenamedDescriptionInAnyLetterCase) {
    std::string bytes;
    std::string sqz = sqz_renamed(real("LICM1.SQZ"), "file_id.diz");
    EXPECT_EQ(read_member(adapters::read_sqz_member, sqz, "FILE_ID.DIZ", bytes), MemberRead::taken);
    EXPECT_EQ(bytes, fixtures::license_text());
    std::string hyp = hyp_renamed(real("STORED.HYP"), fixtures::hyp_member_b, "Desc.Sdi");
    EXPECT_EQ(read_member(adapters::read_hyp_member, hyp, "DESC.SDI", bytes), MemberRead::taken);
    EXPECT_EQ(bytes, "aaaaaaaaaaaa\r\n");
}

}  // namespace

// A Hyper stream bit by bit, the first bit the lowest of the first byte.
class HypBits {
public:
    void add(std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i, ++bits_) {
            if (bits_ % 8 == 0) bytes_ += '\0';
            if ((value >> i) & 1) bytes_.back() = static_cast<char>(bytes_.back() | (1 << (bits_ % 8)));
        }
    }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
    std::size_t bits_ = 0;
};

// One compressed member of these packed bytes and original size.
std::string hyp_archive(const std::string& packed, std::uint32_t size) {
    std::string header(22, '\0');
    header.replace(0, 4, "\x1AHP\x25");
    put32(header, 4, static_cast<std::uint32_t>(packed.size()));
    put32(header, 8, size);
    put32(header, 16, hyp_checksum(packed));
    header[21] = 11;
    return header + "FILE_ID.DIZ" + packed;
}

// A stream of a million blocks of one entry each (one byte out of each, 2.25 MB
// packed) comes out whole: every block begins its code and slots anew. What such
// a stream costs is measured by tools/bench_archives.sh.
TEST(OwnReaders, AHypStreamOfAMillionOneEntryBlocksGivesAByteEach) {
    // A block ending at entry 256 (13 bits), its one entry a byte from the
    // first class (5 bits); entry 255 ends the stream.
    auto stream = [](std::uint32_t blocks) {
        HypBits bits;
        for (std::uint32_t i = 0; i < blocks; ++i) {
            bits.add(256, 13);
            bits.add(0x05, 5);
        }
        bits.add(255, 13);
        return hyp_archive(bits.bytes(), blocks);
    };
    std::string bytes;
    ASSERT_STREQ(shown(read_member(adapters::read_hyp_member, stream(3), "FILE_ID.DIZ", bytes)), "taken");
    ASSERT_EQ(bytes.size(), 3u);
    const std::string first = bytes;
    EXPECT_STREQ(shown(read_member(adapters::read_hyp_member, stream(1000000), "FILE_ID.DIZ", bytes)), "taken");
    ASSERT_EQ(bytes.size(), 1000000u);
    EXPECT_EQ(bytes.find_first_not_of(first[0]), std::string::npos);
}
