// The table of kinds: which row a name finds (by TAGWRITE's reading of the last
// three characters, and whole with its longer spellings), and which byte or bit
// of the block each row's switch is.

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>

#include "shared/kinds.h"

namespace {

using kinds::no_row;

// Looks a row up by the name a sysop would type, so the expectations below don't depend on row
// numbers.
std::uint8_t row(const char* name) { return kinds::row_named(name); }

// The position in names is the expected row number, so the list must stay in table order and hold
// at least extension_count entries. Inserting a kind in the middle would shift each later row away
// from its switch.
TEST(KindTable, TheFirstTwentyRowsFollowTheExtensionSwitches) {
    const char* names[] = {"ARC", "ARJ", "BMP", "DWC", "GIF", "HYP", "LHA", "LZH", "MOD", "PAK",
                           "PCX", "RAR", "SCI", "SDN", "SQZ", "TGA", "VOC", "WAV", "ZIP", "ZOO"};
    for (std::uint8_t i = 0; i < extension_count; ++i) EXPECT_EQ(kinds::row_of_last_three(names[i]), i) << names[i];
    // Any third character after SC finds row 12, counting ARC as 0, but SC itself must be the
    // first two of the three: ".SC" finds nothing. The companions ADS and SDA have no row of their
    // own here.
    struct {
        const char* extension;
        std::uint8_t row;
    } cases[] = {{"SCR", 12}, {"SC1", 12}, {"SCx", 12}, {".SC", no_row}, {"ADS", no_row}, {"SDA", no_row}, {"TXT", no_row}, {"", no_row}};
    for (const auto& c : cases) EXPECT_EQ(kinds::row_of_last_three(c.extension), c.row) << c.extension;
}

TEST(KindTable, TheNewerRowsFollowTheSwitchBits) {
    // The outer position is the expected bit: PNG is bit 0, LBM and IFF share bit 2, ACE is bit
    // 17. The width of 11 comes from the ANS row; shorter rows are padded with null pointers,
    // which end the inner loop.
    const char* row_names[][11] = {
        {"PNG"}, {"JPG"}, {"LBM", "IFF"}, {"FLI", "FLC"}, {"MP3"}, {"OGG"}, {"FLA"}, {"AIF"}, {".AU", "SND"},
        {".XM"}, {"S3M"}, {".IT"}, {"MTM"}, {"STM"}, {"MID"},
        {"ANS", "ASC", "ICE", "AVT", "PCB", ".XB", "ADF", "IDF", "TND", "RIP", "NFO"}, {".7Z"}, {"ACE"},
    };
    int entries = 0;
    for (std::uint8_t bit = 0; bit < std::size(row_names); ++bit) {
        for (const char* name : row_names[bit]) {
            if (!name) break;
            std::uint8_t found = kinds::row_of_last_three(name);
            // Must stop the test here, because found is used as an index into switches right
            // after.
            ASSERT_NE(found, no_row) << name;
            EXPECT_FALSE(kinds::switches[found].in_byte) << name;
            EXPECT_EQ(kinds::switches[found].index, bit) << name;
            ++entries;
        }
    }
    // 18 rows with one name each, plus a second name for LBM, FLI and .AU and ten more for ANS,
    // make 31. The count shows that the null check did not end a row early.
    EXPECT_EQ(entries, 31);
    // Two-letter extensions only right behind the last dot; capitals only.
    for (const char* name : {"BIT", "SAU", "AXB", "P7Z", "XM", "IT", "png", ""})
        EXPECT_EQ(kinds::row_of_last_three(name), no_row) << name;
    // The old extensions are none of the newer kinds.
    for (const char* name : {"GIF", "MOD", "ZIP"}) EXPECT_TRUE(kinds::switches[kinds::row_of_last_three(name)].in_byte) << name;
}

TEST(KindTable, AWholeExtensionFindsItsRowByAnySpellingInAnyCase) {
    // These extensions come whole and without their dot, so "it" finds a row while ".it" does not,
    // the reverse of the three-character reading.
    struct {
        const char* extension;
        const char* row_of;  // a name of the row it finds; nullptr: none
    } cases[] = {
        {"jpeg", "JPG"}, {"JPE", "JPG"}, {"Jfif", "JPG"}, {"jpg", "JPG"}, {"flac", "FLA"}, {"aiff", "AIF"},
        {"AIFC", "AIF"}, {"midi", "MID"}, {"opus", "OGG"}, {"oga", "OGG"}, {"wave", "WAV"}, {"ilbm", "LBM"},
        {"iff", "LBM"}, {"it", "IT"}, {"xb", "ANS"}, {"7z", "7Z"}, {"sci", "SCx"}, {"SC1", "SCx"}, {"snd", "AU"},
        {"SC", nullptr}, {"SCIX", nullptr}, {"jpegs", nullptr}, {".it", nullptr}, {"ads", nullptr}, {"txt", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kinds::row_of_extension(c.extension), c.row_of ? row(c.row_of) : no_row) << c.extension;
    // As a sysop types a row: its names only, not the longer spellings.
    EXPECT_EQ(kinds::row_named("jpeg"), no_row);
    EXPECT_EQ(kinds::row_named("jpg"), kinds::row_of_last_three("JPG"));
}

// A companion leads to the row of the archive kind it belongs to. The match takes capitals only:
// "ads" finds nothing.
TEST(KindTable, CompanionsNameTheRowTheyDescribe) {
    EXPECT_EQ(kinds::row_accompanied_by("ADS"), row("LHA"));
    EXPECT_EQ(kinds::row_accompanied_by("SDA"), row("SDN"));
    for (const char* name : {"LHA", "SDN", "ads", "TXT", ""}) EXPECT_EQ(kinds::row_accompanied_by(name), no_row) << name;
}

TEST(KindTable, EachSwitchTurnsOffItsOwnByteOrBitAndNoOther) {
    for (std::uint8_t each = 0; each < kinds::count; ++each) {
        ConfigBlock block;
        for (std::uint8_t& enabled : block.extension_enabled) enabled = 1;
        kinds::set_switch(block, each, false);
        for (std::uint8_t other = 0; other < kinds::count; ++other)
            EXPECT_EQ(kinds::switched_on(block, other), other != each) << int(each) << " " << int(other);
        kinds::Switch on = kinds::switches[each];
        if (on.in_byte) {
            EXPECT_EQ(block.extension_enabled[on.index], 0) << int(each);
            EXPECT_EQ(block.reserved_word, 0u) << int(each);
        } else if (on.index >= kinds::first_spare_bit) {
            // Past reserved_word's bits the switches go on in spare_byte.
            EXPECT_EQ(block.reserved_word, 0u) << int(each);
            EXPECT_EQ(block.spare_byte, 1u << (on.index - kinds::first_spare_bit)) << int(each);
        } else {
            EXPECT_EQ(block.reserved_word, 1u << on.index) << int(each);
            EXPECT_EQ(block.spare_byte, 0u) << int(each);
        }
        kinds::set_switch(block, each, true);
        EXPECT_TRUE(kinds::switched_on(block, each)) << int(each);
    }
    ConfigBlock block;
    block.reserved_word = 1u << kinds::newer_variants_bit;
    EXPECT_FALSE(kinds::newer_variants_on(block));
}

}  // namespace

namespace {

// The rows of today's Linux areas: bits 18 and up, behind the rows both builds
// have, reached by every name TAGWRITE reads and by their longer spellings.
TEST(KindTable, TheHostOnlyRowsFollowBit18) {
    // Bits 29 and 30 of reserved_word, then bits 0 and up of spare_byte (bit 31 is the variants row's).
    const char* row_names[][3] = {{"MP4", "M4V", "MOV"}, {"MKV"}, {"AVI"}, {"M4A"}, {"EBP"}, {"TIF"},
                                  {"ISO"}, {"SID"}, {"NSF"}, {"SPC"}, {"VGM"}, {}, {"EXE", "DLL"}, {"TTF", "OTF", "TTC"},
                                  {"PDF"}, {"ODT", "ODS", "ODP"}, {"DEB", "RPM"}};
    ASSERT_EQ(kinds::host_row_count, std::size(row_names));
    EXPECT_EQ(kinds::first_host_row + kinds::host_row_count, kinds::variants_row);
    for (std::uint8_t i = 0; i < std::size(row_names); ++i) {
        unsigned bit = kinds::first_host_bit + i;
        if (bit >= kinds::newer_variants_bit) bit = kinds::first_spare_bit + (bit - kinds::newer_variants_bit);
        EXPECT_EQ(kinds::switches[kinds::first_host_row + i].index, bit) << int(i);
        for (const char* name : row_names[i]) {
            if (!name) break;
            std::uint8_t found = kinds::row_of_last_three(name);
            EXPECT_EQ(found, kinds::first_host_row + i) << name;
            EXPECT_FALSE(kinds::switches[found].in_byte) << name;
        }
    }
    struct {
        const char* extension;
        const char* row_of;
    } cases[] = {{"webm", "MKV"}, {"WEBP", "WEBP"}, {"tiff", "TIF"}, {"m4v", "MP4"}, {"mov", "MP4"}, {"ebp", nullptr}};
    for (const auto& c : cases)
        EXPECT_EQ(kinds::row_of_extension(c.extension), c.row_of ? row(c.row_of) : no_row) << c.extension;
    // A sysop names the WEBP row by its whole name, not by the three characters TAGWRITE reads.
    EXPECT_EQ(kinds::row_named("webp"), kinds::row_of_last_three("EBP"));
    EXPECT_EQ(kinds::row_named("EBP"), no_row);
    EXPECT_STREQ(kinds::kind_name(kinds::kind_of[row("MKV")]), "video");
    EXPECT_STREQ(kinds::kind_name(kinds::kind_of[row("ISO")]), "disc image");
}

}  // namespace
