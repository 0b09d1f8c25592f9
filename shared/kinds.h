#pragma once
// Every kind of file TAGWRITE describes by its extension: one row each, with the
// switch that turns it off. The first twenty rows (ARC to ZOO) are switched by the
// block's extension_enabled bytes, in their order; the newer rows by bits of
// reserved_word (bit set = off), and the last row, bit 31, stands for the newer
// variants of the old formats (no extension of its own).
//
// The rows are one list that each program expands for the columns it reads, so
// no program carries the columns of another: TAGWRITE.EXE holds no label or help
// text, TWCONFIG.EXE no describer. Adding a kind is a row here, its describer in
// tagwrite/ and its tests.

#include <cstdint>
#include <string_view>
#include "shared/config_block.h"

// ROW(names, long_names, kind, switch, companion, label, help, action)
//   names       extensions in capitals, blank-separated, as TAGWRITE reads them today
//               (a two-letter one right behind the name's dot; "SCx": SC and any
//               one character; a four-letter one, for a kind with no shorter
//               spelling, by its last three: WEBP as EBP)
//   long_names  the longer or other spellings a long-name area uses (JPEG, FLAC, ...)
//   kind        what its description is (Kind below)
//   switch      byte_switch(i): extension_enabled[i]; bit_switch(b): bit b of reserved_word;
//               spare_switch(b): bit b of spare_byte, once reserved_word's bits are taken
//   companion   the extension of a file beside it that holds its description
//   label       TWCONFIG's grid label
//   help        TWCONFIG's line for it below the grid, where it has one
//   action      what TAGWRITE does with it (expanded by tagwrite/kind_actions.cpp)
// clang-format off
#define TAGWRIGHT_KINDS(ROW) \
    ROW("ARC", "",              archive,  byte_switch(0),  "",    "ARC:", "", archiver("PKUNPAK.EXE", "")) \
    ROW("ARJ", "",              archive,  byte_switch(1),  "",    "ARJ:", "", signature_only()) \
    ROW("BMP", "",              picture,  byte_switch(2),  "",    "BMP:", "", picture(describe_bmp)) \
    ROW("DWC", "",              archive,  byte_switch(3),  "",    "DWC:", "", archiver("DWC.EXE", "e ")) \
    ROW("GIF", "",              picture,  byte_switch(4),  "",    "GIF:", "", picture(describe_gif)) \
    ROW("HYP", "",              archive,  byte_switch(5),  "",    "HYP:", "", archiver("HYPER.EXE", "-x ")) \
    ROW("LHA", "",              archive,  byte_switch(6),  "ADS", "LHA:", "", \
        with_companion(&ConfigBlock::retrieve_ads, lf_only, archiver("LHA.EXE", "e "), no_arj)) \
    ROW("LZH", "",              archive,  byte_switch(7),  "",    "LZH:", "", signature_only()) \
    ROW("MOD", "",              module,   byte_switch(8),  "",    "MOD:", "", mod_title()) \
    ROW("PAK", "",              archive,  byte_switch(9),  "",    "PAK:", "", archiver("PAK.EXE", "e ")) \
    ROW("PCX", "",              picture,  byte_switch(10), "",    "PCX:", "", picture(describe_pcx)) \
    ROW("RAR", "",              archive,  byte_switch(11), "",    "RAR:", "", archiver("RAR.EXE", "x -c- ")) \
    ROW("SCx", "",              picture,  byte_switch(12), "",    "SCx:", "", picture(describe_colorix)) \
    ROW("SDN", "",              archive,  byte_switch(13), "SDA", "SDN:", "", \
        with_companion(&ConfigBlock::retrieve_sda, crlf_or_lf, archiver("PAK.EXE", "e "), arj_signature_uses_arj)) \
    ROW("SQZ", "",              archive,  byte_switch(14), "",    "SQZ:", "", archiver("SQZ.EXE", "e ")) \
    ROW("TGA", "",              picture,  byte_switch(15), "",    "TGA:", "", picture(describe_tga)) \
    ROW("VOC", "",              sound,    byte_switch(16), "",    "VOC:", "", sound(describe_voc)) \
    ROW("WAV", "WAVE",          sound,    byte_switch(17), "",    "WAV:", "", sound(describe_wav)) \
    ROW("ZIP", "",              archive,  byte_switch(18), "",    "ZIP:", "", signature_only()) \
    ROW("ZOO", "",              archive,  byte_switch(19), "",    "ZOO:", "", archiver("ZOO.EXE", "e ")) \
    ROW("PNG", "",              picture,  bit_switch(0),   "",    "PNG:", "", picture(describe_png)) \
    ROW("JPG", "JPEG JPE JFIF", picture,  bit_switch(1),   "",    "JPG:", "", picture(describe_jpeg)) \
    ROW("LBM IFF", "ILBM",      picture,  bit_switch(2),   "",    "LBM:", "", picture(describe_ilbm)) \
    ROW("FLI FLC", "",          picture,  bit_switch(3),   "",    "FLI:", "", picture(describe_flic)) \
    ROW("MP3", "",              sound,    bit_switch(4),   "",    "MP3:", "", song(describe_mp3)) \
    ROW("OGG", "OGA OPUS",      sound,    bit_switch(5),   "",    "OGG:", "", song(describe_ogg)) \
    ROW("FLA", "FLAC",          sound,    bit_switch(6),   "",    "FLA:", "", song(describe_flac)) \
    ROW("AIF", "AIFF AIFC",     sound,    bit_switch(7),   "",    "AIF:", "", sound(describe_aiff)) \
    ROW("AU SND", "",           sound,    bit_switch(8),   "",    "AU: ", "", sound(describe_au)) \
    ROW("XM", "",               module,   bit_switch(9),   "",    "XM: ", "", title(read_xm_title, "XM Music Module: ")) \
    ROW("S3M", "",              module,   bit_switch(10),  "",    "S3M:", "", title(read_s3m_title, "S3M Music Module: ")) \
    ROW("IT", "",               module,   bit_switch(11),  "",    "IT: ", "", title(read_it_title, "IT Music Module: ")) \
    ROW("MTM", "",              module,   bit_switch(12),  "",    "MTM:", "", title(read_mtm_title, "MTM Music Module: ")) \
    ROW("STM", "",              module,   bit_switch(13),  "",    "STM:", "", title(read_stm_title, "STM Music Module: ")) \
    ROW("MID", "MIDI",          module,   bit_switch(14),  "",    "MID:", "", title(read_midi_title, "MIDI Song: ")) \
    ROW("ANS ASC ICE AVT PCB XB ADF IDF TND RIP NFO", "", \
                                text_art, bit_switch(15),  "",    "ANS:", "all SAUCE text art", title(describe_sauce, "")) \
    ROW("7Z", "",               archive,  bit_switch(16),  "",    "7Z: ", "", \
        signed_archiver("7ZA.EXE", "7z\xBC\xAF\x27\x1C"sv, 0)) \
    ROW("ACE", "",              archive,  bit_switch(17),  "",    "ACE:", "", signed_archiver("UNACE.EXE", "**ACE**"sv, 7)) \
    TAGWRIGHT_HOST_ONLY_KINDS(ROW) \
    ROW("", "",                 variants, bit_switch(31),  "",    "Var:", "new BMP/GIF/WAV/MOD", signature_only())

// The kinds of today's Linux areas: rows of the host build only. A DOS area holds
// none of them and TAGWRITE.EXE has no room for their describers, so the DOS build
// has neither the rows nor their code; the rows before them keep their bits.
#define TAGWRIGHT_HOST_KINDS(ROW) \
    ROW("MP4 M4V MOV", "",      video,    bit_switch(18),  "",    "MP4:", "", video(describe_mp4)) \
    ROW("MKV", "WEBM",          video,    bit_switch(19),  "",    "MKV:", "", video(describe_matroska)) \
    ROW("AVI", "",              video,    bit_switch(20),  "",    "AVI:", "", video(describe_avi)) \
    ROW("M4A", "",              sound,    bit_switch(21),  "",    "M4A:", "", song(describe_m4a)) \
    ROW("WEBP", "",             picture,  bit_switch(22),  "",    "WEBP", "", picture(describe_webp)) \
    ROW("TIF", "TIFF",          picture,  bit_switch(23),  "",    "TIF:", "", picture(describe_tiff)) \
    ROW("ISO", "",              disc_image, bit_switch(24), "",   "ISO:", "", title(read_iso_label, "ISO Image: ")) \
    ROW("SID", "",              module,   bit_switch(25),  "",    "SID:", "", title(read_sid_title, "SID Tune: ")) \
    ROW("NSF", "",              module,   bit_switch(26),  "",    "NSF:", "", title(read_nsf_title, "NES Tune: ")) \
    ROW("SPC", "",              module,   bit_switch(27),  "",    "SPC:", "", title(read_spc_title, "SNES Tune: ")) \
    ROW("VGM", "",              module,   bit_switch(28),  "",    "VGM:", "", title(read_vgm_title, "VGM Tune: ")) \
    ROW("", "",                 sound,    bit_switch(29),  "",    "Song", "artist and title of songs", signature_only()) \
    ROW("EXE DLL", "",          program,  bit_switch(30),  "",    "EXE:", "", \
        program(read_version_title, "Windows Program: ")) \
    ROW("TTF OTF TTC", "",      font,     spare_switch(0), "",    "TTF:", "", titled(read_font_title)) \
    ROW("PDF", "",              document, spare_switch(1), "",    "PDF:", "", document(describe_pdf)) \
    ROW("ODT ODS ODP", "EPUB DOCX XLSX PPTX", \
                                document, spare_switch(2), "",    "Doc:", "e-books and office documents", \
        document(describe_office_document)) \
    ROW("DEB RPM", "",          package,  spare_switch(3), "",    "DEB:", "", package())
#ifdef TAGWRIGHT_DOS
#define TAGWRIGHT_HOST_ONLY_KINDS(ROW)
#else
#define TAGWRIGHT_HOST_ONLY_KINDS(ROW) TAGWRIGHT_HOST_KINDS(ROW)
#endif
// clang-format on

namespace kinds {

// What a row's description is; filemgr reports it as the description's source.
enum class Kind : std::uint8_t {
    archive,   // the FILE_ID.DIZ or DESC.SDI in it (or its companion's text)
    picture,   // a [WxHxC] tag
    sound,     // a [S.Tsec@RHz] tag
    module,    // the title of a tracker module or a MIDI song
    text_art,  // the SAUCE record of ANSI and other text art
    video,     // a [WxH S.Ssec] tag
    disc_image,  // the label of a CD image
    program,   // a Windows program's version resource, or the archive it unpacks
    font,      // a font's full name and version
    document,  // a document's title and author
    package,   // a software package's own description
    variants,  // no kind of file: the switch of the newer variants of the old formats
};
constexpr const char* kind_names[] = {"archive", "picture", "sound", "module",  "text art", "video",
                                      "disc image", "program", "font", "document", "package", "variants"};
static_assert(sizeof kind_names / sizeof kind_names[0] == static_cast<std::size_t>(Kind::variants) + 1);
constexpr const char* kind_name(Kind kind) { return kind_names[static_cast<std::uint8_t>(kind)]; }

// Where a row's switch lies in the configuration block.
struct Switch {
    bool in_byte;        // extension_enabled[index] (0 = off), else bit index of reserved_word (set = off),
    std::uint8_t index;  // or, from first_spare_bit on, bit index - first_spare_bit of spare_byte (set = off)
};
constexpr std::uint8_t first_spare_bit = 32;
constexpr Switch byte_switch(std::uint8_t index) { return {true, index}; }
constexpr Switch bit_switch(std::uint8_t bit) { return {false, bit}; }
constexpr Switch spare_switch(std::uint8_t bit) { return {false, static_cast<std::uint8_t>(first_spare_bit + bit)}; }

// ---- The columns, one array each, indexed by row ---------------------------------
// A program keeps only the arrays it reads at run time; the ones it reads only
// while compiling (such as the switches, asserted below) cost it nothing.
// clang-format off
#define TAGWRIGHT_KIND_NAMES(names, long_names, kind, on, companion, label, help, action) names,
#define TAGWRIGHT_KIND_LONG_NAMES(names, long_names, kind, on, companion, label, help, action) long_names,
#define TAGWRIGHT_KIND_KIND(names, long_names, kind, on, companion, label, help, action) Kind::kind,
#define TAGWRIGHT_KIND_SWITCH(names, long_names, kind, on, companion, label, help, action) on,
#define TAGWRIGHT_KIND_COMPANION(names, long_names, kind, on, companion, label, help, action) companion,
#define TAGWRIGHT_KIND_LABEL(names, long_names, kind, on, companion, label, help, action) label,
#define TAGWRIGHT_KIND_HELP(names, long_names, kind, on, companion, label, help, action) help,
inline constexpr const char* names[] = {TAGWRIGHT_KINDS(TAGWRIGHT_KIND_NAMES)};
inline constexpr const char* long_names[] = {TAGWRIGHT_KINDS(TAGWRIGHT_KIND_LONG_NAMES)};
inline constexpr Kind kind_of[] = {TAGWRIGHT_KINDS(TAGWRIGHT_KIND_KIND)};
inline constexpr Switch switches[] = {TAGWRIGHT_KINDS(TAGWRIGHT_KIND_SWITCH)};
inline constexpr const char* companions[] = {TAGWRIGHT_KINDS(TAGWRIGHT_KIND_COMPANION)};
inline constexpr char labels[][5] = {TAGWRIGHT_KINDS(TAGWRIGHT_KIND_LABEL)};  // four characters each
inline constexpr const char* helps[] = {TAGWRIGHT_KINDS(TAGWRIGHT_KIND_HELP)};
#undef TAGWRIGHT_KIND_NAMES
#undef TAGWRIGHT_KIND_LONG_NAMES
#undef TAGWRIGHT_KIND_KIND
#undef TAGWRIGHT_KIND_SWITCH
#undef TAGWRIGHT_KIND_COMPANION
#undef TAGWRIGHT_KIND_LABEL
#undef TAGWRIGHT_KIND_HELP
// clang-format on

constexpr std::uint8_t count = sizeof names / sizeof names[0];
// The rows switched by reserved_word start behind the twenty of extension_enabled.
constexpr std::uint8_t first_bit_row = extension_count;
constexpr std::uint8_t variants_row = count - 1;
constexpr std::uint8_t newer_variants_bit = 31;
// The host-only rows stand last before the variants row; the DOS build has none.
#define TAGWRIGHT_KIND_ONE(names, long_names, kind, on, companion, label, help, action) +1
constexpr std::uint8_t host_row_count = 0 TAGWRIGHT_HOST_ONLY_KINDS(TAGWRIGHT_KIND_ONE);
#undef TAGWRIGHT_KIND_ONE
constexpr std::uint8_t first_host_row = variants_row - host_row_count;
// The host-only rows take the bits behind the rows of both builds, so those keep
// their bits on either build.
constexpr std::uint8_t first_host_bit = 18;
// What the lookups give for an extension in no row.
constexpr std::uint8_t no_row = 0xFF;

// ---- Switches ----------------------------------------------------------------------
// Row i of the first twenty is byte i of extension_enabled; the newer rows are
// bits 0, 1, 2, ... of reserved_word in row order, and the variants row bit 31
// (asserted against the switch column below).

// Past bit 30 the rows go on in spare_byte (bit 31 is the variants row's), with
// the same sense: a block that predates them has them all on. Only the host
// build has so many rows; the DOS build carries none of this.
constexpr bool rows_in_spare_byte = variants_row - first_bit_row > newer_variants_bit;

constexpr std::uint8_t bit_of(std::uint8_t row) {
    if (row == variants_row) return newer_variants_bit;
    std::uint8_t bit = static_cast<std::uint8_t>(row - first_bit_row);
    if constexpr (rows_in_spare_byte)
        if (bit >= newer_variants_bit) ++bit;
    return bit;
}

constexpr bool switched_on(const ConfigBlock& block, std::uint8_t row) {
    if (row < first_bit_row) return block.extension_enabled[row] != 0;
    std::uint8_t bit = bit_of(row);
    if constexpr (rows_in_spare_byte)
        if (bit >= first_spare_bit) return ((block.spare_byte >> (bit - first_spare_bit)) & 1u) == 0;
    return switch_bit_on(block.reserved_word, bit);
}
constexpr void set_switch(ConfigBlock& block, std::uint8_t row, bool on) {
    std::uint8_t bit = row < first_bit_row ? 0 : bit_of(row);
    if (row < first_bit_row) block.extension_enabled[row] = on ? 1 : 0;
    else if (rows_in_spare_byte && bit >= first_spare_bit)
        block.spare_byte = static_cast<std::uint8_t>(on ? block.spare_byte & ~(1u << (bit - first_spare_bit))
                                                        : block.spare_byte | (1u << (bit - first_spare_bit)));
    else block.reserved_word = with_switch_bit(block.reserved_word, bit, on);
}
constexpr bool newer_variants_on(const ConfigBlock& block) { return switch_bit_on(block.reserved_word, newer_variants_bit); }

// ---- Finding a row -------------------------------------------------------------------

namespace detail {

constexpr char capital(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// The first n characters (n at most the size). No substr here: the DOS build has
// nothing to throw with.
constexpr std::string_view head(std::string_view text, std::size_t n) { return {text.data(), n}; }

constexpr bool same_letters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (capital(a[i]) != capital(b[i])) return false;
    return true;
}

// An extension whole, in any letter case; a name ending in x stands for the
// letters before it and any one character.
constexpr bool spells(std::string_view name, std::string_view extension) {
    std::size_t fixed = name.size() - 1;
    if (name.back() == 'x') return extension.size() == name.size() && same_letters(head(extension, fixed), head(name, fixed));
    return same_letters(name, extension);
}

// Calls take with each of the blank-separated names in list until it returns true.
template <typename Take>
constexpr bool any_name(const char* list, Take take) {
    for (std::string_view rest = list; !rest.empty();) {
        std::size_t length = 0;
        while (length < rest.size() && rest[length] != ' ') ++length;
        if (take(std::string_view(rest.data(), length))) return true;
        rest.remove_prefix(length < rest.size() ? length + 1 : length);
    }
    return false;
}

template <typename Matches>
constexpr std::uint8_t first_row(Matches matches) {
    for (std::uint8_t row = 0; row < count; ++row)
        if (matches(row)) return row;
    return no_row;
}

// TAGWRITE's reading of a name: the three characters that the end of a file's
// name must hold. A two-letter name stands right behind the dot (B.IT, not
// SONG.BIT); an x asks for nothing more than the characters before it.
struct LastThree {
    char pattern[3];
    std::uint8_t row;
};

struct Three {
    char characters[3];
};

// The characters that end a file's name of that extension: ".IT" for IT, "EBP" for WEBP.
constexpr Three last_three_of(std::string_view name) {
    if (name.size() == 2) return {{'.', name[0], name[1]}};
    std::size_t from = name.size() - 3;
    return {{name[from], name[from + 1], name[from + 2]}};
}

constexpr std::size_t name_count() {
    std::size_t total = 0;
    for (const char* list : names)
        any_name(list, [&total](std::string_view) {
            ++total;
            return false;
        });
    return total;
}

template <std::size_t Count>
struct Patterns {
    LastThree entries[Count];
};

constexpr Patterns<name_count()> make_patterns() {
    Patterns<name_count()> patterns{};
    std::size_t at = 0;
    for (std::uint8_t row = 0; row < count; ++row)
        any_name(names[row], [&](std::string_view name) {
            Three three = last_three_of(name);
            patterns.entries[at++] = {{three.characters[0], three.characters[1], three.characters[2]}, row};
            return false;
        });
    return patterns;
}

inline constexpr Patterns<name_count()> last_three_patterns = make_patterns();

constexpr bool reads_as(const LastThree& entry, std::string_view last_three) {
    for (std::size_t i = 0; i < 3; ++i) {
        if (entry.pattern[i] == 'x') return true;
        if (i >= last_three.size() || last_three[i] != entry.pattern[i]) return false;
    }
    return last_three.size() == 3;
}

// The rows that hold their description in a file beside them, with that file's
// extension and the row's own.
struct Companion {
    char extension[4];
    char described[4];
    std::uint8_t row;
};

constexpr std::size_t companion_count() {
    std::size_t total = 0;
    for (const char* companion : companions) total += *companion != '\0';
    return total;
}

template <std::size_t Count>
struct Companions {
    Companion entries[Count];
};

constexpr Companions<companion_count()> make_companions() {
    Companions<companion_count()> list{};
    std::size_t at = 0;
    for (std::uint8_t row = 0; row < count; ++row) {
        if (!*companions[row]) continue;
        Companion& entry = list.entries[at++];
        for (std::size_t i = 0; i < 3; ++i) {
            entry.extension[i] = companions[row][i];
            entry.described[i] = names[row][i];
        }
        entry.row = row;
    }
    return list;
}

inline constexpr Companions<companion_count()> companion_list = make_companions();

}  // namespace detail

// The row of a file by TAGWRITE's reading of its name: its last three characters,
// in capitals (what startup keeps as the target's extension).
constexpr std::uint8_t row_of_last_three(std::string_view last_three) {
    for (const detail::LastThree& entry : detail::last_three_patterns.entries)
        if (detail::reads_as(entry, last_three)) return entry.row;
    return no_row;
}

// The row an extension names as a whole (what follows a name's last dot, any
// letter case): by the row's names only, as a sysop types them.
constexpr std::uint8_t row_named(std::string_view extension) {
    return detail::first_row([extension](std::uint8_t row) {
        return detail::any_name(names[row], [extension](std::string_view name) { return detail::spells(name, extension); });
    });
}

// The same with the longer spellings too (JPEG, FLAC, AIFF, MIDI, ...), for names
// that are not cut to 8.3.
constexpr std::uint8_t row_of_extension(std::string_view extension) {
    std::uint8_t row = row_named(extension);
    if (row != no_row) return row;
    return detail::first_row([extension](std::uint8_t row) {
        return detail::any_name(long_names[row], [extension](std::string_view name) { return detail::spells(name, extension); });
    });
}

// The row whose companion a file is, by its last three characters (ADS: the LHA row).
constexpr std::uint8_t row_accompanied_by(std::string_view last_three) {
    for (const detail::Companion& entry : detail::companion_list.entries)
        if (last_three == std::string_view(entry.extension, 3)) return entry.row;
    return no_row;
}

// The extension of a row's companion ("ADS" for the LHA row), empty for a row without one.
constexpr std::string_view companion_of(std::uint8_t row) {
    for (const detail::Companion& entry : detail::companion_list.entries)
        if (entry.row == row) return {entry.extension, 3};
    return {};
}

// The name of a row that has a companion ("LHA").
constexpr std::string_view accompanied_name(std::uint8_t row) {
    for (const detail::Companion& entry : detail::companion_list.entries)
        if (entry.row == row) return {entry.described, 3};
    return {};
}

// ---- What ties the rows to the block ---------------------------------------------

namespace detail {

constexpr bool switches_follow_the_block() {
    for (std::uint8_t row = 0; row < count; ++row) {
        Switch on = switches[row];
        if (on.in_byte != (row < first_bit_row) || on.index != (on.in_byte ? row : bit_of(row))) return false;
    }
    return true;
}

// Every name finds its own row, by TAGWRITE's reading and whole, so no name
// stands in two rows; names are two to four characters; companions are three
// letters beside archives of three.
constexpr bool every_name_finds_its_row() {
    for (std::uint8_t row = 0; row < count; ++row) {
        bool lost = any_name(names[row], [row](std::string_view name) {
            if (name.size() < 2 || name.size() > 4) return true;
            Three three = last_three_of(name);
            return row_of_last_three(std::string_view(three.characters, 3)) != row || row_named(name) != row;
        });
        bool lost_long = any_name(long_names[row], [row](std::string_view name) { return row_of_extension(name) != row; });
        if (lost || lost_long) return false;
        std::string_view companion = companions[row];
        if (!companion.empty() && (kind_of[row] != Kind::archive || companion.size() != 3 || std::string_view(names[row]).size() != 3))
            return false;
    }
    return true;
}

}  // namespace detail

static_assert(detail::switches_follow_the_block());
static_assert(bit_of(static_cast<std::uint8_t>(variants_row - 1)) < first_spare_bit + 8, "the newer rows have run out of bits");
static_assert(first_host_row - first_bit_row == first_host_bit, "a row of both builds belongs before the host-only rows");
static_assert(kind_of[variants_row] == Kind::variants && *names[variants_row] == '\0');
static_assert(detail::every_name_finds_its_row());

}  // namespace kinds
