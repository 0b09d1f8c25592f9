#pragma once
// Which area file a FILES.BBS line is the entry of. A name spelled exactly as a
// file's name is that file's entry, wherever it stands. A name in another letter
// case (an entry a DOS-minded hand or an older walk wrote in capitals) is taken
// only when nothing else can claim it: no file on disk is spelled so, exactly
// one area file's name equals it ignoring case, and that file has no entry of its
// own spelling. TAGWRITE looks its name up with the case counting, so it never
// finds such an entry; the walk writes it back in the file's own spelling.

#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace filemgr {

class EntryOwners {
public:
    // names: the area files' names as the walk writes them; lines: the listing;
    // on_disk: every plain file's name in the area (nullptr: the names alone).
    EntryOwners(const std::vector<std::string>& names, const std::vector<std::string>& lines,
                const std::set<std::string>* on_disk);
    // The file whose entry the line is; -1 when none, or when that file took an
    // entry already (TAGWRITE looks a name up at its first line).
    int owner_of(std::string_view line) const;
    void take(int file) { taken_.insert(file); }

private:
    std::vector<std::string> names_;
    // Hashed: a large area's listing asks them once a line.
    std::unordered_map<std::string, int> by_name_;
    std::unordered_map<std::string, std::vector<int>> by_upper_name_;
    std::unordered_set<std::string> spelled_exactly_;  // names that have an entry of their own spelling
    std::unordered_set<std::string> disk_upper_twice_;  // names on disk, in capitals, that two files share
    std::unordered_set<int> taken_;
};

// The name a line's entry is spelled with (what stands at column 1, bare or quoted).
std::string_view entry_spelling(std::string_view line);

// Writes the entry line's name as the file spells it: only the letters' case
// changes, every other byte stays. False when the line does not begin with the
// name in another case.
bool respell_entry(std::string& line, const std::string& name);

}  // namespace filemgr
