#include "shared/file_manager_contract.h"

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
    return first_line.size() == placeholder_length && holds_at(first_line, 0, name);
}

bool entry_names(std::string_view line, std::string_view name, std::uint16_t column) {
    if (name.empty()) return false;
    std::size_t from = column == 0 ? 0 : column - 1u;
    if (!holds_at(line, from, name)) return false;
    std::size_t after = from + name.size();
    return after == line.size() || line[after] == ' ' || line[after] == '\t';
}

}  // namespace contract
