/*
 * Compares member names without regard to letter case and spells them for archivers with their own
 * matching rules. For ARJ a pattern is built from the name alone; for lhasa and unrar-free the
 * listing is split into lines and searched for the spellings it shows. Both searches drop repeats
 * and keep the order in which spellings turn up.
 */
#include "tools/adapters/member_names.h"

#include <algorithm>

namespace adapters {
namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // A last line without a newline still counts, while a newline at the end adds no empty
        // line.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

void add_once(std::vector<std::string>& list, const std::string& item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

}  // namespace

std::string upper(std::string_view text) {
    std::string result(text);
    // Changes ASCII letters only, whatever the locale, so bytes from 80h up must match exactly.
    for (char& c : result)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return result;
}

std::string lower(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return result;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) { return upper(a) == upper(b); }

std::string arj_pattern(std::string_view name) {
    std::string pattern;
    for (char c : name) {
        // Only letters differ between the two forms: "a1.z" becomes "[aA]1.[zZ]".
        std::string up = upper(std::string_view(&c, 1)), low = lower(std::string_view(&c, 1));
        if (up != low) pattern += "[" + low + up + "]";
        else pattern += c;
    }
    return pattern;
}

std::vector<std::string> lha_spellings(const std::string& listing, std::string_view name) {
    std::vector<std::string> spellings{lower(name), upper(name)};
    for (const std::string& line : lines_of(listing)) {
        // The line must be longer than the name, so that there is a character before the tail to
        // test for a blank.
        if (line.size() <= name.size()) continue;
        std::string tail = line.substr(line.size() - name.size());
        if (line[line.size() - name.size() - 1] == ' ' && equal_ignoring_case(tail, name)) add_once(spellings, tail);
    }
    return spellings;
}

std::vector<std::string> rar_entries(const std::string& listing, std::string_view wanted) {
    std::vector<std::string> entries;
    for (const std::string& line : lines_of(listing)) {
        if (line.size() < 2 || line[0] != ' ' || line[1] == ' ') continue;
        std::string name = line.substr(1);
        // The whole path must equal the wanted name, so an entry inside a folder is passed over.
        if (equal_ignoring_case(name, wanted)) add_once(entries, name);
    }
    return entries;
}

}  // namespace adapters
