#pragma once
// Reading the area's FILES.BBS at the start of a walk, and writing the walk's
// changes into it at the end: under the file's lock, into FILES.BBS as it is at
// that moment (a line someone added meanwhile stays), through the host's one safe
// replace (the old file or the new one, whole, whatever happens).

#include <cstddef>
#include <string>
#include <vector>

#include "tools/filemgr/area_scan.h"
#include "tools/filemgr/listing_file.h"
#include "tools/filemgr/paths.h"

namespace filemgr {

struct ListingRead {
    FileState state = FileState::missing;
    std::string why;                    // for a state other than plain and missing: what stands there, or the error
    host_files::FileIdentity identity;  // of the FILES.BBS read; none ({}) when there was none
    Listing listing;
};

// Reads FILES.BBS and gives each file its entry's description (before, now) and
// the lines TAGWRITE reads after it (foreign).
// on_disk: every file's name in the area, which TAGWRITE takes as an entry's start.
ListingRead read_listing(const std::string& path, std::vector<AreaFile>& files, const std::set<std::string>* on_disk);

// Removes what a killed write of FILES.BBS left beside it (temporary files the
// host's replace names so that no walk takes them for area files), under the
// file's lock, so no write at work loses its file. Waits for no one.
void remove_stale_writes(const std::string& path);

struct WriteCounts {
    std::size_t changed = 0, added = 0, kept_edit = 0;
};

// Applies the walk's changes (imported descriptions that differ from what the
// file's entry held) to FILES.BBS as it is now. A file whose entry was edited
// since the walk read it keeps the edit (edited_meanwhile is set). A FILES.BBS
// that is a symbolic link now is written through only when it leads to the file
// the walk read at its start (read_at_start, the identity read_listing gave).
// False, with error naming the file and the reason, when FILES.BBS could not be
// written; it is then left as it was.
bool write_changes(const std::string& path, const host_files::FileIdentity& read_at_start, std::vector<AreaFile>& files,
                   const std::set<std::string>* on_disk, WriteCounts& counts, std::string& error);

}  // namespace filemgr
