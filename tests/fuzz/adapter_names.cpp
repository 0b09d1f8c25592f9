// The archiver adapters' choice of what to extract: the command tail TAGWRITE
// passes, and the listings lhasa and unrar-free print of a hostile archive, both
// from the input. Whatever the listing holds, only FILE_ID.DIZ and DESC.SDI in
// some letter case are ever asked for, every spelling the listing shows of them
// is, and the tail's archive is never a switch. No archiver is started.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/fuzz/fuzz_support.h"
#include "tools/adapters/lsar_listing.h"
#include "tools/adapters/member_names.h"
#include "tools/adapters/request.h"

namespace {

using adapters::Kind;

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

bool wanted_spelling(std::string_view name, const std::vector<std::string_view>& wanted) {
    for (std::string_view want : wanted)
        if (same_ignoring_case(name, want)) return true;
    return false;
}

// The listing's lines at LF, a CR before it dropped.
std::vector<std::string> listing_lines(std::string_view listing) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < listing.size();) {
        std::size_t end = std::min(listing.find('\n', start), listing.size());
        std::string line(listing.substr(start, end - start));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

bool contains(const std::vector<std::string>& list, std::string_view item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

void check_request(Kind kind, std::string_view tail) {
    std::vector<std::string> arguments;
    std::size_t start = 0;
    while (start <= tail.size()) {  // split at blanks, as a command tail is
        std::size_t end = std::min(tail.find(' ', start), tail.size());
        if (end > start) arguments.emplace_back(tail.substr(start, end - start));
        start = end + 1;
    }
    adapters::Request request = adapters::parse_request(kind, arguments);
    FUZZ_CHECK(request.valid == !request.archive.empty());
    if (request.valid) {
        FUZZ_CHECK(request.archive[0] != '-');
        FUZZ_CHECK(contains(arguments, request.archive));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    std::uint8_t choice = in.byte();
    Kind kind = static_cast<Kind>(choice % 5);
    std::vector<std::string_view> wanted;
    if (choice & 0x10) wanted.push_back(adapters::file_id_name);
    if (choice & 0x20) wanted.push_back(adapters::desc_name);
    std::string_view tail = in.until(0);
    std::string listing(in.rest());

    check_request(kind, tail);

    std::vector<std::string> lines = listing_lines(listing);
    std::vector<std::string> spellings, entries;
    for (std::string_view want : wanted) {
        for (std::string& spelling : adapters::lha_spellings(listing, want)) spellings.push_back(spelling);
        for (std::string& entry : adapters::rar_entries(listing, want)) entries.push_back(entry);
    }
    for (const std::string& spelling : spellings) FUZZ_CHECK(wanted_spelling(spelling, wanted));
    for (const std::string& line : lines)
        for (std::string_view want : wanted)
            if (line.size() > want.size() && line[line.size() - want.size() - 1] == ' ' &&
                same_ignoring_case(std::string_view(line).substr(line.size() - want.size()), want))
                FUZZ_CHECK(contains(spellings, std::string_view(line).substr(line.size() - want.size())));

    for (const std::string& entry : entries) FUZZ_CHECK(wanted_spelling(entry, wanted));
    for (const std::string& line : lines)
        if (line.size() >= 2 && line[0] == ' ' && line[1] != ' ' && wanted_spelling(std::string_view(line).substr(1), wanted))
            FUZZ_CHECK(contains(entries, std::string_view(line).substr(1)));
    // lsar's JSON listing: names come only from the listing's own bytes.
    for (const adapters::ListedEntry& entry : adapters::lsar_entries(listing))
        FUZZ_CHECK(entry.name.size() <= listing.size());
    return 0;
}
