#include "platform/host/host_paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace host {
namespace {

bool exists(const std::string& path) {
    struct stat st;
    // lstat does not follow links, so a link to nothing still counts as an existing name.
    return lstat(path.c_str(), &st) == 0;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        // Only ASCII letters are folded; any other byte must match exactly.
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

// The name as written when it exists in folder, else the first entry (byte order)
// that equals it ignoring case, else the name as written.
std::string resolve_name(const std::string& folder, std::string_view name) {
    std::string written(name);
    std::string joined = folder.empty() ? written : (folder.back() == '/' ? folder + written : folder + "/" + written);
    if (name == "." || name == ".." || exists(joined)) return written;
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return written;
    std::string best;
    bool found = false;
    while (dirent* entry = readdir(dir)) {
        std::string_view candidate(entry->d_name);
        // readdir promises no order, so the smallest match is kept: for "readme", "README" wins
        // over "Readme" whichever comes first.
        if (equal_ignoring_case(candidate, name) && (!found || candidate < best)) {
            best = std::string(candidate);
            found = true;
        }
    }
    closedir(dir);
    return found ? best : written;
}

std::string drive_folder(char letter) {
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
    std::string name = "TAGWRIGHT_DRIVE_";
    name += letter;
    const char* value = std::getenv(name.c_str());
    return value ? value : "";
}

bool has_drive(std::string_view path) {
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

}  // namespace

namespace {

// The folders and name of a DOS path, each resolved as written where it exists,
// else ignoring case. When the whole path exists as written, so does every part
// of it, and one lstat answers for all; else the folder above is resolved so (its
// parts do not depend on the name below them) and the name looked for in it.
std::string resolved_path(const std::string& folder_start, std::string_view rest) {
    std::string written = folder_start;
    std::size_t parts = 0;
    for (std::string_view left = rest; !left.empty();) {
        std::size_t cut = left.find_first_of("\\/");
        std::string_view name = left.substr(0, cut);
        left = cut == std::string_view::npos ? std::string_view() : left.substr(cut + 1);
        if (name.empty()) continue;
        if (!written.empty() && written.back() != '/') written += '/';
        written += name;
        ++parts;
    }
    if (parts == 0 || exists(written)) return written;
    // The last name and what stands before it.
    std::size_t end = rest.find_last_not_of("\\/");
    std::size_t start = rest.find_last_of("\\/", end);
    std::string_view name = rest.substr(start == std::string_view::npos ? 0 : start + 1,
                                        start == std::string_view::npos ? end + 1 : end - start);
    std::string folder = resolved_path(folder_start, start == std::string_view::npos ? std::string_view() : rest.substr(0, start));
    std::string resolved = resolve_name(folder, name);
    if (folder.empty()) return resolved;
    return folder.back() == '/' ? folder + resolved : folder + "/" + resolved;
}

}  // namespace

std::string host_path(std::string_view dos_path) {
    std::string folder;  // what is resolved so far; empty means the current directory
    std::string_view rest = dos_path;
    if (has_drive(rest)) {
        folder = drive_folder(rest[0]);
        if (folder.empty()) return "";
        rest.remove_prefix(2);
        if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    } else if (!rest.empty() && (rest[0] == '\\' || rest[0] == '/')) {
        folder.assign(1, '/');  // a one-character assign: GCC 12 misreads the literal form under the sanitizers
    }
    folder = resolved_path(folder, rest);
    if (folder.empty()) return ".";
    // A trailing separator keeps its meaning ("folder itself").
    if (!dos_path.empty() && (dos_path.back() == '\\' || dos_path.back() == '/') && folder.back() != '/') folder += "/";
    return folder;
}

Text dos_view(std::string_view path) {
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        std::string folder = drive_folder(letter);
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        // Letters are tried from A, so when two mapped folders both contain the path, the earlier
        // letter wins.
        if (folder.empty() || path.substr(0, folder.size()) != folder) continue;
        std::string_view rest = path.substr(folder.size());
        // The match must end at a whole name: with "/srv/c" mapped, "/srv/cd" leaves "d" and is
        // not on that drive.
        if (!rest.empty() && rest[0] != '/' && folder != "/") continue;
        Text text;
        text.push_back(letter).push_back(':');
        // The drive's folder itself becomes "C:\"; a rest such as "/x" brings its own separator.
        if (rest.empty() || rest[0] != '/') text.push_back('\\');
        for (char c : rest) text.push_back(c == '/' ? '\\' : c);
        return text;
    }
    Text text;
    for (char c : path) text.push_back(c == '/' ? '\\' : c);
    return text;
}

}  // namespace host
