/*
 * Matches listing lines to area files. The constructor indexes the names by spelling and by
 * capitals and reads the whole listing once, so that owner_of can judge a line by what stands
 * further down. owner_of changes nothing: the caller must report an accepted line with take, or a
 * later line could claim the same file again.
 */
#include "tools/filemgr/entry_owners.h"

#include <unordered_map>

#include "tagwrite/listing_rules.h"
#include "tools/filemgr/letter_case.h"

namespace filemgr {

std::string_view entry_spelling(std::string_view line) { return leading_name(line, files_bbs_default_columns); }

namespace {

bool entry_of(std::string_view line, const std::string& name) {
    return listing_line_matches(line, Text(name), files_bbs_default_columns);
}

}  // namespace

EntryOwners::EntryOwners(const std::vector<std::string>& names, const std::vector<std::string>& lines,
                         const std::set<std::string>* on_disk)
    : names_(names) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        by_name_.emplace(names[i], static_cast<int>(i));
        by_upper_name_[upper(names[i])].push_back(static_cast<int>(i));
    }
    std::unordered_set<std::string> walked(names.begin(), names.end());
    for (const std::string& line : lines) {
        std::string spelled(entry_spelling(line));
        if (walked.count(spelled) && entry_of(line, spelled)) spelled_exactly_.insert(spelled);
    }
    // Both sources are sets, so a count above one means spellings that differ only in case, not a
    // name given twice.
    std::unordered_map<std::string, int> seen;
    if (on_disk)
        for (const std::string& name : *on_disk) ++seen[upper(name)];
    else
        for (const std::string& name : walked) ++seen[upper(name)];
    for (const auto& [name, count] : seen)
        if (count > 1) disk_upper_twice_.insert(name);
}

int EntryOwners::owner_of(std::string_view line) const {
    std::string spelled(entry_spelling(line));
    if (spelled.empty()) return -1;
    auto exact = by_name_.find(spelled);
    int owner = exact == by_name_.end() ? -1 : exact->second;
    if (owner < 0) {
        std::string in_capitals = upper(spelled);
        auto alike = by_upper_name_.find(in_capitals);
        // With Readme.txt as the one match, README.TXT finds it; if readme.txt is on disk as well,
        // the line could mean either and stays unowned.
        if (alike != by_upper_name_.end() && alike->second.size() == 1 && !disk_upper_twice_.count(in_capitals))
            owner = alike->second.front();
    }
    // Another case only for a file without an entry of its own spelling.
    if (owner >= 0 && exact == by_name_.end() && spelled_exactly_.count(names_[static_cast<std::size_t>(owner)])) return -1;
    if (owner < 0 || taken_.count(owner) || !entry_of(line, spelled)) return -1;
    return owner;
}

bool respell_entry(std::string& line, const std::string& name) {
    std::string_view spelled = entry_spelling(line);
    if (spelled == name || upper(std::string(spelled)) != upper(name)) return false;
    // The view points into line, so this is the name's offset: 1 after an opening quote, else 0.
    // Equal capitals mean equal lengths, so the replacement shifts nothing behind the name.
    std::size_t at = static_cast<std::size_t>(spelled.data() - line.data());
    line.replace(at, name.size(), name);
    return true;
}

}  // namespace filemgr
