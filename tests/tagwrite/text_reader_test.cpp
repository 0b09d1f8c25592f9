/*
 * Checks that a text reader splits source bytes into lines by either of two line end rules, and
 * that single bytes can be read on from where a line stopped. The tables pair source bytes with
 * the lines expected; lines_of writes the bytes to a temporary file, opens the reader on it,
 * collects lines until the source has ended and closes it. One reader object is shared by the
 * tests, so each opens it before reading and closes it afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tagwrite/text_reader.h"
#include "tests/support/test_support.h"

using test_support::dos;
using test_support::TempDir;
using test_support::write_file;

namespace {

TextReader reader;  // kept off the stack as in the program
constexpr std::size_t edge = text_reader_buffer_size;  // bytes of one buffer

// The lines a copy would take: the first line always, then more while the source
// has not ended.
std::vector<std::string> lines_of(const std::string& bytes, LineEnds ends, bool as_views = false) {
    TempDir dir;
    write_file(dir / "source.txt", bytes);
    EXPECT_TRUE(open_text_reader(reader, dos(dir / "source.txt")));
    // Handed to read_line_view as working space. Either kind of line is copied into a std::string
    // at once, so no collected line depends on what the next read does to the reader.
    Text spare;
    auto next = [&] {
        return as_views ? std::string(read_line_view(reader, spare)) : std::string(read_line(reader, ends).view());
    };
    // The first line is read before source_ended is asked, which is why an empty source yields one
    // empty line and not none.
    std::vector<std::string> lines{next()};
    while (!source_ended(reader)) lines.push_back(next());
    close_text_reader(reader);
    return lines;
}

using Lines = std::vector<std::string>;
const std::string x255(255, 'x');

struct Case {
    const char* what;
    std::string bytes;
    Lines lines;
};

TEST(TextReader, CrOrLfLineEnds) {
    // For the buffer edge, count the bytes: edge - 1 times y fills offsets 0 to edge - 2, so the
    // CR is the last byte of the first buffer and the LF the first of the second. The control byte
    // case passes its length, 14, because the NUL inside would otherwise end the string; its first
    // 11 bytes are the line.
    const Case cases[] = {
        {"empty source gives one empty line", "", {""}},
        {"CR LF between lines, none after the last", "a\r\nb", {"a", "b"}},
        {"a final CR LF adds no line", "a\r\nb\r\n", {"a", "b"}},
        {"CR LF CR LF at the end leaves one empty line", "a\r\nb\r\n\r\n", {"a", "b", ""}},
        {"a lone CR ends a line", "a\rb", {"a", "b"}},
        {"a lone LF ends a line", "a\nb\n", {"a", "b"}},
        {"LF then CR are two line ends", "a\n\rb", {"a", "", "b"}},
        {"CR CR LF is an empty line", "a\r\r\nb", {"a", "", "b"}},
        {"Ctrl-Z ends the line and the source", "a\x1a" "b\r\nc", {"a"}},
        {"Ctrl-Z after a line end", "a\r\n\x1a" "more", {"a"}},
        {"Ctrl-Z only", "\x1a", {""}},
        {"long line cut at 255, rest skipped", std::string(300, 'x') + "\r\nb", {x255, "b"}},
        {"Ctrl-Z in the skipped part still ends the source", std::string(300, 'x') + "\x1a" "b", {x255}},
        {"CR LF split across the buffer edge", std::string(edge - 1, 'y') + "\r\nb", {std::string(255, 'y'), "b"}},
        {"other control and high bytes are ordinary", std::string("a\tb\x01" "c\0d\xFF\x80" "e\x1b\r\nf", 14),
         {std::string("a\tb\x01" "c\0d\xFF\x80" "e\x1b", 11), "f"}},
        {"line ends at every offset in a word", "1\r22\r333\n4444\r\n55555\r666666\n7777777\r88888888\r\n9",
         {"1", "22", "333", "4444", "55555", "666666", "7777777", "88888888", "9"}},
        {"LF alone at the buffer edge", std::string(edge, 'y') + "\nb", {std::string(255, 'y'), "b"}},
        {"CR ends the buffer, LF begins the next", "a\r\n" + std::string(edge - 4, 'y') + "\r\nb",
         {"a", std::string(255, 'y'), "b"}},
        {"CR ends the buffer, no LF after it", "a\r\n" + std::string(edge - 4, 'y') + "\rb", {"a", std::string(255, 'y'), "b"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lines_of(c.bytes, LineEnds::cr_or_lf), c.lines) << c.what;
        EXPECT_EQ(lines_of(c.bytes, LineEnds::cr_or_lf, true), c.lines) << c.what << " (as views)";
    }
}

TEST(TextReader, LfOnlyLineEnds) {
    // The cut at 255 and the dropping of a CR must not mix. With 254 x the CR is character 255,
    // inside the cut, and goes when the LF follows; with 255 x the CR is already past the cut, so
    // no x may be taken off for it.
    const Case cases[] = {
        {"empty source gives one empty line", "", {""}},
        {"LF ends a line", "a\nb", {"a", "b"}},
        {"CR before LF is dropped", "a\r\nb\r\n", {"a", "b"}},
        {"only the CR directly before the LF is dropped", "a\r\r\nb", {"a\r", "b"}},
        {"a lone CR stays in the line", "a\rb\n", {"a\rb"}},
        {"Ctrl-Z inside a line is kept", "a\x1a" "b\nc", {"a\x1a" "b", "c"}},
        {"Ctrl-Z where a line would begin ends the source", "a\n\x1a" "b\n", {"a"}},
        {"last line without LF", "a\nlast", {"a", "last"}},
        {"long line cut at 255, rest dropped up to the LF", std::string(300, 'x') + "\nb", {x255, "b"}},
        {"CR as the 255th character before LF is dropped", std::string(254, 'x') + "\r\nb", {std::string(254, 'x'), "b"}},
        {"CR past 255 does not remove a kept character", std::string(255, 'x') + "\r\nb", {x255, "b"}},
        {"CR at 255 with more text after it stays", std::string(254, 'x') + "\rtail\nb", {std::string(254, 'x') + "\r", "b"}},
        {"CR LF split across the buffer edge", "a\n" + std::string(edge - 3, 'y') + "\r\nb", {"a", std::string(255, 'y'), "b"}},
    };
    for (const Case& c : cases) EXPECT_EQ(lines_of(c.bytes, LineEnds::lf_only), c.lines) << c.what;
}

TEST(TextReader, ManyBuffersOfLinesReadInOrder) {
    std::string bytes;
    for (int i = 0; i < 20000; ++i) bytes += "line " + std::to_string(i) + "\r\n";
    for (bool as_views : {false, true}) {
        Lines lines = lines_of(bytes, LineEnds::cr_or_lf, as_views);
        ASSERT_EQ(lines.size(), 20000u);
        EXPECT_EQ(lines[4567], "line 4567");
        EXPECT_EQ(lines.back(), "line 19999");
    }
}

// A failed open must leave the shared reader in the ended state, whatever the last source left in
// it: a read then gives an empty line, and closing is still allowed.
TEST(TextReader, MissingFileDoesNotOpenAndReadsAsEnded) {
    TempDir dir;
    EXPECT_FALSE(open_text_reader(reader, dos(dir / "missing.txt")));
    EXPECT_TRUE(source_ended(reader));
    EXPECT_EQ(read_line(reader, LineEnds::cr_or_lf), "");
    close_text_reader(reader);
}

TEST(TextReader, ReadByteGivesEveryByteAsItStands) {
    TempDir dir;
    std::string bytes = "a\r\n\x1a\nb";
    bytes += std::string(edge + 1000, 'z');
    write_file(dir / "raw", bytes);
    ASSERT_TRUE(open_text_reader(reader, dos(dir / "raw")));
    EXPECT_EQ(read_line(reader, LineEnds::cr_or_lf), "a");
    std::string rest;
    std::uint8_t byte;
    while (read_byte(reader, byte)) rest.push_back(static_cast<char>(byte));
    close_text_reader(reader);
    // read_line took three bytes, the a and both bytes of its CR LF, so the rest starts at the
    // Ctrl-Z, which read_byte hands over like any other byte.
    EXPECT_EQ(rest, bytes.substr(3));
}

}  // namespace
