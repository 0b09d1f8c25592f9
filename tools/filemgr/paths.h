#pragma once
// Paths between the sysop, the host and TAGWRITE: folders given in DOS or Linux
// form, the DOS view TAGWRITE gets, and reading a file only when it is a plain one.

#include <string>
#include <vector>

namespace filemgr {

std::string upper(std::string s);
bool has_drive(const std::string& path);

// The host folder for a path given in DOS or Linux form, absolute; empty when it
// names no folder.
std::string host_folder(const std::string& given);
// The folder as TAGWRITE sees it: the drive form the sysop typed, else the host
// folder in DOS view; always ending in a backslash.
std::string dos_folder(const std::string& given, const std::string& host_folder_path);

// Every entry of the folder whose name equals name ignoring letter case.
std::vector<std::string> entries_like(const std::string& folder, const std::string& name);

enum class FileState { plain, missing, not_plain, unreadable };
// Reads a whole plain file (a link to one is fine) without ever waiting on a FIFO
// or device. Otherwise why says what stands there ("a FIFO (named pipe)", ...).
FileState read_plain_file(const std::string& path, std::string& bytes, std::string& why);

}  // namespace filemgr
