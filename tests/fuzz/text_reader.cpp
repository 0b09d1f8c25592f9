// The text reader on a file in memory, in both line modes and through each way
// of reading (lines, lines seen in place, single bytes), against a reference
// walk of the same bytes written from the line rules alone (reference_lines.h). The file hands over
// its bytes in chunks of a size the input chooses, so that line ends split
// between two reads are reached with small inputs.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tagwrite/text_reader.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/memory_platform.h"
#include "tests/fuzz/reference_lines.h"

namespace {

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
        std::vector<std::string> expected = way == Way::lines_lf_only ? fuzz::lines_lf_only(file) : fuzz::lines_cr_or_lf(file);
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
