#pragma once
// An area's FILES.BBS as the file-manager stand-in holds it: the area's files own
// their entries (an entry line and its indented continuation lines); every other
// line keeps its place and its bytes.

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace filemgr {

// A description: its lines, code page 437, without line ends. No lines, or one
// empty line, is the empty description.
using Description = std::vector<std::string>;
bool is_empty(const Description& description);

struct ListingBlock {
    std::vector<std::string> lines;  // the lines as they stand, without line ends
    int owner = -1;                  // index of the area file whose entry this is; -1: not an entry
};

struct Listing {
    std::vector<ListingBlock> blocks;
    std::string tail;  // a Ctrl-Z and everything behind it, kept as it is
};

// Splits the bytes into lines as TAGWRITE's text reader does (CR, CR LF or a lone
// LF ends a line; a Ctrl-Z ends the text), whole however long; tail receives the
// Ctrl-Z and what follows it.
std::vector<std::string> split_lines(const std::string& bytes, std::string& tail);

// Gives each area file (names in capitals) its entry: the first line that names
// it, the name standing alone (a blank, a TAB or the line's end after it), as
// TAGWRITE's lookup finds it. An entry owns that line and the indented lines
// right after it (blanks across the name window); descriptions[i] receives what
// they hold, empty for a file without an entry. Every other line (comments,
// headers, free text) belongs to no entry and keeps its place. foreign[i], when
// asked for, receives the texts of the lines after the entry's own that TAGWRITE
// still reads as the description. A line that begins with the name of a file in
// on_disk, when given, ends such a description, as TAGWRITE on the host reads it.
Listing parse_listing(const std::vector<std::string>& lines, std::string tail, const std::vector<std::string>& names,
                      std::vector<Description>& descriptions, std::vector<Description>* foreign = nullptr,
                      const std::set<std::string>* on_disk = nullptr);

// The entry as it is written: the name in column 1 and the description from
// column 14 for a DOS name; any other name as it stands (in double quotes when it
// holds a blank), one blank and the description. Every further line (and the
// rest of a line too long for one listing line) is indented by 13 blanks; an
// empty further line is 13 blanks.
std::vector<std::string> entry_lines(const std::string& name, const Description& description);

// The listing's bytes with CR LF line ends. Entries whose description changed are
// written anew in place; unchanged ones keep their lines; files that got a
// description and had no entry get one: in name order among the entries when the
// listing holds nothing else, else after its last line.
// changed[i] says whether file i's entry is to be written anew (or added).
std::string render_listing(const Listing& listing, const std::vector<std::string>& names,
                           const std::vector<Description>& descriptions, const std::vector<bool>& changed);

// Lines of a description as they read back from a listing: each cut at 255
// characters and a line too long for one listing line split.
Description as_listed(const std::string& name, const Description& description);

}  // namespace filemgr
