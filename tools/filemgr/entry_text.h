#pragma once
// An entry's description as its lines hold it, whole however long: TAGWRITE reads
// 255 characters of a line, but the walk keeps every byte a sysop wrote.

#include <string>
#include <vector>

namespace filemgr {

// Where the description begins on an entry line that begins with spelled (the
// name as the line writes it): from column 14 after a bare DOS name, else after
// the name (and its quotes) and the blanks after it.
std::size_t entry_text_offset(const std::string& line, const std::string& spelled);
// The entry line's description from there to the line's end.
std::string whole_entry_text(const std::string& line, const std::string& spelled);
// An indented line's text from column 14 to its end.
std::string whole_indented_text(const std::string& line);

// How much of a description line fits on the entry line after the name's prefix.
std::size_t room_after(std::size_t prefix_length);

// A long name leaves too little of its entry line for some first lines: such a
// line then stands whole on the next line, indented, and the entry line holds the
// name alone. True when an entry's lines are laid out so: a name that is no DOS
// name, nothing after it, and an indented line too long to have stood after it.
bool description_starts_below(const std::vector<std::string>& entry, const std::string& spelled);

// Puts text in front of the description's first line in the entry's own lines,
// every other byte kept; false when the lines hold no description to put it in front of.
bool put_in_front(std::vector<std::string>& entry, const std::string& spelled, const std::string& text);

}  // namespace filemgr
