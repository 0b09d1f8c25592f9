/*
 * Prints the result of a walk to standard output: totals, counts by description source, the files
 * left out, then notices on single files. print_summary only reads the walk, and files_not_done
 * reduces some of the same per-file flags to one yes or no.
 */
#include "tools/filemgr/summary.h"

#include <cstdio>
#include <map>
#include <vector>

#include "tools/filemgr/display.h"
#include "tools/filemgr/witness.h"

namespace filemgr {

void print_summary(const Walk& walk, double elapsed) {
    std::map<std::string, std::size_t> counts;
    // A file not walked is counted under no source; one walked without an import counts as
    // unchanged, whatever its source field holds.
    for (const AreaFile& file : walk.files)
        if (file.walked) ++counts[file.imported ? file.source : "unchanged"];
    // The test on done avoids dividing by zero when no file ended. 40 files in 10 s give 250 ms a
    // file.
    std::printf("%zu of %zu files walked in %.1f s (%.0f ms a file)\n", walk.done, walk.todo.size(), elapsed,
                walk.done ? 1000 * elapsed / static_cast<double>(walk.done) : 0.0);
    if (walk.todo.size() < walk.files.size())
        std::printf("  %zu more %s an entry already and %s not walked (--new)\n", walk.files.size() - walk.todo.size(),
                    walk.files.size() - walk.todo.size() == 1 ? "has" : "have",
                    walk.files.size() - walk.todo.size() == 1 ? "was" : "were");
    std::vector<std::string> sources = every_source();
    sources.push_back("unchanged");
    // The order is that of every_source, not the map's. Looking up a source that no file had adds
    // it with 0, so its line is still printed.
    for (const std::string& source : sources) std::printf("  %-10s %zu\n", source.c_str(), counts[source]);
    std::printf("  %-10s %zu\n", "left out", walk.left_out.size());
    for (const LeftOut& out : walk.left_out) std::printf("    %s %s\n", show_host(out.host_name).c_str(), out.why.c_str());
    for (const AreaFile& file : walk.files) {
        const std::string shown = show_host(file.name);
        if (file.kept_whole)
            std::printf("  %s: its entry in FILES.BBS holds a line longer than the 255 characters TAGWRITE reads, and "
                        "what TAGWRITE gave back cannot be told apart from what it cut; the entry was kept as it is\n",
                        shown.c_str());
        if (file.respelled)
            std::printf("  %s: its entry in FILES.BBS named it %s; it now names it as the file is spelled\n", shown.c_str(),
                        show_host(file.listed_as).c_str());
        if (file.capped)
            std::printf("  %s: its description was longer than %zu lines or %zu KB; the rest was dropped\n", shown.c_str(),
                        description_line_limit, description_byte_limit / 1024);
        if (file.looks_like_placeholder)
            std::printf("  %s: its description looks like the placeholder to TAGWRITE (13 characters starting with "
                        "the name); it was kept as it is, not described\n",
                        shown.c_str());
        if (file.write_failed)
            std::printf("  %s: TAGWRITE could not write its description (its message says why); the entry was "
                        "kept as it was\n",
                        shown.c_str());
        if (file.edited_meanwhile)
            std::printf("  %s: its entry in FILES.BBS was edited during the walk; the edit was kept and the walk's "
                        "description dropped\n",
                        shown.c_str());
    }
}

bool files_not_done(const Walk& walk) {
    // respelled and capped do not count here, since such an entry was still written or taken, if
    // shortened; nor do the files in left_out.
    for (const AreaFile& file : walk.files)
        if (file.looks_like_placeholder || file.edited_meanwhile || file.write_failed || file.kept_whole) return true;
    return false;
}

}  // namespace filemgr
