#pragma once
// The two members an adapter ever takes, and how each archiver is asked for them:
// the spellings that its matching rules or its listing call for.

#include <string>
#include <string_view>
#include <vector>

namespace adapters {

inline constexpr std::string_view file_id_name = "FILE_ID.DIZ";
inline constexpr std::string_view desc_name = "DESC.SDI";

std::string upper(std::string_view text);
std::string lower(std::string_view text);
bool equal_ignoring_case(std::string_view a, std::string_view b);

// A pattern that ARJ matches in either letter case: "[fF][iI]...".
std::string arj_pattern(std::string_view name);

// lhasa matches letter case exactly and shows DOS names in small letters; the
// listing ("l") ends each entry line with a blank and the entry's name, so any
// other spelling of a wanted name is found there. The name in small and in
// capital letters come first.
std::vector<std::string> lha_spellings(const std::string& listing, std::string_view name);

// unrar-free matches names exactly, without wildcards; its listing ("-t") shows
// each entry's path on a line of its own behind one blank.
std::vector<std::string> rar_entries(const std::string& listing, std::string_view wanted);

}  // namespace adapters
