#include "shared/file_manager_contract.h"

#include "platform/platform.h"

namespace contract {
namespace {

// Byte by byte: the DOS build has no library compare to call.
bool holds_at(std::string_view line, std::size_t from, std::string_view name) {
    if (from + name.size() > line.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (line[from + i] != name[i]) return false;
    return true;
}

}  // namespace

bool is_placeholder(std::string_view first_line, std::string_view name) {
    if (first_line.size() != placeholder_length_for(name.size()) || !holds_at(first_line, 0, name)) return false;
    // Only a host name reaches 13 characters.
    return !platform::long_names || name.size() < placeholder_length || first_line.back() == ' ';
}

bool entry_names(std::string_view line, std::string_view name, std::uint16_t column) {
    if (name.empty()) return false;
    std::size_t from = column == 0 ? 0 : column - 1u;
    std::size_t after = from + name.size();
    // Only the host has names that need quotes.
    bool quoted = platform::long_names && holds_at(line, from, "\"") && holds_at(line, from + 1, name) &&
                  holds_at(line, after + 1, "\"");
    if (quoted) after += 2;
    else if (!holds_at(line, from, name)) return false;
    return after == line.size() || line[after] == ' ' || line[after] == '\t';
}

}  // namespace contract
