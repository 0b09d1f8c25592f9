#include "tools/filemgr/area_scan.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "platform/host/file_replace.h"
#include "tools/filemgr/paths.h"

namespace filemgr {
namespace {

bool dos_name_character(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return c != '\0' && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

}  // namespace

std::string not_8_3(const std::string& name) {
    std::size_t dot = name.find('.');
    std::string base = name.substr(0, dot), extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || extension.size() > 3 || extension.find('.') != std::string::npos ||
        (dot != std::string::npos && extension.empty()))
        return "does not fit 8.3";
    for (char c : base + extension)
        if (!dos_name_character(c)) return "holds a character DOS names cannot";
    static const std::set<std::string> devices{"CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};
    if (devices.count(upper(base))) return "is a DOS device name";
    return "";
}

void scan_area(const std::string& folder, std::vector<AreaFile>& files, std::vector<LeftOut>& left_out) {
    std::map<std::string, std::vector<std::string>> by_dos_name;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        // A replace in progress (or one a crash cut short) is no area file.
        if (name == "." || name == ".." || upper(name) == "FILES.BBS" || host_files::is_temporary_name(name)) continue;
        struct stat st;
        if (lstat((folder + "/" + name).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
        if (!S_ISREG(st.st_mode)) {
            left_out.push_back({name, "is not a regular file"});
            continue;
        }
        std::string why = not_8_3(name);
        if (!why.empty()) left_out.push_back({name, why});
        else by_dos_name[upper(name)].push_back(name);
    }
    closedir(dir);
    for (auto& [dos_name, host_names] : by_dos_name) {
        if (host_names.size() > 1) {
            std::sort(host_names.begin(), host_names.end());
            for (const std::string& host_name : host_names)
                left_out.push_back({host_name, "differs from another name only in letter case"});
            continue;
        }
        AreaFile file;
        file.name = dos_name;
        files.push_back(file);
    }
    std::sort(left_out.begin(), left_out.end(), [](const LeftOut& a, const LeftOut& b) { return a.host_name < b.host_name; });
}

}  // namespace filemgr
