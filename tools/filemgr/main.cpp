// filemgr: plays, for one file area, the part of RA's file manager that TAGWRITE
// relies on. It keeps a cursor on a file, starts TAGWRITE with the file's path and
// the hotkey number, obeys the keys TAGWRITE leaves in the BIOS data area, and
// writes the descriptions it so obtains into the area's FILES.BBS.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "platform/host/host_paths.h"
#include "platform/host/parent_watch.h"
#include "platform/host/scratch_folder.h"
#include "shared/config_block.h"
#include "shared/text.h"
#include "tools/filemgr/bios_keys.h"
#include "tools/filemgr/describe.h"
#include "tools/filemgr/display.h"
#include "tools/filemgr/listing_write.h"
#include "tools/filemgr/options.h"
#include "tools/filemgr/paths.h"
#include "tools/filemgr/ra_claim.h"
#include "tools/filemgr/summary.h"
#include "tools/filemgr/tagwrite_run.h"
#include "tools/filemgr/walk.h"
#include "tools/filemgr/walk_setup.h"

namespace {

using namespace filemgr;

// An archiver's command tail holds the path, a few letters before it and
// " file_id.diz desc.sdi" after it, within DOS's 126 characters.
constexpr std::size_t archiver_path_length = 99;

int say(int code, const std::string& message) {
    std::fprintf(stderr, "filemgr: %s\n", show_host(message).c_str());  // names in it print harmlessly
    return code;
}


// Why FILES.BBS cannot be used, in words; doing: what filemgr does with it only
// as a plain file ("reads and writes", "shows").
std::string not_a_listing(const std::string& path, FileState state, const std::string& why, const std::string& doing) {
    // Callers deal with plain and missing first; the default branch words every other state as a
    // read error.
    switch (state) {
        case FileState::not_plain:
            return show_host(path) + " is " + why + ", not a file; filemgr " + doing + " FILES.BBS only as a plain file";
        case FileState::others_link: return show_host(path) + " is " + why + "; it is left alone";
        default: return "cannot read " + show_host(path) + ": " + why;
    }
}

int show_listing(const std::string& area) {
    std::string path = listing_in(area);
    PlainFile file = read_plain_file(path);
    if (file.state == FileState::missing) return say(exit_not_done, show_host(area) + " has no FILES.BBS");
    if (file.state != FileState::plain) return say(exit_not_done, not_a_listing(path, file.state, file.why, "shows"));
    std::string tail;
    for (const std::string& line : split_lines(file.bytes, tail)) std::printf("%s\n", show_dos(line).c_str());
    return 0;
}

// Length cuts an archiver's command line (the archive's path, a few letters
// before it and " file_id.diz desc.sdi" after it): a warning, since TAGWRITE
// itself still gets the whole path and leaves such an archive to the listings.
void warn_about_archiver_paths(const Walk& walk) {
    const std::string& folder = walk.area_for_tagwrite;
    // With 99 characters for the path and 12 for the name, a folder of 87 characters still fits
    // and one of 88 brings the warning. Only 8.3 naming is checked, as the 12 holds for no other
    // names.
    if (walk.options.naming == Naming::dos_names && folder.size() + longest_dos_name > archiver_path_length)
        say(0, "warning: the area's path " + show_host(walk.options.area) + " is " + std::to_string(folder.size()) +
                   " characters long, so an archiver's command line (126 characters at most on DOS) cuts it. " +
                   drive_advice(walk.area));
}

constexpr std::string_view scratch_kind = "filemgr-";

// As many runs at once as asked, else one a core; one where runs cannot be told
// apart, or where TAGWRITE may start the sysop's editor, which needs the terminal.
std::size_t job_count(const Walk& walk) {
    if (walk.options.jobs == 1 || !runs_can_overlap()) return 1;
    ConfigBlock block;
    Text program = host::dos_view(walk.tagwrite);
    if (read_config_block(program, block) && config_text(block.editor_name).size() > 0) return 1;
    if (walk.options.jobs > 1) return static_cast<std::size_t>(walk.options.jobs);
    unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? cores : 1;
}

// Every file, or with --new those that have no entry in FILES.BBS yet.
std::vector<std::size_t> files_to_walk(const Walk& walk, const Listing& listing) {
    std::vector<bool> has_entry(walk.files.size(), false);
    for (const ListingBlock& block : listing.blocks)
        if (block.owner >= 0) has_entry[static_cast<std::size_t>(block.owner)] = true;
    std::vector<std::size_t> todo;
    for (std::size_t i = 0; i < walk.files.size(); ++i)
        if (!walk.options.only_new || !has_entry[i]) todo.push_back(i);
    return todo;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--describe") return describe_files(argc - 1, argv + 1);
    Walk walk;
    switch (parse_options(argc, argv, walk.options)) {
        case Parsed::help_shown: return 0;
        case Parsed::wrong: return exit_refused;
        case Parsed::walk: break;
    }
    const Options& options = walk.options;
    catch_stop_signals();
    walk.area = host_folder(options.area);
    if (walk.area.empty()) return say(exit_refused, show_host(options.area) + " is not a folder");
    if (options.show) return show_listing(walk.area);
    if (std::string why = beyond_dos_view(options.area, walk.area); !why.empty()) return say(exit_refused, "the area: " + why);

    walk.area_for_tagwrite = dos_folder(options.area, walk.area);
    if (walk.area_for_tagwrite.size() + longest_dos_name > Text::capacity)
        return say(exit_refused, "the area's path " + show_host(options.area) + " is " +
                                     std::to_string(walk.area_for_tagwrite.size()) +
                                     " characters long: with a file's name, TAGWRITE's argument would pass 255 characters "
                                     "and be cut, and filemgr never acts on a cut path. " + drive_advice(walk.area));

    std::string tagwrite_given = options.tagwrite.empty() ? program_beside_self(argv[0], "TAGWRITE.EXE") : options.tagwrite;
    std::string refused = find_tagwrite(tagwrite_given, walk.tagwrite);
    if (!refused.empty()) return say(exit_refused, refused);

    // A private folder for the walk's RA folders and BIOS data areas; one that a
    // killed walk left is removed here.
    host_files::remove_abandoned_scratch_folders(scratch_kind);
    host_files::ScratchFolder scratch(scratch_kind);
    if (!scratch.ok()) return say(exit_not_done, std::string("cannot make a private folder: ") + std::strerror(errno));

    // RA's folder: named, else the RA variable, else a private one for each job.
    std::string ra_given = options.ra.empty() && std::getenv("RA") ? std::getenv("RA") : options.ra;
    std::size_t jobs = ra_given.empty() ? job_count(walk) : 1;
    std::vector<std::unique_ptr<RaClaim>> claims;
    SetUpFailure failure;
    if (!set_up_jobs(walk, scratch.path(), ra_given, jobs, claims, failure)) return say(failure.exit_code, failure.message);

    walk.listing_path = listing_in(walk.area);
    remove_stale_writes(walk.listing_path);
    AreaScan scan = scan_area(walk.area, options.naming, Text::capacity - walk.area_for_tagwrite.size());
    walk.files = std::move(scan.files);
    walk.left_out = std::move(scan.left_out);
    walk.names_on_disk = std::move(scan.names_on_disk);
    for (AreaFile& file : walk.files) file.dos_path = walk.area_for_tagwrite + file.name;
    ListingRead read = read_listing(walk.listing_path, walk.files, &walk.names_on_disk);
    if (read.state != FileState::plain && read.state != FileState::missing)
        return say(exit_not_done, not_a_listing(walk.listing_path, read.state, read.why, "reads and writes"));
    warn_about_archiver_paths(walk);
    walk.todo = files_to_walk(walk, read.listing);
    if (walk.jobs.size() > walk.todo.size() && !walk.todo.empty()) walk.jobs.resize(walk.todo.size());

    for (Job& job : walk.jobs) job.witness.start(walk.area, job.ra);
    auto started = std::chrono::steady_clock::now();
    walk_area(walk);
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    for (const Job& job : walk.jobs)
        for (const std::string& path : {job.marker_path(), job.buffer_path()}) unlink(path.c_str());

    if (options.dry_run)
        for (const AreaFile& file : walk.files)
            for (const std::string& line : entry_lines(file.name, file.now)) std::printf("%s\n", show_dos(line).c_str());
    WriteCounts counts;
    std::string error;
    bool written = options.dry_run || write_changes(walk.listing_path, read.identity, walk.files, &walk.names_on_disk, counts, error);
    print_summary(walk, elapsed);
    if (!written) say(0, error);
    if (options.dry_run) std::printf("Dry run: FILES.BBS is left as it was\n");
    else if (written && counts.changed + counts.added > 0)
        std::printf("FILES.BBS: %zu %s changed, %zu added\n", counts.changed, counts.changed == 1 ? "entry" : "entries", counts.added);
    else if (written) std::printf("FILES.BBS: nothing to change\n");
    if (!walk.stopped.empty()) {
        say(0, "stopped: " + walk.stopped);
        say(0, written ? "FILES.BBS holds every description obtained before the stop" : "FILES.BBS is left as it was");
        return walk.interrupted ? exit_interrupted : exit_not_done;
    }
    return written && !files_not_done(walk) ? 0 : exit_not_done;
}
