/*
 * Derives folders from the location of the running executable and from the user's environment.
 * own_dir is the base for both parts_dir and system_config_dir, while configured_tagwrite tries
 * the two settings folders in turn, the user's first. Nothing is cached: each call looks at the
 * environment or the file system again.
 */
#include "tools/tagwright/places.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace tagwright {
namespace {

namespace fs = std::filesystem;

fs::path own_dir() {
    std::error_code error;
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    // When the link cannot be read, the current folder stands in for the program's own.
    return error ? fs::current_path() : self.parent_path();
}

std::string lexically_clean(const fs::path& path) { return path.lexically_normal().string(); }

std::string without_trailing_slash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

bool is_file(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string parts_dir() {
    fs::path installed = own_dir() / TAGWRIGHT_PARTS_RELATIVE;
    // The presence of filemgr is what marks the installed layout.
    if (is_file((installed / "filemgr").string())) return without_trailing_slash(lexically_clean(installed));
    return own_dir().string();
}

std::string user_config_dir() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // The XDG rule: a relative XDG_CONFIG_HOME is to be ignored.
    if (xdg && xdg[0] == '/') return lexically_clean(fs::path(xdg) / "tagwright");
    const char* home = std::getenv("HOME");
    return lexically_clean(fs::path(home && *home ? home : "/") / ".config" / "tagwright");
}

std::string system_config_dir() {
    // From /usr/bin the ".." normalizes to "/usr/", so the slash must go before the comparison
    // below can match.
    std::string prefix = without_trailing_slash(lexically_clean(own_dir() / ".."));
    // As GNU installs do: a program in /usr keeps its system settings in /etc.
    if (prefix == "/usr") return "/etc/tagwright";
    return prefix + "/etc/tagwright";
}

std::string configured_tagwrite() {
    for (const std::string& dir : {user_config_dir(), system_config_dir()})
        if (is_file(dir + "/TAGWRITE.EXE")) return dir + "/TAGWRITE.EXE";
    return "";
}

}  // namespace tagwright
