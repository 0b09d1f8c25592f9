/*
 * Watches through inotify what a run touches and then tells where an imported description came
 * from. start sets up the watch, clear empties both the queue and the fields for a new run, and
 * drain moves waiting events into the fields. source_of reads only the fields, so drain must come
 * before it. Without inotify fd stays -1, and the answer rests on the extension and listing_used.
 */
#include "tools/filemgr/witness.h"

#include <sys/inotify.h>
#include <unistd.h>

#include "shared/kinds.h"
#include "tools/filemgr/paths.h"

namespace filemgr {

void Witness::start(const std::string& area, const std::string& ra) {
    fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return;
    // Half a watch counts as none: if either folder cannot be watched, the descriptor is closed
    // and working() turns false.
    if (inotify_add_watch(fd, area.c_str(), IN_OPEN) < 0 || inotify_add_watch(fd, ra.c_str(), IN_CREATE | IN_MOVED_TO) < 0) {
        close(fd);
        fd = -1;
    }
}

void Witness::clear() {
    // Events still queued must be read before the fields are emptied, or they would be counted for
    // the next run.
    drain();
    opened.clear();
    description_file_left = false;
    listing_used = false;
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
            // len counts the zeros that pad the name: FILE_ID.DIZ, 11 letters, usually comes with
            // len 16, so the step is 16 + 16 = 32 bytes.
            p += sizeof(inotify_event) + event->len;
        }
    }
}

namespace {

// TAGWRITE's own reading of the extension on the host: what follows the name's
// last dot, in capitals (movie.webm: WEBM), empty without a dot.
std::string extension_of(const std::string& name) {
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? "" : upper(name.substr(dot + 1));
}

}  // namespace

std::string source_of(const std::string& name, const Witness& witness) {
    std::string extension = extension_of(name);
    if (kinds::row_accompanied_by(extension) != kinds::no_row) return "companion";
    std::uint8_t row = kinds::row_of_extension(extension);
    std::string kind = row == kinds::no_row ? "listing" : kinds::kind_name(kinds::kind_of[row]);
    // Asked before working() because this flag does not depend on inotify.
    if (witness.listing_used) return "listing";
    if (!witness.working()) return kind;
    std::size_t dot = name.find('.');
    std::string stem = dot == std::string::npos ? "" : name.substr(0, dot + 1);
    std::string companion(kinds::companion_of(row));
    if (!stem.empty() && !companion.empty() && witness.opened.count(stem + companion)) return "companion";
    if (witness.description_file_left) return "archive";
    if (row != kinds::no_row && kinds::kind_of[row] == kinds::Kind::archive) return "listing";  // the archive held nothing: an allfiles list
    return kind;
}

std::vector<std::string> every_source() {
    std::vector<std::string> sources;
    // Relies on the kinds being numbered from 0 without gaps, in the order of kind_names, with
    // variants as the end mark.
    for (std::uint8_t kind = 0; kind < static_cast<std::uint8_t>(kinds::Kind::variants); ++kind) {
        sources.push_back(kinds::kind_names[kind]);
        if (kind == static_cast<std::uint8_t>(kinds::Kind::archive)) sources.push_back("companion");
    }
    sources.push_back("listing");
    return sources;
}

}  // namespace filemgr
