// The text reader on a file in memory, in both line modes and through each way
// of reading (lines, lines seen in place, single bytes), against a reference
// walk of the same bytes written from the line rules alone. The file hands over
// its bytes in chunks of a size the input chooses, so that line ends split
// between two reads are reached with small inputs.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tagwrite/text_reader.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/memory_platform.h"

namespace {

constexpr char cr = 13, lf = 10, ctrl_z = 26;
constexpr std::size_t longest = 255;

// CR, CR LF or a lone LF end a line; Ctrl-Z ends the line and the text; a line
// keeps its first 255 bytes.
std::vector<std::string> reference_cr_or_lf(std::string_view bytes) {
    std::vector<std::string> lines;
    std::size_t i = 0;
    while (i < bytes.size() && bytes[i] != ctrl_z) {
        std::size_t start = i;
        while (i < bytes.size() && bytes[i] != cr && bytes[i] != lf && bytes[i] != ctrl_z) ++i;
        lines.emplace_back(bytes.substr(start, std::min(i - start, longest)));
        if (i == bytes.size() || bytes[i] == ctrl_z) break;
        if (bytes[i] == cr && i + 1 < bytes.size() && bytes[i + 1] == lf) ++i;
        ++i;
    }
    return lines;
}

// LF ends a line and a CR just before it belongs to the line end; Ctrl-Z ends
// the text only where a line would begin.
std::vector<std::string> reference_lf_only(std::string_view bytes) {
    std::vector<std::string> lines;
    std::size_t i = 0;
    while (i < bytes.size() && bytes[i] != ctrl_z) {
        std::size_t start = i;
        while (i < bytes.size() && bytes[i] != lf) ++i;
        std::string_view whole = bytes.substr(start, i - start);
        if (i < bytes.size() && whole.size() <= longest && !whole.empty() && whole.back() == cr)
            whole.remove_suffix(1);
        lines.emplace_back(whole.substr(0, longest));
        if (i < bytes.size()) ++i;
    }
    return lines;
}

enum class Way : std::uint8_t { lines_cr_or_lf, lines_lf_only, views, bytes };

std::vector<std::string> read_all(TextReader& reader, Way way) {
    std::vector<std::string> lines;
    Text spare;
    while (!source_ended(reader)) {
        FUZZ_CHECK(lines.size() < 100000);  // every line moves the reader on
        if (way == Way::views) lines.emplace_back(read_line_view(reader, spare));
        else lines.emplace_back(read_line(reader, way == Way::lines_lf_only ? LineEnds::lf_only : LineEnds::cr_or_lf).view());
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    Way way = static_cast<Way>(in.byte() % 4);
    std::uint16_t chunk = in.byte();
    std::string_view file = in.rest();
    memory_platform::reset();
    memory_platform::set_read_chunk(chunk);
    memory_platform::put_file("C:\\T\\TEXT.TXT", file);

    TextReader& reader = shared_text_reader();
    FUZZ_CHECK(open_text_reader(reader, Text("C:\\T\\TEXT.TXT")));
    if (way == Way::bytes) {
        std::string got;
        std::uint8_t byte = 0;
        while (read_byte(reader, byte)) got += static_cast<char>(byte);
        FUZZ_CHECK(got == file);
    } else {
        std::vector<std::string> lines = read_all(reader, way);
        std::vector<std::string> expected = way == Way::lines_lf_only ? reference_lf_only(file) : reference_cr_or_lf(file);
        if (lines != expected) {
            std::fprintf(stderr, "read %zu lines, reference %zu\n", lines.size(), expected.size());
            for (std::size_t i = 0; i < lines.size() || i < expected.size(); ++i)
                std::fprintf(stderr, "%zu: \"%s\" | \"%s\"\n", i, i < lines.size() ? fuzz::shown(lines[i]).c_str() : "-",
                             i < expected.size() ? fuzz::shown(expected[i]).c_str() : "-");
        }
        FUZZ_CHECK(lines == expected);
    }
    close_text_reader(reader);
    FUZZ_CHECK(memory_platform::reads().still_open == 0);
    return 0;
}
