// Files that describe themselves: songs tagged by lame, ffmpeg, oggenc, opusenc
// and flac, Windows programs linked by mingw-w64's binutils, the fonts Debian
// ships; the expected texts taken from ffprobe, exiftool and fontTools and turned
// into code page 437 by Python's codec. Tags that no encoder writes any more (ID3v2.2,
// unsynchronisation, extended headers) are built byte by byte, as are hostile
// files, and sparse files past 4 GB are read only a few KB deep.

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tagwrite/fonts/font_names.h"
#include "tagwrite/programs/windows_programs.h"
#include "tagwrite/sounds/song_tags.h"
#include "tagwrite/text_fields.h"
#include "tests/support/test_support.h"
#include "tests/tagwrite/describer_fixtures.h"
#include "tests/tagwrite/self_described_fixtures.h"

using describer_fixtures::Bytes;
using describer_fixtures::shell;
using describer_fixtures::tools_present;
using describer_fixtures::trimmed;
using test_support::TempDir;
using namespace self_described;
using namespace std::string_literals;

namespace {

// The view is copied into a std::string inside the same expression, so the result does not depend
// on the temporary it was taken from. Like the two helpers below, it hands back code page 437
// bytes, which is why the expected texts must be in that code page too.
std::string credit_of(const std::string& file) { return std::string(read_song_credit(test_support::dos(file)).view()); }
std::string version_of(const std::string& file) { return std::string(read_version_title(test_support::dos(file)).view()); }
// The lead and the title are joined, so one comparison checks both parts. An expected text such as
// "TrueType Font: RIGHT" therefore holds the kind of font as well as its name.
std::string font_of(const std::string& file) {
    LeadAndTitle found = read_font_title(test_support::dos(file));
    return std::string(found.lead) + std::string(found.title.view());
}

// Debian's Python, which python3-fonttools serves.
const std::string python = "/usr/bin/python3";

// UTF-8 text in code page 437 by Python's codec, '?' for a character it lacks.
std::string cp437(const std::string& dir, const std::string& utf8) {
    // The text travels in a file, not on the command line, so quotes, dollar signs and the like in
    // a tag need no escaping for the shell. Each call overwrites the same utf8.txt, so two calls
    // must not run at once in one folder.
    test_support::write_file(dir + "/utf8.txt", utf8);
    bool ok = false;
    // Writing to sys.stdout.buffer puts out the raw bytes: print would encode them again and add a
    // newline, and the comparison would then fail.
    std::string out = shell(dir, python + " -c \"import sys; sys.stdout.buffer.write(open('utf8.txt', encoding='utf-8')"
                                          ".read().encode('cp437', 'replace'))\"", ok);
    EXPECT_TRUE(ok) << out;
    return out;
}

// "key=value" lines (ffprobe's "TAG:key=value", exiftool's -s -s -s with names),
// keys in small letters, the first of each kept.
std::map<std::string, std::string> values_of(const std::string& output, const std::string& prefix = "") {
    // Given "TAG:TITLE=A=B" and the prefix "TAG:", the result maps "title" to "A=B". The line is
    // split at its first equals sign, so a value may hold more of them. Lines without the prefix
    // or without an equals sign are passed over.
    std::map<std::string, std::string> values;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        // A last line without a newline still counts: its end is taken as the end of the output,
        // and start then moves past it and ends the loop.
        if (end == std::string::npos) end = output.size();
        std::string line = output.substr(start, end - start);
        start = end + 1;
        if (line.compare(0, prefix.size(), prefix) != 0) continue;
        std::size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        std::string key = line.substr(prefix.size(), equals - prefix.size());
        // Encoders differ in how they write keys, TITLE in a Vorbis comment and title elsewhere,
        // so small letters let one lookup serve them. The cast matters because tolower is
        // undefined for a negative char.
        for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // emplace leaves a key alone that is already there, so when a tag is printed twice the
        // earlier line wins; operator[] with an assignment would keep the last.
        values.emplace(key, line.substr(equals + 1));
    }
    return values;
}

// ---- Songs ------------------------------------------------------------------------------

struct MadeSong {
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores. The test also reads it to decide whether an empty expected text is acceptable.
    const char* name;
    const char* file;
    const char* make;  // a shell command in a folder that holds S.WAV
};

// A row whose file has no title needs "without" in its name, or the test reports that the encoder
// wrote none; m4a_artist_alone is excused by its full name. The commands write the file named in
// the second field, and the accented texts reach the encoders as UTF-8.
const MadeSong made_songs[] = {
    {"mp3_id3v1_by_lame", "S.MP3",
     "lame --quiet --id3v1-only --tt 'Ace of Spades' --ta 'Motorhead' --tl 'Overkill' --ty 1979 S.WAV S.MP3"},
    {"mp3_id3v23_utf16_by_lame", "S.MP3",
     "lame --quiet --id3v2-only --id3v2-utf16 --tt 'Café Noir' --ta 'Zoë Ånström' --tl 'Été' --ty 2003 S.WAV S.MP3"},
    {"mp3_id3v23_latin1_by_ffmpeg", "S.MP3",
     "ffmpeg -v error -i S.WAV -c:a libmp3lame -id3v2_version 3 -metadata title='Señor' -metadata artist='Ñandú' "
     "-metadata album='Peñón' -metadata date=1988 S.MP3"},
    {"mp3_id3v24_utf8_by_ffmpeg", "S.MP3",
     "ffmpeg -v error -i S.WAV -c:a libmp3lame -id3v2_version 4 -metadata title='Ünïcode Sóng' -metadata "
     "artist='Bjørk' -metadata album='Début' -metadata date=1993-07-05 S.MP3"},
    {"mp3_both_tags_v2_wins", "S.MP3",
     "lame --quiet --add-id3v2 --tt 'Long Title That Only Version Two Holds In Full' --ta 'Both' S.WAV S.MP3"},
    {"ogg_vorbis", "S.OGG", "oggenc -Q -t 'Título' -a 'Artista' -l 'Álbum' -d 1999-12-31 S.WAV -o S.OGG"},
    {"opus", "S.OPUS",
     "opusenc --quiet --title 'Opus Tïtle' --artist 'Opus Artist' --album 'Opus Album' --date 2020-01-02 S.WAV S.OPUS"},
    {"flac_without_album", "S.FLAC", "flac -s -T 'TITLE=Flac Title' -T 'ARTIST=Flac Artist' -T 'DATE=2011' S.WAV -o S.FLAC"},
    {"flac_title_alone", "S.FLAC", "flac -s -T 'TITLE=Only A Title' S.WAV -o S.FLAC"},
    {"m4a_by_ffmpeg", "S.M4A",
     "ffmpeg -v error -i S.WAV -c:a aac -metadata title='M4A Tïtle' -metadata artist='M4A Artist' -metadata "
     "album='M4A Album' -metadata date=2015 S.M4A"},
    {"m4a_artist_alone", "S.M4A", "ffmpeg -v error -i S.WAV -c:a aac -metadata artist='Nobody' S.M4A"},
    {"ogg_without_tags", "S.OGG", "oggenc -Q S.WAV -o S.OGG"},
    {"mp3_without_tags", "S.MP3", "lame --quiet -t S.WAV S.MP3"},
};

// What the row shows, built from ffprobe's reading of the tags.
std::string expected_credit(const std::string& dir, const std::map<std::string, std::string>& tags) {
    // A missing tag gives an empty text. The cut to 60 comes after the conversion, when a
    // character is one byte; cutting the UTF-8 first would count "é" as two and could split it.
    auto tag = [&](const char* key) {
        auto found = tags.find(key);
        return found == tags.end() ? ""s : cp437(dir, found->second).substr(0, 60);
    };
    std::string title = tag("title"), artist = tag("artist"), album = tag("album"), date = tag("date");
    // The title decides whether there is a credit at all: an artist alone, as in m4a_artist_alone,
    // gives an empty text.
    if (title.empty()) return "";
    std::string line = artist.empty() ? title : artist + " - " + title;
    // The brackets hold album and year, or whichever of them exists. A date counts by its first
    // four characters, so the opus row gives "Opus Artist - Opus Tïtle (Opus Album, 2020)" from
    // 2020-01-02, and flac_without_album gives "Flac Artist - Flac Title (2011)".
    std::string extra = album.empty() ? date.substr(0, 4) : date.empty() ? album : album + ", " + date.substr(0, 4);
    return extra.empty() ? line : line + " (" + extra + ")";
}

class MadeSongTest : public ::testing::TestWithParam<MadeSong> {};

TEST_P(MadeSongTest, AgreesWithFfprobe) {
    const MadeSong& s = GetParam();
    if (!tools_present({"ffmpeg", "ffprobe", "lame", "oggenc", "opusenc", "flac"}) || !test_support::exists(python))
        GTEST_SKIP() << "encoders missing";
    TempDir dir;
    bool ok = false;
    // One second of a sine tone is the common input of the encoders. The && keeps an encoder from
    // running when S.WAV could not be made, and 2>&1 brings its error messages into the output
    // that a failed assertion prints.
    std::string output = shell(dir.path(), "ffmpeg -v error -f lavfi -i sine=sample_rate=44100:duration=1 S.WAV && "s +
                                               s.make + " 2>&1", ok);
    ASSERT_TRUE(ok) << output;
    // Both kinds of tags are asked for because ffprobe lists the comments of an Ogg file under its
    // stream and the tags of an MP3 under the format. nw=1 leaves out the section wrappers, so
    // values_of sees plain lines.
    std::string probe = shell(dir.path(), "ffprobe -v error -show_entries format_tags:stream_tags -of default=nw=1 "s + s.file, ok);
    ASSERT_TRUE(ok) << probe;
    std::string expected = expected_credit(dir.path(), values_of(probe, "TAG:"));
    EXPECT_EQ(credit_of(dir / s.file), expected) << probe;
    // Guards against agreement on nothing: if an encoder silently dropped the title, both sides
    // would be empty and the comparison above would pass without testing anything.
    if (std::string(s.name).find("without") == std::string::npos && std::string(s.name) != "m4a_artist_alone") {
        EXPECT_NE(expected, "") << "the encoder wrote no title";
    }
}

INSTANTIATE_TEST_SUITE_P(Encoders, MadeSongTest, ::testing::ValuesIn(made_songs),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- ID3v2 built byte by byte -------------------------------------------------------

// "Inserts 00 after every FF", as an unsynchronising writer does.
std::string unsynchronised(const std::string& bytes) {
    // A 00 goes in only where FF comes last, or stands before 00 or before a byte with its top
    // three bits set; FF 41 stays as it is. The 9 bytes of ye_utf16 grow to 11: FF FE becomes FF
    // 00 FE, and FF 00 becomes FF 00 00.
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out += bytes[i];
        if (bytes[i] == '\xFF' && (i + 1 == bytes.size() || bytes[i + 1] == '\0' || (bytes[i + 1] & 0xE0) == 0xE0))
            out += '\0';
    }
    return out;
}

// File and credit are std::string and not const char*, because tags are full of 00 bytes that
// would end a C string early.
struct Id3Case {
    const char* name;
    std::string file;
    std::string credit;
};

// UTF-16 of "ÿes" with a byte-order mark, little-endian: FF FE FF 00 65 00 73 00.
const std::string ye_utf16 = "\x01\xFF\xFE\xFF\x00\x65\x00\x73\x00"s;

// Expected texts are code page 437, where ÿ is 98 and é is 82. Literals are split where a
// following character would be taken into the escape: "\x98" "es" and "\0" "1998". In the grouped
// frame, 07 is the group byte before the encoding byte. The length of 9 in the v2.4 frame is that
// of the text before unsynchronisation. In the blanks row "A long title " has 13 characters, which
// leaves 47 of the 80 x's within the limit of 60. The tag cut short claims 0x0FFFFFFF bytes, yet
// its one frame counts.
const Id3Case id3_cases[] = {
    {"v22_three_letter_frames",
     id3(2, 0, frame22("TT2", "\0Old Song"s) + frame22("TP1", "\0Old Band"s) + frame22("TAL", "\0Old Album"s) +
                   frame22("TYE", "\0" "1998"s)) + mpeg_frames(),
     "Old Band - Old Song (Old Album, 1998)"},
    {"v23_whole_tag_unsynchronised",
     id3(3, 0x80, unsynchronised(frame(3, "TIT2", ye_utf16) + frame(3, "TPE1", "\0Unsync"s))) + mpeg_frames(),
     "Unsync - \x98" "es"},
    {"v23_extended_header_and_grouped_frame",
     id3(3, 0x40, be32(6) + std::string(6, '\0') + frame(3, "TIT2", "\x07" "\0Grouped"s, 0x0020) +
                      frame(3, "TYER", "\0" "2001"s)) + mpeg_frames(),
     "Grouped (2001)"},
    {"v23_compressed_title_skipped_for_v1",
     id3(3, 0, frame(3, "TIT2", be32(20) + "xxxxxxxx"s, 0x0080)) + mpeg_frames() + id3v1("V1 Title", "V1 Band", "", "1985"),
     "V1 Band - V1 Title (1985)"},
    {"v24_frame_unsynchronised_with_length",
     id3(4, 0, frame(4, "TIT2", be32(9) + unsynchronised(ye_utf16), 0x0003) + frame(4, "TDRC", "\x03" "2004-05-03"s)) +
         mpeg_frames(),
     "\x98" "es (2004)"},
    {"v24_utf16be_and_several_artists",
     id3(4, 0, frame(4, "TIT2", "\x02\0S\0o\0n\0g"s) + frame(4, "TPE1", "\x03" "First\0Second"s)) + mpeg_frames(),
     "First - Song"},
    {"v24_blanks_controls_and_length",
     id3(4, 0, frame(4, "TIT2", "\x03  A\tlong\r\n title " + std::string(80, 'x')) + frame(4, "TALB", "\x03\xE2\x82\xAC uro"s)) +
         mpeg_frames(),
     "A long title " + std::string(47, 'x') + " (? uro)"},
    {"v24_without_title_uses_v1",
     id3(4, 0, frame(4, "TPE1", "\x03Only v2 artist"s)) + mpeg_frames() + id3v1("Title\xE9", "Band", "Album", "1990"),
     "Band - Title\x82 (Album, 1990)"},
    {"v1_alone", mpeg_frames() + id3v1("T", "", "", ""), "T"},
    {"no_tag_at_all", mpeg_frames(), ""},
    {"tag_cut_short_keeps_its_frames", "ID3\x04\0\0\x7F\x7F\x7F\x7F"s + frame(4, "TIT2", "\0x"s), "x"},
};

class Id3Test : public ::testing::TestWithParam<Id3Case> {};

TEST_P(Id3Test, GivesTheCredit) {
    TempDir dir;
    test_support::write_file(dir / "S.MP3", GetParam().file);
    EXPECT_EQ(credit_of(dir / "S.MP3"), GetParam().credit);
}

INSTANTIATE_TEST_SUITE_P(Bytes, Id3Test, ::testing::ValuesIn(id3_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The text rules ------------------------------------------------------------------

TEST(TextFields, EveryEncodingBecomesCodePage437) {
    // The length is passed along with the bytes, so a 00 inside the text reaches field_text and it
    // is field_text that decides what it means.
    auto text = [](const std::string& bytes, Encoding encoding) {
        return std::string(field_text(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), encoding).view());
    };
    EXPECT_EQ(text("Caf\xC3\xA9 \xE2\x82\xAC\xF0\x9F\x8E\xB5!", Encoding::utf8), "Caf\x82 ?" "?!");
    EXPECT_EQ(text("\xEF\xBB\xBFMark\xC3", Encoding::utf8), "Mark?");  // a mark dropped, a cut sequence shown
    // After the mark FF FE the units are little-endian. D83D DF35 is a surrogate pair, so it
    // counts as one character and gives one question mark, not two.
    EXPECT_EQ(text("\xFF\xFE" "A\0\xE9\0\x3D\xD8\x35\xDF"s, Encoding::utf16_marked), "A\x82?");
    EXPECT_EQ(text("\0A\0\xE9"s, Encoding::utf16_marked), "A\x82");  // no mark: big-endian
    // A 00 ends the text, so "after" is dropped.
    EXPECT_EQ(text("\xE9t\xE9\0after"s, Encoding::latin1), "\x82t\x82");
    // In Mac Roman 8E is é and 87 is á, which code page 437 has at 82 and A0; A5 is a bullet and
    // comes out as a question mark.
    EXPECT_EQ(text("\x8E\x87\xA5", Encoding::mac_roman), "\x82\xA0?");
    // In PDFDocEncoding 84 and 83 are a dash and an ellipsis, and 9F is undefined; the three are
    // shown alike.
    EXPECT_EQ(text("\x84 \x83 \x9F", Encoding::pdf_doc), "? ? ?");
    // 1F is a printable tilde accent in PDFDocEncoding, so it must become a question mark and not
    // be treated as a control character. 86 is the florin sign, which code page 437 has at 9F.
    EXPECT_EQ(text("\x1F\x86", Encoding::pdf_doc), "?\x9F");
    // Runs of blanks, tabs and control characters shrink to one blank, and those at either end go.
    EXPECT_EQ(text("  two   blanks\t\x01 one  ", Encoding::latin1), "two blanks one");
    EXPECT_EQ(text(std::string(70, 'a'), Encoding::latin1), std::string(60, 'a'));
    // The blank is the 60th character and the b the 61st. Cutting at 60 would leave a blank at the
    // end, so the result has to be 59 characters long.
    EXPECT_EQ(text(std::string(59, 'a') + " b", Encoding::latin1), std::string(59, 'a'));
    // The year is found as four digits in a row wherever they stand; 03 and 05 are too short to
    // count, and so are the three digits in the next check.
    EXPECT_EQ(std::string(year_of(Text("on 03/05/2004")).view()), "2004");
    EXPECT_EQ(std::string(year_of(Text("199")).view()), "");
}

// ---- Windows programs ---------------------------------------------------------------------

// A resource script with these strings, linked by mingw-w64's binutils into a
// program whose only code is a ret.
std::string make_program(const std::string& dir, const std::string& name, const std::vector<std::string>& strings,
                         bool& ok) {
    // The block name 040904B0 is language 0409 and code page 04B0 in hexadecimal, which is 1200.
    // The Translation value further down names the same pair, and the two have to stay in step for
    // readers that find the strings through it.
    std::string rc = "1 VERSIONINFO\nFILEVERSION 1,0,0,0\nPRODUCTVERSION 1,0,0,0\nBEGIN\n BLOCK \"StringFileInfo\"\n BEGIN\n"
                     "  BLOCK \"040904B0\"\n  BEGIN\n";
    // The strings come in pairs of name and value; a last one without a partner is ignored. They
    // go into the script as they are, so a backslash is an escape of the resource compiler: \361
    // in the script is ñ.
    for (std::size_t i = 0; i + 1 < strings.size(); i += 2) rc += "   VALUE \"" + strings[i] + "\", \"" + strings[i + 1] + "\"\n";
    rc += "  END\n END\n BLOCK \"VarFileInfo\"\n BEGIN\n  VALUE \"Translation\", 0x409, 1200\n END\nEND\n";
    test_support::write_file(dir + "/v.rc", strings.empty() ? "" : rc);
    test_support::write_file(dir + "/s.s", ".text\n.globl start\nstart:\n ret\n");
    // With no strings the resource object is left out of the link and windres is not run, which
    // gives a program that has no version resource at all.
    std::string objects = strings.empty() ? "s.o" : "s.o v.o";
    // Each step runs only if the one before it succeeded, so P.EXE is not linked from objects that
    // could not be made. The name after -e must match the label in s.s. windres is told to use
    // cpp, which is why the tests ask for that tool as well.
    return shell(dir, (strings.empty() ? ""s : "x86_64-w64-mingw32-windres --preprocessor=cpp v.rc -O coff -o v.o && "s) +
                          "x86_64-w64-mingw32-as s.s -o s.o && x86_64-w64-mingw32-ld -e start --subsystem windows " +
                          objects + " -o " + name,
                 ok);
}

// What exiftool reads from the version resource, as the row shows it.
std::string expected_version(const std::string& dir, const std::string& name) {
    bool ok = false;
    std::string out = shell(dir, "exiftool -s -ProductName -FileDescription -ProductVersion -FileVersion " + name, ok);
    std::map<std::string, std::string> v;
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        // When no newline is left, end is npos and the length comes out huge; substr cuts it to
        // what remains, so the last line is still read.
        std::string line = out.substr(start, end - start);
        // The split is at the first colon followed by a blank, so a value may hold colons.
        // exiftool pads its names with blanks to line up the colons, hence the trimming of the
        // key.
        std::size_t colon = line.find(": ");
        if (colon != std::string::npos) v[trimmed(line.substr(0, colon))] = cp437(dir, line.substr(colon + 2));
        start = end == std::string::npos ? out.size() : end + 1;
    }
    // The description stands in for a missing product name. With neither there is no text, even if
    // a version is known, as in neither_name. operator[] gives an empty string for a field
    // exiftool did not print.
    std::string product = v["ProductName"].empty() ? v["FileDescription"] : v["ProductName"];
    if (product.empty()) return "";
    std::string version = v["ProductVersion"].empty() ? v["FileVersion"] : v["ProductVersion"];
    std::string line = version.empty() ? product : product + " " + version;
    // The description is added only when it says something new: all_four gives "Tagwright Demo 1.2
    // - Sysop Helper Tool", while description_is_the_name gives just "Same Name 2.0".
    return v["FileDescription"].empty() || v["FileDescription"] == product ? line : line + " - " + v["FileDescription"];
}

struct MadeProgram {
    const char* name;
    // Names and values in turn, as make_program takes them; an empty list asks for a program
    // without a version resource.
    std::vector<std::string> strings;
};

// The doubled backslash in latin1_text puts \361 into the resource script. The name
// name_without_version is also spelled out in the test below, so renaming it here alone would drop
// its check for an empty text.
const MadeProgram made_programs[] = {
    {"all_four", {"ProductName", "Tagwright Demo", "ProductVersion", "1.2", "FileDescription", "Sysop Helper Tool",
                  "FileVersion", "1.2.3.4"}},
    {"description_is_the_name", {"ProductName", "Same Name", "FileDescription", "Same Name", "FileVersion", "2.0"}},
    {"description_alone", {"FileDescription", "Only A Description", "FileVersion", "3.1"}},
    {"name_without_version", {"ProductName", "Nameless Version", "CompanyName", "Somebody"}},
    {"neither_name", {"CompanyName", "Somebody", "ProductVersion", "9.9"}},
    {"latin1_text", {"ProductName", "Programa de Se\\361or", "ProductVersion", "1.0"}},
    {"no_version_resource", {}},
};

class MadeProgramTest : public ::testing::TestWithParam<MadeProgram> {};

TEST_P(MadeProgramTest, AgreesWithExiftool) {
    if (!tools_present({"x86_64-w64-mingw32-windres", "x86_64-w64-mingw32-ld", "cpp", "exiftool"}) || !test_support::exists(python))
        GTEST_SKIP() << "mingw-w64 binutils or exiftool missing";
    TempDir dir;
    bool ok = false;
    std::string output = make_program(dir.path(), "P.EXE", GetParam().strings, ok);
    ASSERT_TRUE(ok) << output;
    std::string expected = expected_version(dir.path(), "P.EXE");
    EXPECT_EQ(version_of(dir / "P.EXE"), expected);
    // A plain program with nothing behind it must not be taken for an archive, whatever its own
    // bytes hold.
    EXPECT_EQ(find_self_extracting_archive(test_support::dos(dir / "P.EXE")), SelfExtracting::none);
    // Rows with three pairs or more, and name_without_version, are known to carry a name, so an
    // empty text from exiftool would mean that the comparison above proved nothing.
    if (GetParam().strings.size() > 4 || std::string(GetParam().name) == "name_without_version") {
        EXPECT_NE(expected, "") << "exiftool read no names";
    }
}

INSTANTIATE_TEST_SUITE_P(Binutils, MadeProgramTest, ::testing::ValuesIn(made_programs),
                         [](const auto& info) { return std::string(info.param.name); });

// Archives made by the archivers, behind a program: each found by its signature.
TEST(SelfExtracting, ArchivesBehindAProgramAreFound) {
    if (!tools_present({"x86_64-w64-mingw32-windres", "x86_64-w64-mingw32-ld", "cpp", "zip", "7zz", "arj", "lha"}))
        GTEST_SKIP() << "archivers or mingw-w64 binutils missing";
    TempDir dir;
    bool ok = false;
    std::string output = make_program(dir.path(), "P.EXE", {"ProductName", "Stub"}, ok);
    ASSERT_TRUE(ok) << output;
    test_support::write_file(dir / "FILE_ID.DIZ", "Packed\r\n");
    output = shell(dir.path(), "zip -q a.zip FILE_ID.DIZ && 7zz a -bd a.7z FILE_ID.DIZ >/dev/null && "
                               "arj a a.arj FILE_ID.DIZ >/dev/null && lha a a.lzh FILE_ID.DIZ >/dev/null 2>&1", ok);
    ASSERT_TRUE(ok) << output;
    // Read once and put in front of each archive below, so an archive or its filler starts exactly
    // at the program's last byte plus one.
    std::string program = test_support::read_file(dir / "P.EXE");
    std::string rar = test_support::read_file(std::string(TAGWRIGHT_SOURCE) + "/tests/data/archives/RAR5.RAR");
    // The two rows with semicolons stand on either side of the 65536 bytes searched: 1000 is
    // within them, 70000 is not. The last row has the ARJ signature 60 EA and a header length of
    // 30 that fits, so only the checksum can turn it down.
    struct {
        const char* archive;
        std::string bytes;
        SelfExtracting kind;
    } cases[] = {
        {"zip", test_support::read_file(dir / "a.zip"), SelfExtracting::zip},
        {"7z", test_support::read_file(dir / "a.7z"), SelfExtracting::seven_zip},
        {"arj", test_support::read_file(dir / "a.arj"), SelfExtracting::arj},
        {"lha", test_support::read_file(dir / "a.lzh"), SelfExtracting::lha},
        {"rar", rar, SelfExtracting::rar},
        {"7z behind 1000 bytes of settings", std::string(1000, ';') + test_support::read_file(dir / "a.7z"),
         SelfExtracting::seven_zip},
        {"7z past the 64 KB searched", std::string(70000, ';') + test_support::read_file(dir / "a.7z"),
         SelfExtracting::none},
        {"ARJ bytes with a wrong CRC", "\x60\xEA\x1E\0"s + std::string(30, '\x02') + "\0\0\0\0"s, SelfExtracting::none},
    };
    for (const auto& c : cases) {
        test_support::write_file(dir / "X.EXE", program + c.bytes);
        EXPECT_EQ(find_self_extracting_archive(test_support::dos(dir / "X.EXE")), c.kind) << c.archive;
        // Still the program's version resource.
        EXPECT_EQ(version_of(dir / "X.EXE"), "Stub") << c.archive;
    }
    // The archive itself, and a DOS program whose pages end where the archive begins.
    EXPECT_EQ(find_self_extracting_archive(test_support::dos(dir / "a.zip")), SelfExtracting::none);
    // The header says one page with 64 bytes used in it, so the program ends at offset 64. That is
    // just what is written here: 2 for MZ, 4 for the two numbers and 58 zeros. The ARJ file
    // follows at that offset. With no PE header there is no version resource, so the title is
    // empty.
    std::string dos = Bytes().text("MZ").u16(64).u16(1).zeros(58).bytes;
    test_support::write_file(dir / "D.EXE", dos + test_support::read_file(dir / "a.arj"));
    EXPECT_EQ(find_self_extracting_archive(test_support::dos(dir / "D.EXE")), SelfExtracting::arj);
    EXPECT_EQ(version_of(dir / "D.EXE"), "");
}

// ---- Fonts ---------------------------------------------------------------------------------

// What fontTools reads: name IDs 4 and 5 (Windows Unicode US English first, as
// the row), the outlines, and a collection's count.
std::string expected_font(const std::string& dir, const std::string& path) {
    // name() looks for a Windows record in US English, first with encoding 1, then 10, then for a
    // Windows record in some other language, and last for a Macintosh Roman one. This order has to
    // match that of read_font_title, or fonts with names in several languages would disagree. A
    // collection is described by its first font and the number of its fonts.
    std::string script =
        "import sys\n"
        "from fontTools.ttLib import TTFont, TTCollection\n"
        "p = sys.argv[1]\n"
        "def name(f, i):\n"
        "    t = f['name']\n"
        "    r = t.getName(i, 3, 1, 0x409) or t.getName(i, 3, 10, 0x409)\n"
        "    r = r or next((n for n in t.names if n.nameID == i and n.platformID == 3 and n.platEncID in (1, 10)), None)\n"
        "    r = r or next((n for n in t.names if n.nameID == i and n.platformID == 1 and n.platEncID == 0), None)\n"
        "    return r.toUnicode() if r else ''\n"
        "if open(p, 'rb').read(4) == b'ttcf':\n"
        "    c = TTCollection(p)\n"
        "    n = len(c.fonts)\n"
        "    print('TrueType Collection: %s (%d font%s)' % (name(c.fonts[0], 4), n, '' if n == 1 else 's'))\n"
        "else:\n"
        "    f = TTFont(p)\n"
        "    kind = 'OpenType' if ('CFF ' in f or 'CFF2' in f) else 'TrueType'\n"
        "    print('%s Font: %s, %s' % (kind, name(f, 4), name(f, 5)))\n";
    test_support::write_file(dir + "/names.py", script);
    bool ok = false;
    std::string out = shell(dir, python + " names.py '" + path + "'", ok);
    EXPECT_TRUE(ok) << out;
    // The trimming takes off the newline that print adds.
    return cp437(dir, trimmed(out));
}

TEST(Fonts, DebiansFontsAgreeWithFontTools) {
    bool ok = false;
    // The comma operator runs the import first and then tests the ok that it set.
    if (shell("/", python + " -c 'import fontTools'", ok), !ok)
        GTEST_SKIP() << "fontTools missing (python3-fonttools)";
    TempDir dir;
    std::vector<std::string> fonts;
    // $PWD makes the paths absolute, which is needed because the fonts are opened later from
    // another folder. head keeps the test short, and 2>/dev/null keeps complaints about missing
    // folders from being read as font paths.
    std::string found = shell("/usr/share/fonts", "{ ls -d $PWD/truetype/*/*.ttf | head -6; ls -d $PWD/opentype/*/*.otf | head -6; "
                                                  "ls -d $PWD/truetype/*/*.ttc | head -2; } 2>/dev/null", ok);
    for (std::size_t start = 0; start < found.size();) {
        std::size_t end = found.find('\n', start);
        if (end == std::string::npos) end = found.size();
        if (end > start) fonts.push_back(found.substr(start, end - start));
        start = end + 1;
    }
    if (fonts.empty()) GTEST_SKIP() << "no fonts under /usr/share/fonts (fonts-dejavu-core)";
    // A collection of two, made by fontTools from the first two fonts.
    if (fonts.size() >= 2) {
        // This gives a collection to test even where no .ttc file is installed. It is added to the
        // same list, so the loop below checks it like an installed font.
        std::string out = shell(dir.path(), python + " -c \"import sys; from fontTools.ttLib import TTFont, TTCollection; "
                                            "c = TTCollection(); c.fonts = [TTFont(sys.argv[1]), TTFont(sys.argv[2])]; "
                                            "c.save('PAIR.TTC')\" '" + fonts[0] + "' '" + fonts[1] + "'", ok);
        ASSERT_TRUE(ok) << out;
        fonts.push_back(dir / "PAIR.TTC");
    }
    for (const std::string& font : fonts) EXPECT_EQ(font_of(font), expected_font(dir.path(), font)) << font;
}

}  // namespace

namespace {

// ---- Sparse files past 4 GB: a few KB read, whatever the file claims -------------------

constexpr std::uint64_t five_gb = 5ull << 30;

using test_support::bytes_read_so_far;

// The header, then zeros to 5 GB that take no disk space, then what ends the file.
std::string sparse_file(const TempDir& dir, const std::string& name, const std::string& header, const std::string& tail = "") {
    std::string path = dir / name;
    test_support::write_file(path, header);
    // truncate makes the file longer here: the added part reads as zeros. The size needs an off_t
    // of 64 bits, since 5 GB does not fit in 32.
    EXPECT_EQ(truncate(path.c_str(), static_cast<off_t>(five_gb)), 0);
    // Appending starts at the end that truncate set, so the tail stands at exactly 5 GB and the
    // file ends with it. The inner scope closes the stream before the path is returned, so the
    // bytes are in the file by then.
    if (!tail.empty()) {
        std::ofstream out(path, std::ios::binary | std::ios::app);
        out << tail;
    }
    return path;
}

TEST(SelfDescribedBounds, SparseFilesPast4gbAreReadAFewKbDeep) {
    TempDir dir;
    // An ID3v2 tag of 256 MB whose title stands behind a huge picture frame; the
    // same tag unsynchronised (read through, 64 KB at most); an ID3v1 tag at 5 GB.
    std::string huge_picture = id3(4, 0, frame(4, "APIC", std::string(16, '\0')).substr(0, 4) + syncsafe(0x0FFFFF00) +
                                             "\0\0"s);
    // The APIC frame in A.MP3 claims 0x0FFFFF00 bytes. B.MP3 claims 0x0FFFFFFF bytes with the
    // unsynchronisation flag set, and only zeros follow. D.FLAC opens with a padding block of
    // 0xFFFFFF bytes that is not marked as the last. Only C.MP3 has a title, which can be found
    // only from the end of the file.
    std::string songs[] = {
        sparse_file(dir, "A.MP3", huge_picture),
        sparse_file(dir, "B.MP3", "ID3\x03\0\x80\x7F\x7F\x7F\x7F"s),
        sparse_file(dir, "C.MP3", mpeg_frames(), id3v1("At The End", "Far", "", "2024")),
        sparse_file(dir, "D.FLAC", "fLaC\x01\xFF\xFF\xFF"s),
    };
    // A program whose last section claims 4 GB behind it, and fonts whose tables
    // lie past the file's first 4 GB.
    std::string program = sparse_file(dir, "P.EXE", pe_program({{"ProductName", "Sparse"}}));
    // The single table entry puts the name table at 0xFFFFFFF0 with a length of 256, so it starts
    // 16 bytes below 4 GB and runs past it. It reads as zeros, which means no records and no
    // title.
    std::string ttf = sparse_file(dir, "F.TTF", "\x00\x01\x00\x00\x00\x01\0\0\0\0\0\0name\0\0\0\0\xFF\xFF\xFF\xF0\0\0\x01\0"s);
    // Taken after the files are written and before the first reader runs. The limit at the end is
    // for the seven calls together, not for each.
    std::uint64_t before = bytes_read_so_far();
    EXPECT_EQ(credit_of(songs[0]), "");
    EXPECT_EQ(credit_of(songs[1]), "");
    EXPECT_EQ(credit_of(songs[2]), "Far - At The End (2024)");
    EXPECT_EQ(credit_of(songs[3]), "");
    EXPECT_EQ(version_of(program), "Sparse");
    EXPECT_EQ(find_self_extracting_archive(test_support::dos(program)), SelfExtracting::none);
    EXPECT_EQ(font_of(ttf), "");
    EXPECT_LT(bytes_read_so_far() - before, 256u * 1024) << "bytes read from 5 GB files";
}

// Bytes put at given offsets of a sparse file of 5 GB.
std::string placed_file(const TempDir& dir, const std::string& name,
                        const std::vector<std::pair<std::uint64_t, std::string>>& pieces) {
    std::string path = sparse_file(dir, name, "");
    // Opening for both reading and writing keeps the 5 GB in place; std::ios::out alone would cut
    // the file to nothing.
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    for (const auto& [at, bytes] : pieces) out.seekp(static_cast<std::streamoff>(at)).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(out.good()) << path;
    return path;
}

// Headers that stand just below 4 GB: what lies behind them is read at its true
// offset, never at the offset cut to 32 bits (the file's first bytes, built here
// to look like a second answer).
TEST(SelfDescribedBounds, HeadersBelow4gbAreReadOnPastIt) {
    TempDir dir;
    constexpr std::uint64_t near_4gb = 0xFFFFFFFCull;
    // A font whose name table starts 4 bytes below 4 GB: its second record lies past
    // 4 GB; cut to 32 bits it would be file offset 14, where the first directory
    // entry is built to read as a record of "WRAPPE".
    std::string directory = "\x00\x01\x00\x00"s + be16(2) + be16(32) + be16(1) + be16(0) +
                            "gl\x00\x03"s + be32(0x00010409) + be32(0x0004000C) + be32(0) +
                            "name" + be32(0) + be32(static_cast<std::uint32_t>(near_4gb)) + be32(0x40);
    // The name table has a 6-byte header, two records of 12 bytes and its text at 30. The second
    // record is at 0xFFFFFFFC + 18 = 0x10000000E, which cut to 32 bits is 14. It asks for 10 bytes
    // at text offset 12. The directory's bytes from offset 14 on read as the same kind of record,
    // but with 12 bytes at text offset 0.
    std::string records = be16(0) + be16(2) + be16(30) + std::string(12, '\0') +
                          be16(3) + be16(1) + be16(0x409) + be16(4) + be16(10) + be16(12);
    // In UTF-16 the first 12 bytes of this text are WRAPPE and the next 10 are RIGHT, so the
    // answer itself tells which record was used.
    std::string font = placed_file(dir, "F.TTF", {{0, directory}, {near_4gb, records + utf16be("WRAPPERIGHT")}});
    // A program whose PE header starts 16 bytes below 4 GB, its section's bytes at
    // the start; cut to 32 bits its optional header would be read from offset 8.
    std::string program = pe_program({{"ProductName", "Past 4 GB"}});
    std::string mz = program.substr(0, 0x40);
    // Offset 0x3C of the MZ header holds the position of the PE header. The optional header comes
    // 24 bytes after that, 4 for the signature and 20 for the file header: 0xFFFFFFF0 + 24 is
    // 0x100000008, or 8 when cut to 32 bits.
    mz.replace(0x3C, 4, Bytes().u32(0xFFFFFFF0u).bytes);
    // The bytes from 0x40 to 0x200, which hold the headers, are written a second time near 4 GB.
    // The rest of the program stays at its old place, so the file offsets in the section table
    // still point at the right bytes.
    std::string pe = placed_file(dir, "P.EXE", {{0, mz + program.substr(0x40)}, {0xFFFFFFF0ull, program.substr(0x40, 0x200 - 0x40)}});
    struct {
        const char* name;
        std::string got, expected;
    } cases[] = {
        {"font", font_of(font), "TrueType Font: RIGHT"},
        {"program", version_of(pe), "Past 4 GB"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
}

}  // namespace
