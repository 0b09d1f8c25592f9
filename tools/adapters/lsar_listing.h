#pragma once
// Reading what lsar (package unar) lists: its JSON listing ("lsar -j").

#include <string>
#include <vector>

namespace adapters {

// One entry of lsar's JSON listing.
struct ListedEntry {
    std::string name;  // the path in the archive, folders joined by "/"
    long long index = -1;
    bool directory = false;
    bool link = false;
};

// Each object that carries XADFileName and XADIndex, in listing order. Only
// strings, numbers and nesting are understood; an escape that is no plain ASCII
// character becomes byte 01h, which no name asked for holds.
std::vector<ListedEntry> lsar_entries(const std::string& json);

}  // namespace adapters
