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
#include <string>
#include <vector>

#include "platform/host/host_paths.h"
#include "shared/config_block.h"
#include "shared/text.h"
#include "tools/filemgr/bios_keys.h"
#include "tools/filemgr/display.h"
#include "tools/filemgr/listing_write.h"
#include "tools/filemgr/options.h"
#include "tools/filemgr/paths.h"
#include "tools/filemgr/ra_claim.h"
#include "tools/filemgr/summary.h"
#include "tools/filemgr/tagwrite_run.h"
#include "tools/filemgr/walk.h"

extern char** environ;

namespace {

using namespace filemgr;

constexpr int exit_not_done = 1, exit_refused = 2, exit_interrupted = 130;
// An archiver's command tail holds the path, a few letters before it and
// " file_id.diz desc.sdi" after it, within DOS's 126 characters.
constexpr std::size_t archiver_path_length = 99;
constexpr std::size_t longest_dos_name = 12;

int say(int code, const std::string& message) {
    std::fprintf(stderr, "filemgr: %s\n", show_host(message).c_str());  // names in it print harmlessly
    return code;
}

std::string drive_advice(const std::string& host_folder_path) {
    return "Map a drive letter to it: TAGWRIGHT_DRIVE_F=" + show_host(host_folder_path) + " filemgr ... F:\\";
}

// Why FILES.BBS cannot be used, in words; doing: what filemgr does with it only
// as a plain file ("reads and writes", "shows").
std::string not_a_listing(const std::string& path, FileState state, const std::string& why, const std::string& doing) {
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
    if (walk.options.naming == Naming::dos_names && folder.size() + longest_dos_name > archiver_path_length)
        say(0, "warning: the area's path " + show_host(walk.options.area) + " is " + std::to_string(folder.size()) +
                   " characters long, so an archiver's command line (126 characters at most on DOS) cuts it. " +
                   drive_advice(walk.area));
}

std::string own_folder_program(const char* argv0, const char* name) {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string own = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : argv0;
    return own.substr(0, own.rfind('/') + 1) + name;
}

}  // namespace

int main(int argc, char** argv) {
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

    std::string tagwrite_given = options.tagwrite.empty() ? own_folder_program(argv[0], "TAGWRITE.EXE") : options.tagwrite;
    walk.tagwrite = host::host_path(tagwrite_given);
    if (walk.tagwrite.empty() || access(walk.tagwrite.c_str(), X_OK) != 0)
        return say(exit_refused, "cannot run " + show_host(tagwrite_given));
    if (char* real = realpath(walk.tagwrite.c_str(), nullptr)) {
        walk.tagwrite = real;
        std::free(real);
    }
    if (std::string why = beyond_dos_view(tagwrite_given, walk.tagwrite); !why.empty()) return say(exit_refused, "TAGWRITE: " + why);
    // Past this length TAGWRITE cannot find its own block and would stop every
    // file with its fatal screen.
    if (host::dos_view(walk.tagwrite).size() > own_path_limit)
        return say(exit_refused, "the path of " + show_host(walk.tagwrite) + " passes " + std::to_string(own_path_limit) +
                                     " characters, and TAGWRITE finds its configuration only through a shorter one. "
                                     "Map a drive letter to its folder: TAGWRIGHT_DRIVE_T=" +
                                     show_host(walk.tagwrite.substr(0, walk.tagwrite.rfind('/'))) +
                                     " filemgr --tagwrite T:\\" + walk.tagwrite.substr(walk.tagwrite.rfind('/') + 1) + " ...");

    std::string scratch = (std::filesystem::temp_directory_path() / "filemgr-XXXXXX").string();
    if (!mkdtemp(scratch.data())) return say(exit_not_done, std::string("cannot make a private folder: ") + std::strerror(errno));
    struct Cleanup {
        std::string folder;
        ~Cleanup() {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    } cleanup{scratch};

    // RA's folder: named, else the RA variable, else a private one.
    std::string ra_given = options.ra.empty() && std::getenv("RA") ? std::getenv("RA") : options.ra;
    if (ra_given.empty()) {
        ra_given = scratch + "/RA";
        mkdir(ra_given.c_str(), 0700);
    }
    walk.ra = host_folder(ra_given);
    if (walk.ra.empty()) return say(exit_refused, "RA's folder " + show_host(ra_given) + " does not exist");
    if (walk.ra == walk.area) return say(exit_refused, "RA's folder cannot be the file area itself");
    if (std::string why = beyond_dos_view(ra_given, walk.ra); !why.empty()) return say(exit_refused, "RA's folder: " + why);
    walk.ra_for_tagwrite = dos_folder(ra_given, walk.ra);
    if (walk.ra_for_tagwrite.size() + longest_dos_name > Text::capacity)
        return say(exit_refused, "the path of RA's folder " + show_host(ra_given) + " is too long for TAGWRITE. " +
                                     drive_advice(walk.ra));
    RaClaim claim(walk.ra);
    if (claim.busy())
        return say(exit_not_done, "another walk is using RA's folder " + show_host(ra_given) +
                                      "; one walk at a time per RA folder (give each area's walk its own with --ra)");
    if (!claim.held())
        return say(exit_not_done, "cannot claim RA's folder " + show_host(ra_given) + " (" + claim.error() +
                                      "): RA's folder must be writable");

    walk.bda = scratch + "/BIOSDATA";
    if (!create_boot_area(walk.bda)) return say(exit_not_done, "cannot write " + walk.bda);
    for (char** setting = environ; *setting; ++setting) {
        std::string text = *setting;
        if (text.rfind("RA=", 0) != 0 && text.rfind("TAGWRIGHT_BDA=", 0) != 0) walk.child_environment.push_back(text);
    }
    walk.child_environment.push_back("RA=" + walk.ra_for_tagwrite);
    walk.child_environment.push_back("TAGWRIGHT_BDA=" + walk.bda);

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

    walk.witness.start(walk.area, walk.ra);
    auto started = std::chrono::steady_clock::now();
    walk_area(walk);
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    for (const std::string& path : {walk.marker_path(), walk.buffer_path()}) unlink(path.c_str());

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
