/*
 * Loads the descriptions an area's listing holds and later merges changed ones back into it.
 * read_listing puts the same text into each file's before and now; write_changes picks the
 * imported files whose now has come to differ and parses the listing afresh under its lock. There
 * before is the yardstick: an entry that no longer matches it was edited in between and stays.
 * Block owners are indexes into the files vector whose names went into the parse, so its order
 * must hold while a Listing is in use.
 */
#include "tools/filemgr/listing_write.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host/file_replace.h"
#include "shared/text.h"
#include "tools/filemgr/entry_owners.h"
#include "tools/filemgr/entry_text.h"
#include "tools/filemgr/display.h"

namespace filemgr {
namespace {

std::vector<std::string> names_of(const std::vector<AreaFile>& files) {
    std::vector<std::string> names;
    names.reserve(files.size());
    for (const AreaFile& file : files) names.push_back(file.name);
    return names;
}

// Both sides go through as_listed, so text that differs only in what a listing would cut or split
// is no change.
bool differs(const AreaFile& file) {
    return file.imported && as_listed(file.name, file.now) != as_listed(file.name, file.before);
}

// Why FILES.BBS as it stands now cannot take the walk's changes; empty when it can.
std::string unwritable(const std::string& path, const PlainFile& now, const host_files::FileIdentity& read_at_start) {
    std::string shown = show_host(path);
    switch (now.state) {
        case FileState::not_plain: return shown + " is " + now.why + ", not a file";
        case FileState::others_link: return shown + " is " + now.why;
        case FileState::unreadable: return shown + ": " + now.why;
        // An absent listing is not refused for being absent; it goes on to the link check as a
        // plain one does.
        case FileState::plain:
        case FileState::missing: break;
    }
    // Whoever can change the area's folder can point a link anywhere; a plain file
    // put there (an editor saving by rename) is only ever the area's own.
    if (now.through_link && now.identity != read_at_start)
        return shown + " became a symbolic link to another file during the walk; filemgr writes through a link only "
                       "into the FILES.BBS it read at the walk's start";
    return "";
}

// Entries that change in their own lines rather than written anew: a tag put in
// front of an entry with lines longer than 255 characters (every byte of them
// kept), and a name respelled as the file spells it. A file whose entry is
// written anew gets its own spelling anyway.
void keep_entries_whole(Listing& listing, std::vector<AreaFile>& files, std::vector<bool>& changed, WriteCounts& counts) {
    for (ListingBlock& block : listing.blocks) {
        if (block.owner < 0) continue;
        std::size_t i = static_cast<std::size_t>(block.owner);
        AreaFile& file = files[i];
        std::string spelled(entry_spelling(block.lines.front()));
        file.respelled = spelled != file.name;
        if (changed[i]) {
            // When the tag cannot be put in front, the entry stays marked and is written anew,
            // which respells it anyway. When it can, the block already holds the new lines, and
            // clearing the mark makes render_listing keep them.
            if (file.in_front.empty() || !put_in_front(block.lines, spelled, file.in_front)) continue;
            changed[i] = false;  // counted as changed already
        } else if (file.respelled) {
            // Only the name changes here, which write_changes has not counted. An entry kept for
            // someone's edit can come this way too and then counts under both kept_edit and
            // changed.
            ++counts.changed;
        }
        respell_entry(block.lines.front(), file.name);
    }
}

}  // namespace

void remove_stale_writes(const std::string& path) {
    host_files::FileLock lock(path, host_files::FileLock::Wait::not_at_all);
    if (!lock.held()) return;
    std::size_t slash = path.rfind('/');
    std::string folder = path.substr(0, slash), prefix = "." + path.substr(slash + 1) + ".";
    // Names are gathered first and removed after closedir, since what readdir returns is
    // unspecified once the folder changes under it.
    std::vector<std::string> stale;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name.rfind(prefix, 0) == 0 && host_files::is_temporary_name(name)) stale.push_back(name);
        }
        closedir(dir);
    }
    for (const std::string& name : stale) {
        struct stat st;
        std::string file = folder + "/" + name;
        // lstat does not follow links, so a symbolic link with such a name is no regular file and
        // stays.
        if (lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(file.c_str());
    }
}

ListingRead read_listing(const std::string& path, std::vector<AreaFile>& files, const std::set<std::string>* on_disk) {
    ListingRead read;
    PlainFile file = read_plain_file(path);
    read.state = file.state;
    read.why = file.why;
    read.identity = file.identity;
    std::vector<Description> descriptions, foreign;
    std::string tail;
    std::vector<std::string> lines;
    // In any other state the parse below still runs, on no lines, so that descriptions and foreign
    // get their element for each file.
    if (read.state == FileState::plain) lines = split_lines(file.bytes, tail);
    read.listing = parse_listing(lines, tail, names_of(files), descriptions, &foreign, on_disk);
    for (std::size_t i = 0; i < files.size(); ++i) {
        files[i].before = files[i].now = descriptions[i];
        files[i].foreign = foreign[i];
    }
    for (const ListingBlock& block : read.listing.blocks) {
        if (block.owner < 0) continue;
        AreaFile& owner = files[static_cast<std::size_t>(block.owner)];
        std::string spelled(entry_spelling(block.lines.front()));
        // Left empty when the spelling matches; write_changes takes a filled listed_as as reason
        // enough to open the listing, even with no description changed.
        if (spelled != owner.name) owner.listed_as = spelled;
        for (const std::string& line : block.lines) owner.entry_cut = owner.entry_cut || line.size() > Text::capacity;
    }
    return read;
}

bool write_changes(const std::string& path, const host_files::FileIdentity& read_at_start, std::vector<AreaFile>& files,
                   const std::set<std::string>* on_disk, WriteCounts& counts, std::string& error) {
    counts = WriteCounts();
    bool any = false;
    for (const AreaFile& file : files) any = any || differs(file) || !file.listed_as.empty();
    if (!any) return true;

    host_files::FileLock lock(path);
    if (!lock.held()) {
        error = "cannot write " + show_host(path) + ": " + lock.error();
        return false;
    }
    PlainFile now = read_plain_file(path);
    error = unwritable(path, now, read_at_start);
    if (!error.empty()) {
        error += "; the descriptions obtained are not written";
        return false;
    }
    std::string tail;
    std::vector<std::string> lines = split_lines(now.bytes, tail);
    std::vector<Description> present;
    std::vector<std::string> names = names_of(files);
    Listing listing = parse_listing(lines, tail, names, present, nullptr, on_disk);
    std::vector<bool> owned(files.size(), false), changed(files.size(), false);
    for (const ListingBlock& block : listing.blocks)
        if (block.owner >= 0) owned[static_cast<std::size_t>(block.owner)] = true;
    std::vector<Description> descriptions(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        AreaFile& file = files[i];
        descriptions[i] = present[i];
        if (!differs(file)) continue;
        // Compared as parsed, without as_listed, since both texts come from parse_listing. A file
        // that had no entry at the start and has a described one now fails the test too, so the
        // newcomer's text stays.
        if (present[i] != file.before) {
            file.edited_meanwhile = true;  // someone else's edit wins over the walk's
            ++counts.kept_edit;
            continue;
        }
        // One empty line can differ from no lines, yet both are the empty description, which is no
        // reason to add an entry. An entry that exists may still be emptied.
        if (!owned[i] && is_empty(file.now)) continue;
        changed[i] = true;
        descriptions[i] = file.now;
        ++(owned[i] ? counts.changed : counts.added);
    }
    // Comes after the counting, because it clears marks already counted, and before the test for
    // zero, because a respelled name alone calls for a write.
    keep_entries_whole(listing, files, changed, counts);
    if (counts.changed + counts.added == 0) return true;
    std::string reason;
    // Only into the file just read: the lock does not stop a hand that ignores it.
    if (!host_files::replace_file(path, render_listing(listing, names, descriptions, changed), reason,
                                  host_files::AtLink::replace_target, host_files::Durability::flushed, &now.identity)) {
        // Nothing reached the listing, so the counts and respelled flags must not report changes;
        // edited_meanwhile stays set.
        counts = WriteCounts();
        for (AreaFile& file : files) file.respelled = false;
        error = reason + "; " + show_host(path) + " is left as it was";
        return false;
    }
    return true;
}

}  // namespace filemgr
