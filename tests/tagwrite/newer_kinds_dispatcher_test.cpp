// The dispatch of the newer kinds: their switches in reserved_word, the merges
// of their tags and titles, and the archive entries.

#include <gtest/gtest.h>

#include <string>

#include "shared/config_block.h"
#include "shared/file_manager_contract.h"
#include "shared/kinds.h"
#include "tagwrite/dispatcher.h"
#include "tests/tagwrite/describe_area.h"
#include "tests/tagwrite/describer_fixtures.h"

namespace {

using describe_area::Area;
using describer_fixtures::Bytes;
using test_support::read_file;
using test_support::write_file;
using Lines = std::vector<std::string>;
using namespace std::string_literals;

// Builds tiny in-memory files that carry just enough header for a describer to accept them, runs
// them through the dispatcher and compares the resulting description buffer. The fixture's
// describe() does one complete run: it sets up the target, its existing description and a listing
// line, calls describe_target() and returns the buffer. A kind that is switched off or not
// recognised leaves "From the listing" there, so that text serves as the negative result
// throughout. The configuration in run is shared state that outlives a call, so tests set
// reserved_word before describing. The last test instead runs the twsetup program on a file and
// reads the switch word back.
std::string png(unsigned w, unsigned h) {
    return std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0", 18) + static_cast<char>(w >> 8) + static_cast<char>(w) +
           std::string(2, '\0') + static_cast<char>(h >> 8) + static_cast<char>(h) + "\x08\x02" + std::string(7, '\0');
}

// The title field is 20 bytes, blank-padded, with 0x1A right behind it. The title must not exceed
// 20 characters, because the unsigned subtraction would wrap to a huge padding length.
std::string xm(const std::string& title) {
    return "Extended Module: " + title + std::string(20 - title.size(), ' ') + "\x1A" + std::string(300, '\0');
}

// The record after 0x1A adds up to 128 bytes: 7 for the mark, 35 title, 20 author, 20 group, 8
// date, 4 size, 1 + 1 type, 2 + 2 for 80 columns and 25 rows, and 28 zeros. The size field of 3
// counts only "art". A title longer than 35 characters would wrap the padding length.
std::string sauce_art(const std::string& title) {
    return "art\x1A" + Bytes().text("SAUCE00").text(title + std::string(35 - title.size(), ' ')).text(std::string(20, ' '))
                           .text("Group" + std::string(15, ' ')).text("20261216").u32(3).u8(1).u8(1).u16(80).u16(25)
                           .zeros(28).bytes;
}

// The rows behind the first twenty that both builds have, switched by bits 0 and
// up (the host-only rows have a test of their own); the variants row not counted.
constexpr std::uint8_t newer_row_count = kinds::first_host_row - kinds::first_bit_row;

// One file of each row, in row order, that its describer recognises.
struct RowFile {
    // The extension picks the row, so it has to be one that belongs to the entry's position.
    const char* name;
    std::string bytes;
};

// The position in the list is the row's bit number, and tests also index it directly: 8 is the AU
// sound, 11 IT, 14 MIDI, 16 7-Zip, 17 ACE. An entry inserted in the middle would shift all of
// these.
std::vector<RowFile> one_file_per_row() {
    std::string it = "IMPMIt title" + std::string(30, '\0');
    // Literals with embedded zero bytes carry the s suffix or go through Bytes, since a plain
    // literal would end at its first zero. Sizes in the headers matter: the AU entry declares 8000
    // data bytes of one-byte mono samples at 8000 Hz, which is where the expected 1.0sec comes
    // from, and each MP3 frame is 4 + 413 = 417 bytes long so that the second header sits where
    // the first frame ends.
    return {
        {"A.PNG", png(64, 48)},
        {"A.JPG", "\xFF\xD8\xFF\xC0\x00\x11\x08\x00\x30\x00\x40\x03"s + std::string(9, '\x11')},
        {"A.LBM", "FORM\0\0\0\x20ILBMBMHD\0\0\0\x14\0\x40\0\x30\0\0\0\0\x05"s + std::string(11, '\0')},
        {"A.FLC", Bytes().u32(128).u16(0xAF12).u16(1).u16(64).u16(48).u16(8).fill_to(128).bytes},
        {"A.MP3", "\xFF\xFB\x90\x00"s + std::string(413, 'a') + "\xFF\xFB\x90\x00"s + std::string(413, 'a')},
        {"A.OGG", Bytes().text("OggS").u8(0).u8(2).u32(0).u32(0).u32(5).u32(0).u32(0).u8(1).u8(30).u8(1).text("vorbis")
                      .u32(0).u8(1).u32(8000).zeros(15).bytes},
        {"A.FLA", "fLaC\x80\0\0\x22"s + std::string(10, '\0') + "\x01\xF4\x01\xF0\0\0\x1F\x40"s + std::string(16, '\0')},
        {"A.AIF", "FORM\0\0\0\x2E" "AIFFCOMM\0\0\0\x12\0\x01\0\0\x1F\x40\0\x08\x40\x0B\xFA\0\0\0\0\0\0\0"s},
        {"A.AU", ".snd\0\0\0\x18\0\0\x1F\x40\0\0\0\x02\0\0\x1F\x40\0\0\0\x01"s + std::string(8000, '\0')},
        {"A.XM", xm("Xm title")},
        {"A.S3M", "S3m title" + std::string(35, '\0') + "SCRM" + std::string(20, '\0')},
        {"A.IT", it},
        {"A.MTM", "MTM\x10Mtm title" + std::string(30, '\0')},
        {"A.STM", "Stm title" + std::string(11, '\0') + "!Scream!" + std::string(20, '\0')},
        {"A.MID", "MThd\0\0\0\x06\0\0\0\x01\0\x60MTrk\0\0\0\x0D\0\xFF\x03\x05Intro\0\xFF\x2F\0"s},
        {"A.ANS", sauce_art("Art title")},
        {"A.7Z", "7z\xBC\xAF\x27\x1C"s + std::string(30, '\0')},
        {"A.ACE", "\0\0\0\0\0\0\0**ACE**"s + std::string(30, '\0')},
    };
}

class NewerDispatch : public Area {
protected:
    void SetUp() override {
        Area::SetUp();
        // A set bit switches a row off, so zero turns on all rows of this word.
        run.config.reserved_word = 0;
        archiver("7ZA.EXE", {{"FILE_ID.DIZ", "From 7-Zip\r\n"}});
        archiver("UNACE.EXE", {{"FILE_ID.DIZ", "From ACE\r\n"}});
    }
    // Needs run.target_name, so target() has to come first. A DOS name fills a 13-column field:
    // "A.PNG" gets 8 blanks, and the longest 8.3 name, 12 characters, still gets one. Other names
    // are followed by a single blank, inside quotes where the contract asks for them.
    void listed(const std::string& description) {
        std::string name(run.target_name.view());
        std::string entry = contract::has_dos_name_shape(name) ? name + std::string(13 - name.size(), ' ')
                            : contract::name_needs_quotes(name) ? "\"" + name + "\" "
                                                                 : name + " ";
        write_file(files + "/FILES.BBS", entry + description + "\r\n");
    }
    // Describes the file with the placeholder (or the given existing description).
    std::string describe(const std::string& name, const std::string& bytes, const std::string& existing = "") {
        // Without removing the log and resetting the flag, traces of an earlier call in the same
        // test would carry over; started() is expected to show this run alone.
        std::filesystem::remove(log);
        run.description_written = false;
        target(name, bytes);
        // An empty string stands for the placeholder, so an existing but empty description cannot
        // be expressed here.
        existing.empty() ? placeholder() : exported(existing);
        listed("From the listing");
        // The captured console output is thrown away; only the buffer counts.
        testing::internal::CaptureStdout();
        describe_target();
        testing::internal::GetCapturedStdout();
        std::filesystem::remove(files + "/" + name);
        return buffer_bytes();
    }
};

TEST_F(NewerDispatch, EveryRowDescribesAndItsBitSwitchesItOff) {
    std::vector<RowFile> rows = one_file_per_row();
    // Guards the indexing below: a row added without a sample file stops the test here.
    ASSERT_EQ(rows.size(), newer_row_count);
    for (std::uint8_t row = 0; row < newer_row_count; ++row) {
        run.config.reserved_word = 0;
        std::string described = describe(rows[row].name, rows[row].bytes);
        EXPECT_NE(described, "From the listing") << rows[row].name;
        EXPECT_FALSE(described.empty()) << rows[row].name;
        // Passing false sets the row's bit.
        run.config.reserved_word = with_switch_bit(0, row, false);
        EXPECT_EQ(describe(rows[row].name, rows[row].bytes), "From the listing") << rows[row].name;
        // Every other bit set leaves this row on.
        run.config.reserved_word = ~(1u << row);
        // For row 5 the word is 0xFFFFFFDF. The variants bit is among those set, so the samples
        // must describe the same with variants off.
        EXPECT_EQ(describe(rows[row].name, rows[row].bytes), described) << rows[row].name;
    }
}

TEST_F(NewerDispatch, LongNamesFindTheirRowByTheExtensionAfterTheLastDot) {
    std::vector<RowFile> rows = one_file_per_row();
    struct Case {
        const char* name;
        const char* short_name;  // the same bytes under an 8.3 name
    } cases[] = {
        {"Sunset over the harbour.jpeg", "A.JPG"}, {"photo.JFIF", "A.JPG"}, {"pluck v2.flac", "A.FLA"},
        {"clip.take.two.aiff", "A.AIF"},           {"intro.midi", "A.MID"}, {"voice.opus", "A.OGG"},
        {"JUHO - Ihana paiva.xm", "A.XM"},         {"Caf\xC3\xA9 del Mar.png", "A.PNG"},
    };
    for (const Case& c : cases) {
        const RowFile* row = nullptr;
        // The pointer refers into rows, which is not changed afterwards.
        for (const RowFile& r : rows)
            if (std::string(r.name) == c.short_name) row = &r;
        ASSERT_NE(row, nullptr) << c.short_name;
        std::string expected = describe(c.short_name, row->bytes);
        // If the short name also fell through to the listing, the comparison below would pass
        // without proving anything.
        ASSERT_NE(expected, "From the listing") << c.short_name;
        EXPECT_EQ(describe(c.name, row->bytes), expected) << c.name;
    }
    // What only the last three characters would name is no row on the host.
    EXPECT_EQ(describe("notes.pads", "text"), "From the listing");
}

// Two merge styles are pinned. A picture or sound tag goes in front of the text and adds no line
// end, while a title goes in parentheses behind the first line, or stands behind its kind's name
// when there is no description. Both stay out when the description already says the same.
TEST_F(NewerDispatch, TagsAndTitlesMergeLikeTheOldOnes) {
    struct {
        const char* what;
        const char* name;
        std::string bytes;
        std::string existing;
        std::string buffer;
    } cases[] = {
        {"picture, placeholder", "P.PNG", png(640, 480), "", "[640x480x16.7m]"},
        {"picture before a description", "P.PNG", png(640, 480), "Sunset\r\nsecond", "[640x480x16.7m] Sunset\r\nsecond"},
        {"picture already described", "P.PNG", png(640, 480), "640 by 480, 16.7m colours", "640 by 480, 16.7m colours"},
        {"sound, placeholder", "S.AU", one_file_per_row()[8].bytes, "", "[1.0sec@8000Hz]"},
        {"sound before a description", "S.AU", one_file_per_row()[8].bytes, "Beep", "[1.0sec@8000Hz] Beep"},
        {"xm, placeholder", "S.XM", xm("Stereo Samples"), "", "XM Music Module: Stereo Samples\r\n"},
        {"xm after a description", "S.XM", xm("Stereo Samples"), "Great tune\r\nmore",
         "Great tune (Stereo Samples)\r\nmore"},
        {"xm title already there", "S.XM", xm("Stereo"), "Stereo fun", "Stereo fun\r\n"},
        {"title control bytes become blanks", "S.XM", xm("A\rB\nC\x1b[2J\x7f"), "", "XM Music Module: A B C [2J\r\n"},
        {"empty title changes nothing", "S.XM", xm(""), "", "From the listing"},
        {"midi", "S.MID", one_file_per_row()[14].bytes, "", "MIDI Song: Intro\r\n"},
        {"sauce, placeholder", "ART.ANS", sauce_art("Sunrise"), "", "Sunrise (Group) [80x25]\r\n"},
        {"sauce after a description", "ART.XB", sauce_art("Sunrise"), "Nice art", "Nice art (Sunrise (Group) [80x25])\r\n"},
        {"header that does not match", "P.PNG", "GIF89a not a png", "", "From the listing"},
        {"not recognised keeps the description", "P.PNG", "GIF89a", "Kept\r\nlines", "From the listing"},
    };
    // An unrecognised file yields the listing's text even where an existing description was
    // supplied.
    for (const auto& c : cases) EXPECT_EQ(describe(c.name, c.bytes, c.existing), c.buffer) << c.what;
}

// The bytes are the same for the matching and the longer extension, so the name alone decides: BIT
// ends in IT and AXB in XB, yet neither may reach those rows.
TEST_F(NewerDispatch, TwoLetterExtensionsOnlyBehindTheLastDot) {
    std::string it = one_file_per_row()[11].bytes;
    EXPECT_EQ(describe("B.IT", it), "IT Music Module: It title\r\n");
    EXPECT_EQ(describe("SONG.BIT", it), "From the listing");
    EXPECT_EQ(describe("B.XB", sauce_art("X")), "X (Group) [80x25]\r\n");
    EXPECT_EQ(describe("B.AXB", sauce_art("X")), "From the listing");
}

TEST_F(NewerDispatch, ArchivesRunTheirArchiverWhenTheSignatureMatches) {
    std::vector<RowFile> rows = one_file_per_row();
    EXPECT_EQ(describe("GAME.7Z", rows[16].bytes), "From 7-Zip");
    // Comparing the whole list also proves that exactly one archiver ran.
    EXPECT_EQ(started(), Lines{"7ZA.EXE e " + files + "/GAME.7Z file_id.diz desc.sdi|" + ra});
    EXPECT_EQ(describe("GAME.ACE", rows[17].bytes), "From ACE");
    EXPECT_EQ(started(), Lines{"UNACE.EXE e " + files + "/GAME.ACE file_id.diz desc.sdi|" + ra});
    EXPECT_EQ(describe("GAME.7Z", "PK\x03\x04 not 7-Zip"), "From the listing");
    EXPECT_EQ(started(), Lines{});
    // The accepted sample has seven bytes before the mark; here it stands at offset 0, so no
    // archiver may start.
    EXPECT_EQ(describe("GAME.ACE", "**ACE** at the wrong place"), "From the listing");
    EXPECT_EQ(started(), Lines{});
}

TEST_F(NewerDispatch, ModWithoutSignatureIsNoModuleUnlessBit31IsSet) {
    // The text is 16 bytes and the filler 1100, so the file reaches past offset 1080, where a
    // module's signature belongs, but holds only 0xEE there.
    std::string packed = "PP20packed bytes" + std::string(1100, '\xEE');
    EXPECT_EQ(describe("S.MOD", packed), "From the listing");
    // 12 + 8 bytes make the 20-byte title, and 1060 more put "M.K." at offset 1080.
    std::string real = "Space debris" + std::string(8, '\0') + std::string(1060, '\x20') + "M.K." + std::string(100, '\0');
    EXPECT_EQ(describe("S.MOD", real), "IBM/Amiga Music Module: Space debris\r\n");
    run.config.reserved_word = 1u << kinds::newer_variants_bit;
    // With the variants off the signature is not required, and the first 20 bytes serve as the
    // title: 16 of text and four 0xEE.
    EXPECT_EQ(describe("S.MOD", packed), "IBM/Amiga Music Module: PP20packed bytes\xEE\xEE\xEE\xEE\r\n");
}

TEST_F(NewerDispatch, ModTitleControlBytesAlwaysBecomeBlanks) {
    // 14 bytes and 6 zeros fill the 20-byte title field. The final 0x7F turns into a trailing
    // blank, which is dropped.
    std::string title = "Evil\x1b[2J\x07tune\x7f" + std::string(6, '\0');
    // MOD is not switched by this word, so it is described even with every bit set.
    for (std::uint32_t word : {0u, 0xFFFFFFFFu}) {
        run.config.reserved_word = word;
        EXPECT_EQ(describe("S.MOD", title + std::string(1060, '\x20') + "M.K." + std::string(100, '\0')),
                  "IBM/Amiga Music Module: Evil [2J tune\r\n");
    }
}

}  // namespace

namespace {

// twsetup switches the newer kinds by any extension of their row, and --show lists them.
TEST(TwsetupNewerKinds, SwitchesAndShowsTheBitsOfTheReservedWord) {
    std::string twsetup = test_support::bin_dir() + "/twsetup";
    ASSERT_TRUE(test_support::exists(twsetup)) << "build twsetup with the tests";
    test_support::TempDir dir;
    std::string program = dir / "TAGWRITE.EXE";
    // The file starts without a configuration block; twsetup has to add one for the lambda below
    // to find.
    write_file(program, "MZ program bytes");
    auto reserved_word = [&] {
        std::string bytes = read_file(program);
        ConfigBlock block;
        if (bytes.size() < config_block_size) {
            // ASSERT macros need a void function, so the failure is recorded and a value returned.
            // That value equals the word expected for "all" disabled, but the recorded failure
            // still fails the test.
            ADD_FAILURE() << "TAGWRITE.EXE holds no block";
            return ~0u;
        }
        // The record ends one byte before the end of the file.
        decode_config_block(reinterpret_cast<const std::uint8_t*>(bytes.data() + bytes.size() - config_record_size - 1), block);
        return block.reserved_word;
    };
    // The cases build on each other in one file, so their order matters. The second keeps bits 4
    // and 31 from the first, sets 8 for snd and clears 15, because nfo belongs to the same row as
    // xb. The last clears four bits of the full word, giving 0xFFFCF7FB.
    struct {
        std::vector<std::string> settings;
        std::uint32_t word;
    } cases[] = {
        {{"--disable-new", "mp3,xb,Variants"}, (1u << 4) | (1u << 15) | (1u << 31)},
        {{"--disable-new", "snd", "--enable-new", "nfo"}, (1u << 4) | (1u << 8) | (1u << 31)},
        {{"--enable-new", "all"}, 0},
        {{"--disable-new", "all"}, 0xFFFFFFFFu},  // every bit: the host-only rows too, which go on in spare_byte
        {{"--enable-new", "7z,ace,it,lbm"}, 0xFFFFFFFFu & ~((1u << 16) | (1u << 17) | (1u << 11) | (1u << 2))},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = c.settings;
        arguments.push_back(program);
        test_support::RunResult result = test_support::run(twsetup, arguments);
        ASSERT_EQ(result.exit_code, 0) << result.output;
        EXPECT_EQ(reserved_word(), c.word) << c.settings[1];
    }
    // Settings apply from left to right: everything goes on first, then three go off, so OGG and
    // ANS are absent from the list.
    test_support::RunResult shown = test_support::run(twsetup, {"--enable-new", "all", "--disable-new", "ogg,ans,variants", "--show", program});
    EXPECT_NE(shown.output.find("newer kinds on     PNG JPG LBM/IFF FLI/FLC MP3 FLA AIF AU/SND XM S3M IT MTM STM MID 7Z ACE "
                                "MP4/M4V/MOV MKV AVI M4A WEBP TIF ISO SID NSF SPC VGM SONG EXE/DLL TTF/OTF/TTC PDF ODT/ODS/ODP DEB/RPM\n"
                                "newer variants     off\n"),
              std::string::npos)
        << shown.output;
    test_support::RunResult unknown = test_support::run(twsetup, {"--disable-new", "GIF", program});
    EXPECT_EQ(unknown.exit_code, 2);
    // Bits 5, 15 and 31 also show that the previous call stored its settings although it included
    // --show.
    EXPECT_EQ(reserved_word(), (1u << 5) | (1u << 15) | (1u << 31));  // unchanged by the refused setting
}

}  // namespace
