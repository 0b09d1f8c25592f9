// filemgr's FILES.BBS: split into lines, parsed into the area files' entries and
// written back. The input gives the area's file names, which of them get a new
// description and what it is, and the listing's bytes.
//  - Written back with no changed entry, a listing in CR LF lines is byte for
//    byte what was read (other line ends come back as CR LF, nothing else moves).
//  - Read again after writing, every changed file has the description it was
//    given (as a listing holds it), every other file keeps its own, and every
//    line outside a changed entry is still there in its order.
//  - The lines split here are the lines TAGWRITE's text reader reads.

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tagwrite/text_reader.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/memory_platform.h"
#include "tools/filemgr/listing_file.h"

namespace {

using filemgr::Description;

constexpr char cr = 13, lf = 10, ctrl_z = 26;

// A DOS file name in capitals: letters, digits and a few signs, at most one dot.
std::string area_name(std::string_view raw) {
    static constexpr std::string_view allowed = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-!#$";
    std::string name;
    bool dot = false;
    for (unsigned char c : raw.substr(0, 12)) {
        if (c == '.' && !dot && !name.empty()) {
            dot = true;
            name += '.';
        } else if (c != '.') {
            name += allowed[c % allowed.size()];
        }
    }
    return name;
}

// A description as TAGWRITE leaves it: lines without CR, LF or Ctrl-Z.
Description description_from(std::string_view raw) {
    Description lines(1);
    for (char c : raw) {
        if (c == lf) lines.emplace_back();
        else lines.back() += c == cr || c == ctrl_z ? ' ' : c;
    }
    return lines;
}

// The lines joined with CR LF, then the tail: the bytes a listing is written as.
std::string in_cr_lf(const std::vector<std::string>& lines, const std::string& tail) {
    std::string out;
    for (const std::string& line : lines) out += line + "\r\n";
    return out + tail;
}

std::vector<std::string> read_by_tagwrite(std::string_view bytes) {
    memory_platform::reset();
    memory_platform::put_file("C:\\AREA\\FILES.BBS", bytes);
    TextReader& reader = shared_text_reader();
    std::vector<std::string> lines;
    FUZZ_CHECK(open_text_reader(reader, Text("C:\\AREA\\FILES.BBS")));
    while (!source_ended(reader)) lines.emplace_back(read_line(reader, LineEnds::cr_or_lf).view());
    close_text_reader(reader);
    return lines;
}

bool same_description(const std::string& name, const Description& a, const Description& b) {
    return filemgr::as_listed(name, a) == filemgr::as_listed(name, b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    std::vector<std::string> names;
    std::set<std::string> seen;
    for (std::uint8_t count = in.byte() % 7; count > 0; --count) {
        std::string name = area_name(in.until(lf));
        if (!name.empty() && seen.insert(name).second) names.push_back(name);
    }
    std::uint8_t change_mask = in.byte();
    std::vector<Description> new_descriptions;
    for (std::size_t i = 0; i < names.size(); ++i)
        new_descriptions.push_back(change_mask >> i & 1 ? description_from(in.until(0)) : Description());
    std::string bytes(in.rest());

    std::string tail;
    std::vector<std::string> lines = filemgr::split_lines(bytes, tail);
    std::vector<std::string> tagwrite_lines = read_by_tagwrite(bytes);
    FUZZ_CHECK(lines.size() == tagwrite_lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) FUZZ_CHECK(lines[i].substr(0, Text::capacity) == tagwrite_lines[i]);
    FUZZ_CHECK(tail.empty() || tail[0] == ctrl_z);

    std::vector<Description> before;
    filemgr::Listing listing = filemgr::parse_listing(lines, tail, names, before);
    std::vector<bool> none(names.size(), false);
    std::string unchanged = filemgr::render_listing(listing, names, before, none);
    FUZZ_CHECK(unchanged == in_cr_lf(lines, tail));
    if (bytes == in_cr_lf(lines, tail)) FUZZ_CHECK(unchanged == bytes);

    // New descriptions where the mask says so; the others stay as they were.
    std::vector<Description> now = before;
    std::vector<bool> changed(names.size(), false);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!(change_mask >> i & 1)) continue;
        now[i] = new_descriptions[i];
        changed[i] = true;
    }
    std::string written = filemgr::render_listing(listing, names, now, changed);
    std::string tail_again;
    std::vector<std::string> lines_again = filemgr::split_lines(written, tail_again);
    std::vector<Description> after;
    filemgr::parse_listing(lines_again, tail_again, names, after);
    FUZZ_CHECK(tail_again == tail);
    // Every line outside a changed entry is still there, in its order.
    std::size_t cursor = 0;
    for (const filemgr::ListingBlock& block : listing.blocks) {
        if (block.owner >= 0 && changed[static_cast<std::size_t>(block.owner)]) continue;
        for (const std::string& line : block.lines) {
            while (cursor < lines_again.size() && lines_again[cursor] != line) ++cursor;
            FUZZ_CHECK(cursor < lines_again.size());
            ++cursor;
        }
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!same_description(names[i], after[i], now[i]))
            std::fprintf(stderr, "%s: read back \"%s\" (%zu lines), written \"%s\" (%zu lines)\n", names[i].c_str(),
                         after[i].empty() ? "" : fuzz::shown(after[i][0]).c_str(), after[i].size(),
                         now[i].empty() ? "" : fuzz::shown(now[i][0]).c_str(), now[i].size());
        FUZZ_CHECK(same_description(names[i], after[i], now[i]));
    }
    return 0;
}
