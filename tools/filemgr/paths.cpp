/*
 * Turns the folders a sysop types into absolute host paths and DOS paths, and reads a file only
 * once it is known to be a plain one. host_folder answers an empty string for failure, while in
 * beyond_dos_view an empty string means there is nothing to object to. read_plain_file opens first
 * and judges afterwards: open_as_found settles whether the path is a link, then the type and owner
 * are taken from the open descriptor, so the bytes read come from the very file that was checked.
 */
#include "tools/filemgr/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/host/file_basics.h"
#include "platform/host/host_paths.h"
#include "tools/filemgr/display.h"

namespace filemgr {

bool has_drive(const std::string& path) {
    // The cast matters: isalpha on a negative char is undefined, and a path may hold bytes above
    // 127. "C:" alone counts as having a drive.
    return path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

std::string host_folder(const std::string& given) {
    std::string mapped = host::host_path(given);
    if (mapped.empty()) return "";
    // realpath resolves every link and fails on a path that does not exist, so the check below
    // sees the final target. It allocates its answer, which must be freed here.
    char* real = realpath(mapped.c_str(), nullptr);
    if (!real) return "";
    std::string result = real;
    std::free(real);
    struct stat st;
    return stat(result.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? result : "";
}

std::string dos_folder(const std::string& given, const std::string& host_folder_path) {
    // A path typed with a drive keeps its own form, and host_folder_path is then not looked at:
    // C:/files ends up as C:\files\.
    std::string shown = has_drive(given) ? given : std::string(host::dos_view(host_folder_path).view());
    for (char& c : shown)
        if (c == '/') c = '\\';
    // A path that already ends in a backslash, such as C:\, does not get a second one.
    if (shown.empty() || shown.back() != '\\') shown += '\\';
    return shown;
}

std::string beyond_dos_view(const std::string& given, const std::string& real_path) {
    if (real_path.find('\\') != std::string::npos)
        return show_host(real_path) + " holds a backslash in a name, which TAGWRITE reads as a folder separator: it "
                                      "would name another place. Rename it without the backslash";
    // Given with a backslash that a Linux name holds: the sysop may mean that one.
    if (given.find('\\') == std::string::npos || has_drive(given)) return "";
    // The path goes to realpath as typed, without host_path, so a backslash counts as an ordinary
    // character of a Linux name. If nothing has that name, only the DOS reading is left.
    char* literal = realpath(given.c_str(), nullptr);
    if (!literal) return "";
    std::string other = literal;
    std::free(literal);
    // Both readings may lead to the same place, through a link for example; then there is nothing
    // to choose between.
    if (other == real_path) return "";
    return show_host(given) + " names two places: " + show_host(other) + " as a Linux path, and " + show_host(real_path) +
           " as TAGWRITE reads a backslash. Give the one meant with slashes; one whose name holds a backslash cannot be walked";
}

std::string listing_in(const std::string& folder) {
    const std::string name = "FILES.BBS";
    std::vector<std::string> found = entries_like(folder, name);
    // readdir promises no order, so sorting keeps the choice the same from run to run. With
    // files.bbs and Files.bbs present, Files.bbs wins, as capitals sort first.
    std::sort(found.begin(), found.end());
    // As the host's DOS view finds it: the name as written, else the first in byte order.
    bool exact = std::find(found.begin(), found.end(), name) != found.end();
    // With no match at all the upper-case name is returned, so the path may name a file that does
    // not exist.
    return folder + "/" + (exact || found.empty() ? name : found.front());
}

std::vector<std::string> entries_like(const std::string& folder, const std::string& name) {
    std::vector<std::string> found;
    // A folder that cannot be opened gives an empty list, which the caller cannot tell from a
    // folder without a match.
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (upper(entry->d_name) == upper(name)) found.emplace_back(entry->d_name);
        closedir(dir);
    }
    return found;
}

namespace {

std::string kind_of_file(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO (named pipe)";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a plain file";
}

std::string owner_name(uid_t uid) {
    char buffer[4096];
    passwd entry, *found = nullptr;
    std::string number = "uid " + std::to_string(uid);
    // An unknown uid is not an error to getpwuid_r: it returns 0 and leaves found null, so both
    // are tested. The name lives in buffer and is copied before returning.
    if (getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) != 0 || !found) return number;
    return std::string(found->pw_name) + " (" + number + ")";
}

// The kernel's rule for links in folders others can write (protected_symlinks):
// a link is trusted as far as its owner is.
bool link_may_lead_to(const struct stat& link, const struct stat& target) {
    return link.st_uid == 0 || link.st_uid == target.st_uid;
}

// The file an open descriptor reads, for messages.
std::string opened_name(int fd, const std::string& fallback) {
    char name[4096];
    std::string proc = "/proc/self/fd/" + std::to_string(fd);
    // readlink adds no terminating null, so the string is built from the length it returns.
    ssize_t n = readlink(proc.c_str(), name, sizeof name);
    return n > 0 ? show_host(std::string(name, static_cast<std::size_t>(n))) : "what " + show_host(fallback) + " names";
}

// Opens path for reading, following it only when lstat saw a link there (link
// holds what lstat saw): a link put in place after that look is not followed
// unseen but looked at once more. -1 with file's state and why set when it
// cannot be opened.
int open_as_found(const std::string& path, PlainFile& file, struct stat& link) {
    // The second round is for a link that appears between lstat and open: O_NOFOLLOW fails with
    // ELOOP, and the next lstat records it as a link.
    for (int look = 0; look < 2; ++look) {
        if (lstat(path.c_str(), &link) != 0) {
            if (errno == ENOENT) return -1;  // missing, as file says already
            file.state = FileState::unreadable;
            file.why = std::strerror(errno);
            return -1;
        }
        file.through_link = S_ISLNK(link.st_mode);
        // O_NONBLOCK keeps the open from waiting for a writer on a FIFO, and O_NOCTTY keeps a
        // terminal from becoming the controlling one.
        int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (file.through_link ? 0 : O_NOFOLLOW));
        if (fd >= 0) return fd;
        if (errno == ELOOP && !file.through_link) continue;
        // ENOENT after lstat saw an ordinary entry means it was removed in between, so it is
        // missing; after lstat saw a link, the link dangles, which is not_plain.
        file.state = errno == ENOENT && !file.through_link ? FileState::missing
                     : errno == ENOENT                     ? FileState::not_plain
                                                           : FileState::unreadable;
        file.why = errno == ENOENT ? std::string("a link to nothing") : std::strerror(errno);
        return -1;
    }
    file.state = FileState::unreadable;
    file.why = "it keeps changing between a file and a symbolic link";
    return -1;
}

}  // namespace

PlainFile read_plain_file(const std::string& path) {
    PlainFile file;
    struct stat link {};
    int fd = open_as_found(path, file, link);
    if (fd < 0) return file;
    struct stat st {};
    // Type and owner are checked before any byte is read, so a device is never read from.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        file.state = FileState::not_plain;
        file.why = kind_of_file(st.st_mode);
    } else if (file.through_link && !link_may_lead_to(link, st)) {
        file.state = FileState::others_link;
        file.why = "a symbolic link owned by " + owner_name(link.st_uid) + " to " + opened_name(fd, path) +
                   ", which belongs to " + owner_name(st.st_uid) +
                   ": filemgr follows a link only to a file of the link's own owner, or a link of root's";
    } else if (int failed = host_files::read_to_end(fd, file.bytes); failed == 0) {
        file.state = FileState::plain;
        file.identity = {st.st_dev, st.st_ino};
    } else {
        file.state = FileState::unreadable;
        file.why = std::strerror(failed);
    }
    // Every outcome after a successful open comes through here, so the descriptor is closed once.
    close(fd);
    return file;
}

}  // namespace filemgr
