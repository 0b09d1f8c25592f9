/*
 * Sorts the entries of one folder into names a walk can take and names left out with a reason.
 * scan_area works in two passes: the first reads the directory and tests each name by itself, the
 * second compares the names that passed with one another, which needs the whole set. The naming
 * mode picks the 8.3 test or the looser one for host names, and both answer with an empty string
 * for a name that passes. Folders, FILES.BBS and entries whose type cannot be learned are dropped
 * without a record.
 */
#include "tools/filemgr/area_scan.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/host/cp437.h"
#include "platform/host/file_replace.h"
#include "tools/filemgr/paths.h"

namespace filemgr {
namespace {

bool dos_name_character(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    // strchr also finds the zero that ends its string, so without the first test a zero byte would
    // count as allowed.
    return c != '\0' && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

bool valid_utf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        std::size_t length = static_cast<unsigned char>(s[i]) < 0x80 ? 1 : host::utf8_sequence_length(s, i);
        // A length of 0 has to return at once: added to i, it would keep the loop on the same byte
        // for good.
        if (length == 0) return false;
        i += length;
    }
    return true;
}

// U+0080 to U+009F, the C1 controls: a terminal acts on them (U+009B opens a
// control sequence as ESC [ does). The name is valid UTF-8.
bool holds_c1_control(const std::string& s) {
    // In valid UTF-8 the byte C2 only leads a two-byte character, so C2 9B is U+009B, while C2 A0
    // (U+00A0) passes.
    for (std::size_t i = 0; i + 1 < s.size(); ++i)
        if (static_cast<unsigned char>(s[i]) == 0xC2 && static_cast<unsigned char>(s[i + 1]) <= 0x9F) return true;
    return false;
}

// Names that differ from another one only in letter case.
std::set<std::string> case_twins(const std::vector<std::string>& names) {
    std::map<std::string, int> seen;
    for (const std::string& name : names) ++seen[upper(name)];
    std::set<std::string> twins;
    // Each spelling of a twin goes in, not just the later ones: Read.me and READ.ME are both
    // returned.
    for (const std::string& name : names)
        if (seen[upper(name)] > 1) twins.insert(name);
    return twins;
}

}  // namespace

std::string not_8_3(const std::string& name) {
    // The split is at the first dot, so a second dot lands in the extension and is refused: A.B.C
    // gives A and B.C. Without a dot the whole name is the base.
    std::size_t dot = name.find('.');
    std::string base = name.substr(0, dot), extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || extension.size() > 3 || extension.find('.') != std::string::npos ||
        (dot != std::string::npos && extension.empty()))
        return "does not fit 8.3";
    for (char c : base + extension)
        if (!dos_name_character(c)) return "holds a character DOS names cannot";
    static const std::set<std::string> devices{"CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};
    // Only the base is compared, so NUL.TXT is refused like NUL.
    if (devices.count(upper(base))) return "is a DOS device name";
    return "";
}

std::string not_walkable(const std::string& name) {
    for (char c : name) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127) return "holds a control character";
    }
    if (name.find('"') != std::string::npos) return "holds a double quote, which FILES.BBS uses to quote names";
    // TAGWRITE sees paths as DOS does, where a backslash separates folders.
    if (name.find('\\') != std::string::npos) return "holds a backslash, which TAGWRITE reads as a folder separator";
    // Must come before the C1 test, which takes byte pairs for characters.
    if (!valid_utf8(name)) return "is not valid UTF-8";
    if (holds_c1_control(name)) return "holds a control character";
    return "";
}

AreaScan scan_area(const std::string& folder, Naming naming, std::size_t room) {
    AreaScan scan;
    std::vector<std::string> walkable;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return scan;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == ".." || upper(name) == "FILES.BBS") continue;
        // The folder's own record of each entry's type spares a large area one
        // lstat a name; a file system that keeps none answers DT_UNKNOWN.
        mode_t type = DTTOIF(entry->d_type);
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st;
            if (lstat((folder + "/" + name).c_str(), &st) != 0) continue;
            type = st.st_mode & S_IFMT;
        }
        if (S_ISDIR(type)) continue;
        // A symbolic link keeps its own type here, as lstat does not follow it, so it is left out
        // even when it leads to a regular file.
        if (!S_ISREG(type)) {
            scan.left_out.push_back({name, "is not a regular file"});
            continue;
        }
        // Recorded before the name is judged, so the regular files left out below are in the set
        // too.
        scan.names_on_disk.insert(name);
        std::string why = host_files::is_temporary_name(name) ? "is a temporary file of an unfinished write"
                          : naming == Naming::dos_names    ? not_8_3(name)
                                                           : not_walkable(name);
        if (why.empty() && name.size() > room) why = "is too long: with the area's path it passes the 255 characters of a path";
        if (!why.empty()) scan.left_out.push_back({name, why});
        else walkable.push_back(name);
    }
    closedir(dir);

    // Only names that passed are compared: a file already left out makes no twin of one that
    // stays.
    std::set<std::string> twins = case_twins(walkable);
    std::vector<std::string> shown;
    shown.reserve(walkable.size());
    for (const std::string& name : walkable) {
        if (naming == Naming::dos_names) {
            if (twins.count(name)) {
                scan.left_out.push_back({name, "differs from another name only in letter case"});
                continue;
            }
            shown.push_back(upper(name));
        } else {
            shown.push_back(name);  // as it is on disk: capitals would name another file there
        }
    }
    // The names are sorted, not the records, which are large.
    std::sort(shown.begin(), shown.end());
    scan.files.resize(shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) scan.files[i].name = std::move(shown[i]);
    std::sort(scan.left_out.begin(), scan.left_out.end(), [](const LeftOut& a, const LeftOut& b) { return a.host_name < b.host_name; });
    return scan;
}

}  // namespace filemgr
