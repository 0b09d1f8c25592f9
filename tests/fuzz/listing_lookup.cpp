// The listing lookup on a FILES.BBS or allfiles list in memory, with the name,
// its columns and the listing all taken from the input. A line that matched must
// give the description that a reference walk of the same bytes gives; the
// reference is written here from the listing rules alone (an entry's name, bare
// or quoted, stands
// alone: a blank, a TAB or the line's end follows it).

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tagwrite/listing_lookup.h"
#include "tagwrite/run_state.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/memory_platform.h"
#include "tests/fuzz/reference_lines.h"

namespace {

constexpr std::size_t longest = fuzz::longest_line;

// Column c (from 1) of a line; a blank past its end.
char column(const std::string& line, std::size_t c) { return c <= line.size() ? line[c - 1] : ' '; }

std::string from_column(const std::string& line, std::size_t c) { return c <= line.size() ? line.substr(c - 1) : ""; }

std::string trimmed(const std::string& line) {
    std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return line.substr(first, line.find_last_not_of(' ') - first + 1);
}

// A following line continues the description when a small letter stands in the
// 13 columns from the name column, the column before the description is not
// blank, or its first 12 characters hold more than one dot (free text, trimmed);
// or when those 13 columns are all blank (indented, from the description column).
// An empty line, or anything else, ends it.
bool continuation(const std::string& line, std::size_t name, std::size_t description, std::string& text) {
    if (line.empty()) return false;
    bool small = false, blank = true;
    for (std::size_t c = name; c < name + 13; ++c) {
        small = small || (column(line, c) >= 'a' && column(line, c) <= 'z');
        blank = blank && column(line, c) == ' ';
    }
    std::string_view head = std::string_view(line).substr(0, 12);
    bool dotted = std::count(head.begin(), head.end(), '.') > 1;
    if (small || (description > 1 && column(line, description - 1) != ' ') || dotted) {
        text = trimmed(line);
        return true;
    }
    if (!blank) return false;
    text = from_column(line, description);
    return true;
}

// 1 to 8 characters, then a dot and 1 to 3 more or nothing; no blank, TAB or quote.
bool dos_shaped(std::string_view name) {
    if (name.find_first_of(" \t\"") != std::string_view::npos) return false;
    std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) return !name.empty() && name.size() <= 8;
    std::size_t extension = name.size() - dot - 1;
    return dot >= 1 && dot <= 8 && extension >= 1 && extension <= 3 && name.find('.', dot + 1) == std::string_view::npos;
}

bool reference(std::string_view listing, std::string_view name, std::size_t name_column, std::size_t description_column,
               std::string& description) {
    if (name.empty()) return false;
    std::size_t at_name = name_column == 0 ? 1 : name_column, at_description = description_column == 0 ? 1 : description_column;
    std::vector<std::string> lines = fuzz::lines_cr_or_lf(listing);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The name, bare or in double quotes, stands alone: README is not README.TXT's entry.
        const std::string& line = lines[i];
        std::string quoted = "\"" + std::string(name) + "\"";
        bool is_quoted = line.size() >= at_name - 1 + quoted.size() && line.compare(at_name - 1, quoted.size(), quoted) == 0;
        std::size_t after = at_name - 1 + (is_quoted ? quoted.size() : name.size());
        if (!is_quoted && (line.size() < after || line.compare(at_name - 1, name.size(), name) != 0)) continue;
        if (after < line.size() && line[after] != ' ' && line[after] != '\t') continue;
        if (is_quoted || !dos_shaped(name)) {
            // A long or quoted name: the description follows it and its blanks.
            while (after < line.size() && (line[after] == ' ' || line[after] == '\t')) ++after;
            description = line.substr(after).substr(0, longest);
        } else {
            description = from_column(line, at_description).substr(0, longest);
        }
        std::string text;
        for (std::size_t k = i + 1; k < lines.size() && continuation(lines[k], at_name, at_description, text); ++k)
            description += "\r\n" + text.substr(0, longest);
        return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    std::uint8_t name_column = in.byte(), description_column = in.byte();
    std::uint16_t chunk = in.byte();
    std::string_view name = in.until(0);
    std::string_view listing = in.rest();
    if (name.size() > longest) return 0;

    memory_platform::reset();
    memory_platform::set_read_chunk(chunk);
    memory_platform::put_file("C:\\FILES\\FILES.BBS", listing);
    run = RunState();
    run.ra_dir = "C:\\RA\\";
    run.target_name = Text(name);
    bool matched = search_listing(Text("C:\\FILES\\FILES.BBS"), name_column, description_column);
    FUZZ_CHECK(memory_platform::reads().still_open == 0);

    std::string expected, written;
    bool expected_match = reference(listing, name, name_column, description_column, expected);
    bool buffer = memory_platform::file_bytes(description_buffer_path().view(), written);
    FUZZ_CHECK(matched == expected_match);
    FUZZ_CHECK(buffer == matched);
    if (matched && written != expected)
        std::fprintf(stderr, "lookup: \"%s\"\nreference: \"%s\"\n", fuzz::shown(written).c_str(), fuzz::shown(expected).c_str());
    FUZZ_CHECK(!matched || written == expected);
    FUZZ_CHECK(!matched || run.description_written);
    return 0;
}
