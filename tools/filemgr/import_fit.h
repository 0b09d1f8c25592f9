#pragma once
// Taking TAGWRITE's description for a file without losing any of the sysop's
// text. TAGWRITE reads 255 characters of the description buffer's first line, a
// tag it puts in front is cut with the line at 255, and filemgr reads 255
// characters of each imported line: for an entry with a longer line, what comes
// back is cut. filemgr then puts the tag in front of the whole line itself, keeps
// the entry as it stands when TAGWRITE changed nothing it could see, and keeps it
// too, reported, when it cannot tell what TAGWRITE changed.

#include <string>

#include "tools/filemgr/area_scan.h"

namespace filemgr {

// TAGWRITE's import, file.now (its lines after the foreign ones were dropped),
// weighed against what was exported. True when this settled the file's new
// description (file.now, and file.in_front or file.kept_whole set); false when
// the import is to be taken as any other.
bool settle_cut_import(AreaFile& file, const Description& exported);

}  // namespace filemgr
