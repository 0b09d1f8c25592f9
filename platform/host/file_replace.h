#pragma once
// The one way every program on the host replaces a file: a private temporary file
// in the same folder, written, flushed to disk and renamed over the old one, so a
// crash, a full disk or a file-size limit leaves the old file or the new one,
// whole. Writers of one file take turns through its FileLock (file_lock.h).

#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/host/file_lock.h"

namespace host_files {

// Temporary files are named "." + the file's name + "." + random letters + this
// suffix: no DOS 8.3 name starts with a dot or has two, so nothing that walks a
// file area can take one for an area file.
inline constexpr std::string_view temporary_suffix = ".tw-tmp";
bool is_temporary_name(std::string_view name);

// What a symbolic link standing at the path means.
enum class AtLink {
    replace_target,  // the file it names is replaced and the link stays (a shared listing stays shared)
    replace_link,    // the link itself is replaced by the new file (output into a folder others can write)
};

// Whether the new file is flushed to disk before and after the rename: the
// sysop's files are; a scratch file that another program reads at once and
// deletes (an adapter's FILE_ID.DIZ) need not be, and is still never written
// through a link nor seen half-written.
enum class Durability { flushed, scratch };

// A new file of the temporary pattern beside host_path, created exclusively (never
// through a link, never an existing file) with mode 0600; -1 with errno set when it
// cannot be. The caller fills it and renames it into place, or removes it.
int create_temporary_beside(const std::string& host_path, std::string& temporary);
// 0666 less the umask: the mode of a file new to its folder.
mode_t new_file_mode();

// Replaces the file at host_path with bytes, or creates it. Mode bits and owner of
// an existing file are kept (the owner as far as the user may). A target that is
// not a plain file (folder, FIFO, device, link to nothing) is refused. On failure
// error names the file and the reason, and the old file is untouched. Takes the
// file's lock for the time of the write unless this process holds it already.
// expected: the file the caller read at host_path under that lock (FileIdentity{}
// for none there); when the path leads elsewhere once the write holds the lock,
// nothing is written and error says so.
bool replace_file(const std::string& host_path, std::string_view bytes, std::string& error,
                  AtLink at_link = AtLink::replace_target, Durability durability = Durability::flushed,
                  const FileIdentity* expected = nullptr);
// The same with the bytes read from source_fd to its end.
bool replace_file_from(const std::string& host_path, int source_fd, std::string& error,
                       AtLink at_link = AtLink::replace_target, Durability durability = Durability::flushed);

}  // namespace host_files
