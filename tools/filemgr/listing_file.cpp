#include "tools/filemgr/listing_file.h"

#include <algorithm>
#include <utility>

#include "shared/file_manager_contract.h"
#include "shared/text.h"
#include "tagwrite/listing_rules.h"
#include "tools/filemgr/entry_owners.h"
#include "tools/filemgr/entry_text.h"

namespace filemgr {
namespace {

constexpr char carriage_return = 13, line_feed = 10, end_of_file = 26;
constexpr std::size_t name_width = 13;
// A listing line is read up to 255 characters; the description starts at column 14.
constexpr std::size_t room_per_line = Text::capacity - name_width;

Text as_text(const std::string& line) { return Text(std::string_view(line).substr(0, Text::capacity)); }

}  // namespace

std::vector<std::string> split_lines(const std::string& bytes, std::string& tail) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < bytes.size() && bytes[at] != end_of_file) {
        std::size_t end = bytes.find_first_of(std::string{carriage_return, line_feed, end_of_file}, at);
        if (end == std::string::npos) end = bytes.size();
        lines.push_back(bytes.substr(at, end - at));
        at = end;
        if (at >= bytes.size() || bytes[at] == end_of_file) break;
        if (bytes[at] == carriage_return && at + 1 < bytes.size() && bytes[at + 1] == line_feed) ++at;
        ++at;
    }
    tail = at < bytes.size() ? bytes.substr(at) : std::string();
    return lines;
}

namespace {

// Whether TAGWRITE, on the host, reads the line as the entry of a file beside the
// one whose description it is reading, which ends that description.
bool names_a_file(const std::string& line, const std::set<std::string>* on_disk) {
    if (!on_disk) return false;
    std::string_view name = leading_name(line, files_bbs_default_columns);
    return !name.empty() && on_disk->count(std::string(name)) > 0;
}

// The name as a listing writes it: in double quotes when it holds a blank.
std::string written_name(const std::string& name) {
    return contract::name_needs_quotes(name) ? "\"" + name + "\"" : name;
}

// The name as its entry begins: a DOS name padded to the description column,
// any other name as written and one blank.
std::string entry_prefix(const std::string& name) {
    if (contract::has_dos_name_shape(name)) {
        std::string padded = name;
        padded.resize(std::max(name.size(), name_width), ' ');
        return padded;
    }
    return written_name(name) + " ";
}

// The characters DOS allows in a name besides letters and digits.
bool is_dos_sign(unsigned char c) {
    return c != 0 && std::string_view("!#$%&'()-@^_`{}~").find(static_cast<char>(c)) != std::string_view::npos;
}

// Whether the line reads as a file's entry, whether or not that file is still
// in the area: a name with an extension (or a quoted one) in column 1, or an
// 8.3 name without one in capitals with its description from column 14, as DOS
// BBSes list README. A header, a comment or free text does not begin so.
bool is_entry_shaped(const std::string& line) {
    std::string_view name = leading_name(line, files_bbs_default_columns);
    if (name.empty()) return false;
    if (line[0] == '"') return true;
    auto first = static_cast<unsigned char>(name[0]);
    bool letter_or_digit =
        (first >= '0' && first <= '9') || ((first | 0x20) >= 'a' && (first | 0x20) <= 'z') || first >= 0x80;
    // A name may begin with a sign (!README.TXT sorts first), but then it holds
    // only what DOS allows, so that "-=[ Games ]=-" stays a header.
    bool dos_characters = true;
    for (char c : name) {
        auto b = static_cast<unsigned char>(c);
        dos_characters =
            dos_characters && ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || b >= 0x80 || is_dos_sign(b) || b == '.');
    }
    if (!letter_or_digit && !(is_dos_sign(first) && (first == '_' || dos_characters))) return false;
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return dos_characters && name.size() <= 8 && line.size() > name_width && line[name_width] != ' ' &&
               line.find_first_not_of(' ', name.size()) == name_width;
    return dot + 1 < name.size() && name.find_first_of(":*?<>|") == std::string_view::npos;
}

// A block of lines that no file of the area owns but that holds only entries of
// files no longer there, with their indented lines.
bool holds_only_stale_entries(const ListingBlock& block) {
    if (block.lines.empty() || !is_entry_shaped(block.lines.front())) return false;
    for (const std::string& line : block.lines)
        if (!is_entry_shaped(line) &&
            classify_continuation(as_text(line), files_bbs_default_columns) != ContinuationKind::indented)
            return false;
    return true;
}

// A block of empty lines (or blanks alone): neither a header, a comment nor free
// text, so a FILES.BBS of entries that ends in one is still of entries only.
bool holds_only_empty_lines(const ListingBlock& block) {
    for (const std::string& line : block.lines)
        if (line.find_first_not_of(" \t") != std::string::npos) return false;
    return !block.lines.empty();
}

void append_split(std::vector<std::string>& out, const std::string& first_prefix, const std::string& text) {
    const std::string indent(name_width, ' ');
    // A long name leaves less of its entry line; TAGWRITE reads 255 characters of it.
    std::size_t at = std::min(room_after(first_prefix.size()), text.size());
    out.push_back(first_prefix + text.substr(0, at));
    for (; at < text.size(); at += room_per_line) out.push_back(indent + text.substr(at, room_per_line));
}

// A first line that a long name leaves too little room for stands whole on the
// next line (cut only where no line could hold it), so that no tag at its start is
// split, and TAGWRITE finds it again as it wrote it.
bool stands_below(const std::string& name, const std::string& first_line) {
    std::size_t room = room_after(entry_prefix(name).size());
    return room < room_per_line && first_line.size() > room;
}

}  // namespace

bool is_empty(const Description& description) {
    return description.empty() || (description.size() == 1 && description[0].empty());
}

Listing parse_listing(const std::vector<std::string>& lines, std::string tail, const std::vector<std::string>& names,
                      std::vector<Description>& descriptions, std::vector<Description>* foreign,
                      const std::set<std::string>* on_disk) {
    EntryOwners owners(names, lines, on_disk);
    descriptions.assign(names.size(), Description());
    if (foreign) foreign->assign(names.size(), Description());

    Listing listing;
    listing.tail = std::move(tail);
    int entry = -1;            // the block whose own lines the next line may continue
    std::vector<int> readers;  // files whose description TAGWRITE would still be reading
    for (const std::string& line : lines) {
        Text text = as_text(line);
        ContinuationKind kind = readers.empty() ? ContinuationKind::none : classify_continuation(text, files_bbs_default_columns);
        if (kind == ContinuationKind::free_text && names_a_file(line, on_disk)) kind = ContinuationKind::none;
        if (kind == ContinuationKind::none) readers.clear();
        std::string continued = kind == ContinuationKind::none ? std::string()
                                    : std::string(continuation_text(text, kind, files_bbs_default_columns).view());
        int own = entry >= 0 ? listing.blocks[static_cast<std::size_t>(entry)].owner : -1;
        for (int reader : readers)
            if (foreign && !(reader == own && kind == ContinuationKind::indented))
                (*foreign)[static_cast<std::size_t>(reader)].push_back(continued);
        if (own >= 0 && kind == ContinuationKind::indented) {
            listing.blocks[static_cast<std::size_t>(entry)].lines.push_back(line);
            descriptions[static_cast<std::size_t>(own)].push_back(whole_indented_text(line));
            continue;
        }
        entry = -1;
        int owner = owners.owner_of(line);
        if (owner >= 0) {
            // TAGWRITE looks a name up at its first line, wherever that stands.
            owners.take(owner);
            listing.blocks.push_back({{line}, owner});
            descriptions[static_cast<std::size_t>(owner)].push_back(whole_entry_text(line, std::string(entry_spelling(line))));
            entry = static_cast<int>(listing.blocks.size()) - 1;
            readers.push_back(owner);
        } else if (!listing.blocks.empty() && listing.blocks.back().owner < 0) {
            listing.blocks.back().lines.push_back(line);
        } else {
            listing.blocks.push_back({{line}, -1});
        }
    }
    for (const ListingBlock& block : listing.blocks)
        if (block.owner >= 0 && description_starts_below(block.lines, std::string(entry_spelling(block.lines[0]))))
            descriptions[static_cast<std::size_t>(block.owner)].erase(descriptions[static_cast<std::size_t>(block.owner)].begin());
    return listing;
}

std::vector<std::string> entry_lines(const std::string& name, const Description& description) {
    std::vector<std::string> out;
    if (is_empty(description)) {
        out.push_back(written_name(name));
        return out;
    }
    for (std::size_t i = 0; i < description.size(); ++i) {
        const std::string& line = description[i];
        std::string prefix = i == 0 ? entry_prefix(name) : std::string(name_width, ' ');
        if (i == 0 && (line.empty() || stands_below(name, line))) {
            out.push_back(written_name(name));
            if (line.empty()) continue;
            prefix = std::string(name_width, ' ');
        }
        append_split(out, prefix, line);
    }
    return out;
}

Description as_listed(const std::string& name, const Description& description) {
    Description listed;
    if (is_empty(description)) return listed;
    std::vector<std::string> lines = entry_lines(name, description);
    // Read back as TAGWRITE reads the entry: its first line by the name's rule, the
    // others from the description column.
    for (std::size_t i = 0; i < lines.size(); ++i)
        listed.push_back(i == 0 ? std::string(listing_entry_text(as_text(lines[0]), Text(name), files_bbs_default_columns).view())
                                : lines[i].size() > name_width ? lines[i].substr(name_width) : std::string());
    // A long name's description read back loses its leading blanks: one of blanks alone is none.
    if (is_empty(listed)) listed.clear();
    return listed;
}

std::string render_listing(const Listing& listing, const std::vector<std::string>& names,
                           const std::vector<Description>& descriptions, const std::vector<bool>& changed) {
    // In a listing of entries only, new entries go in name order among them: in
    // front of the first entry whose name sorts after theirs and that surely ends
    // the description above it, the rest after the last entry. A listing with
    // headers, comments or free text gets them after its last line, as a BBS adds
    // uploads, so that none lands between a header or comment and its entries.
    std::vector<bool> owned(names.size(), false);
    for (const ListingBlock& block : listing.blocks)
        if (block.owner >= 0) owned[static_cast<std::size_t>(block.owner)] = true;
    std::vector<int> added;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (!owned[i] && changed[i] && !is_empty(descriptions[i])) added.push_back(static_cast<int>(i));
    std::sort(added.begin(), added.end(), [&](int a, int b) { return names[static_cast<std::size_t>(a)] < names[static_cast<std::size_t>(b)]; });

    // An entry of a file that is gone (deleted, moved to a CD) is still an entry;
    // so is an empty line no header; the new ones then go in among the area's own
    // entries, after the last of them.
    bool entries_only = true;
    for (const ListingBlock& block : listing.blocks)
        entries_only =
            entries_only && (block.owner >= 0 || holds_only_stale_entries(block) || holds_only_empty_lines(block));
    std::size_t last_entry = listing.blocks.size();
    for (std::size_t b = 0; entries_only && b < listing.blocks.size(); ++b)
        if (listing.blocks[b].owner >= 0) last_entry = b;

    std::string out;
    auto put = [&out](const std::string& line) {
        out += line;
        out += "\r\n";
    };
    auto put_entry = [&](int file) {
        for (const std::string& line : entry_lines(names[static_cast<std::size_t>(file)], descriptions[static_cast<std::size_t>(file)])) put(line);
    };
    std::size_t next_added = 0;
    for (std::size_t b = 0; b < listing.blocks.size(); ++b) {
        const ListingBlock& block = listing.blocks[b];
        if (block.owner >= 0) {
            const std::string& name = names[static_cast<std::size_t>(block.owner)];
            bool ends_above = entries_only &&
                              classify_continuation(as_text(block.lines.front()), files_bbs_default_columns) == ContinuationKind::none;
            while (ends_above && next_added < added.size() && names[static_cast<std::size_t>(added[next_added])] < name)
                put_entry(added[next_added++]);
            if (changed[static_cast<std::size_t>(block.owner)]) put_entry(block.owner);
            else
                for (const std::string& line : block.lines) put(line);
        } else {
            for (const std::string& line : block.lines) put(line);
        }
        if (b == last_entry)
            while (next_added < added.size()) put_entry(added[next_added++]);
    }
    while (next_added < added.size()) put_entry(added[next_added++]);
    out += listing.tail;
    return out;
}

}  // namespace filemgr
