#include "tools/filemgr/witness.h"

#include <sys/inotify.h>
#include <unistd.h>

#include "shared/file_manager_contract.h"
#include "tools/filemgr/paths.h"

namespace filemgr {

void Witness::start(const std::string& area, const std::string& ra) {
    fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return;
    if (inotify_add_watch(fd, area.c_str(), IN_OPEN) < 0 || inotify_add_watch(fd, ra.c_str(), IN_CREATE | IN_MOVED_TO) < 0) {
        close(fd);
        fd = -1;
    }
}

void Witness::clear() {
    drain();
    opened.clear();
    description_file_left = false;
}

void Witness::drain() {
    if (fd < 0) return;
    alignas(inotify_event) char events[16384];
    for (;;) {
        ssize_t got = read(fd, events, sizeof events);
        if (got <= 0) return;
        for (char* p = events; p < events + got;) {
            auto* event = reinterpret_cast<inotify_event*>(p);
            if (event->len > 0) {
                std::string name = upper(event->name);
                if (event->mask & IN_OPEN) opened.insert(name);
                if ((event->mask & (IN_CREATE | IN_MOVED_TO)) && (name == "FILE_ID.DIZ" || name == "DESC.SDI"))
                    description_file_left = true;
            }
            p += sizeof(inotify_event) + event->len;
        }
    }
}

namespace {

// TAGWRITE's own reading of the extension: the last three characters, in capitals.
std::string extension_of(const std::string& name) { return upper(name.size() >= 3 ? name.substr(name.size() - 3) : name); }

// What TAGWRITE makes of each extension, row by row of the shared extension names.
constexpr const char* kind_by_extension[contract::extension_count] = {
    "archive", "archive", "picture", "archive", "picture", "archive", "archive", "archive", "module", "archive",
    "picture", "archive", "picture", "archive", "archive", "picture", "sound",   "sound",   "archive", "archive"};

bool extension_is(const std::string& extension, const char* shared_name) {
    for (std::size_t i = 0; i < 3; ++i)
        if (shared_name[i] != 'x' && extension.size() == 3 && extension[i] != shared_name[i]) return false;
    return extension.size() == 3;
}

std::string kind_of(const std::string& name) {
    std::string extension = extension_of(name);
    if (extension == "ADS" || extension == "SDA") return "companion";
    for (std::size_t row = 0; row < contract::extension_count; ++row)
        if (extension_is(extension, contract::extension_names[row])) return kind_by_extension[row];
    return "listing";
}

}  // namespace

std::string source_of(const std::string& name, const Witness& witness) {
    std::string kind = kind_of(name);
    if (kind == "companion" || !witness.working()) return kind;
    std::size_t dot = name.find('.');
    std::string stem = dot == std::string::npos ? "" : name.substr(0, dot + 1);
    std::string extension = extension_of(name);
    if (!stem.empty() && ((extension == "LHA" && witness.opened.count(stem + "ADS")) ||
                          (extension == "SDN" && witness.opened.count(stem + "SDA"))))
        return "companion";
    if (witness.opened.count("FILES.BBS")) return "listing";
    if (witness.description_file_left) return "archive";
    if (kind == "archive") return "listing";  // the archive held nothing: an allfiles list
    return kind;
}

}  // namespace filemgr
