#pragma once
// Paths between the sysop, the host and TAGWRITE: folders given in DOS or Linux
// form, the DOS view TAGWRITE gets, and reading a file only when it is a plain one.

#include <string>
#include <vector>

#include "platform/host/file_lock.h"
#include "tools/filemgr/letter_case.h"

namespace filemgr {

bool has_drive(const std::string& path);

// The host folder for a path given in DOS or Linux form, absolute; empty when it
// names no folder.
std::string host_folder(const std::string& given);
// The folder as TAGWRITE sees it: the drive form the sysop typed, else the host
// folder in DOS view; always ending in a backslash.
std::string dos_folder(const std::string& given, const std::string& host_folder_path);

// Why TAGWRITE cannot be given the place the sysop gave (real_path: where filemgr
// found it): a backslash in a name on its real path, which TAGWRITE's DOS view
// reads as a separator, so that it would name another place; or a given path
// whose backslash a Linux name holds, so that it names two places. Empty when
// it can.
std::string beyond_dos_view(const std::string& given, const std::string& real_path);

// The folder's FILES.BBS, whatever its letter case, found in that very folder.
std::string listing_in(const std::string& folder);

// Every entry of the folder whose name equals name ignoring letter case.
std::vector<std::string> entries_like(const std::string& folder, const std::string& name);

enum class FileState { plain, missing, not_plain, unreadable, others_link };

struct PlainFile {
    FileState state = FileState::missing;
    std::string bytes;
    std::string why;                    // what stands there ("a FIFO (named pipe)", ...) or the error
    host_files::FileIdentity identity;  // of the file read
    bool through_link = false;          // the path is a symbolic link to it
};

// Reads a whole plain file without ever waiting on a FIFO or device. A symbolic
// link is followed only when its owner owns what it leads to, or is root (the
// kernel's rule for links in shared folders): a link someone made in a folder
// they own never carries a walk run by root into a file that user cannot read
// (others_link, and why names the link, both owners and the rule).
PlainFile read_plain_file(const std::string& path);

}  // namespace filemgr
