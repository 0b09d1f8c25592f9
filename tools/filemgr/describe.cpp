/*
 * Works out the description a walk would write for each file on the command line and prints the
 * results as text or JSON. describe_files checks all its arguments first and runs nothing when one
 * is refused. Each file then gets a numbered folder inside a private scratch folder, holding
 * symbolic links to the file and its companions and, on request, a copy of a listing, and the
 * ordinary walk runs over that folder with a single job. What the walk leaves in its file record
 * becomes the result. Results are held back until the last file is done, so an interrupted run
 * prints none of them.
 */
#include "tools/filemgr/describe.h"

#include <dirent.h>
#include <fcntl.h>
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/host/file_basics.h"
#include "platform/host/scratch_folder.h"
#include "shared/kinds.h"
#include "shared/text.h"
#include "tools/filemgr/display.h"
#include "tools/filemgr/listing_write.h"
#include "tools/filemgr/paths.h"
#include "tools/filemgr/tagwrite_run.h"
#include "tools/filemgr/walk.h"
#include "tools/filemgr/walk_setup.h"

namespace filemgr {
namespace {

// Both names this run's scratch folder and finds abandoned ones, so the two calls must go on
// sharing it.
constexpr std::string_view scratch_kind = "tagwright-describe-";

struct DescribeOptions {
    // Empty stands for the TAGWRITE.EXE beside the program; an empty listing below means that no
    // listing is consulted.
    std::string tagwrite;
    bool json = false;
    bool utf8 = false;
    std::string listing;
    int time_limit = 300;
    std::vector<std::string> files;
};

// The result for one FILE. As first made it already reads as a failure: describe_one returns it
// unchanged when a step fails, and empty lines are what describe_files turns into the exit code
// for work not done.
struct Described {
    std::string name;
    std::string source = "none";
    std::vector<std::string> lines;  // code page 437, as FILES.BBS holds them
};

void usage(std::FILE* to) {
    std::fputs(
        "Usage: filemgr --describe [options] FILE...\n"
        "Prints the description a walk would write for each FILE, and changes nothing.\n"
        "\n"
        "  -t, --tagwrite FILE  the TAGWRITE.EXE to run (default: the one beside filemgr)\n"
        "  -f, --format F       text (default) or json: one object a file with name,\n"
        "                       source and lines\n"
        "  -u, --utf8           the lines in UTF-8 (default: code page 437, as FILES.BBS\n"
        "                       holds them; json is always UTF-8)\n"
        "  -L, --listing FILE   look each FILE up in this FILES.BBS, as a walk would\n"
        "  -l, --time-limit S   seconds one run of TAGWRITE may take (default 300; 0: none)\n"
        "  -h, --help           this text\n"
        "Exit: 0 every FILE described, 1 some not, 2 a usage error or a FILE that is\n"
        "missing, not a regular file or unreadable.\n",
        to);
}

// For help_shown and wrong the text is already printed, so the caller only has to pick the exit
// code.
enum class DescribeParse { describe, help_shown, wrong };

DescribeParse parse(int argc, char** argv, DescribeOptions& options) {
    static const option long_options[] = {
        {"tagwrite", required_argument, nullptr, 't'}, {"format", required_argument, nullptr, 'f'},
        {"utf8", no_argument, nullptr, 'u'},           {"listing", required_argument, nullptr, 'L'},
        {"time-limit", required_argument, nullptr, 'l'}, {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    // getopt_long keeps its place in a global; setting it to 1 starts at argv[1] even if the
    // arguments were scanned before. With opterr at 0 it prints nothing itself, and the messages
    // below pass the argument through show_host.
    optind = 1;
    opterr = 0;
    for (;;) {
        // The leading colon makes a missing value come back as ':' instead of '?', which lets the
        // two errors have their own messages.
        int option = getopt_long(argc, argv, ":t:f:uL:l:h", long_options, nullptr);
        if (option == -1) break;
        switch (option) {
            case 't': options.tagwrite = optarg; break;
            case 'f':
                if (std::string(optarg) != "text" && std::string(optarg) != "json") {
                    std::fprintf(stderr, "filemgr: the format is text or json\n");
                    return DescribeParse::wrong;
                }
                options.json = std::string(optarg) == "json";
                break;
            case 'u': options.utf8 = true; break;
            case 'L': options.listing = optarg; break;
            case 'l': {
                char* end = nullptr;
                long value = std::strtol(optarg, &end, 10);
                // Empty text and trailing text are both refused: for "30s" strtol stops at the s,
                // so *end is not zero. A number too large for long comes back as the largest long
                // and fails the upper bound, which also keeps the cast to int exact.
                if (!*optarg || *end || value < 0 || value > 86400) {
                    std::fprintf(stderr, "filemgr: the time limit is a number of seconds from 0 to 86400\n");
                    return DescribeParse::wrong;
                }
                options.time_limit = static_cast<int>(value);
                break;
            }
            case 'h': usage(stdout); return DescribeParse::help_shown;
            case ':': std::fprintf(stderr, "filemgr: %s needs a value\n", show_host(argv[optind - 1]).c_str()); return DescribeParse::wrong;
            default: std::fprintf(stderr, "filemgr: unknown option %s\n", show_host(argv[optind - 1]).c_str()); return DescribeParse::wrong;
        }
    }
    // getopt_long has moved the operands behind the options by now, so everything from optind on
    // is a FILE, even when an option was typed after it.
    options.files.assign(argv + optind, argv + argc);
    if (options.files.empty()) {
        usage(stderr);
        return DescribeParse::wrong;
    }
    return DescribeParse::describe;
}

// Why FILE cannot be described at all; empty when it can. Nothing is read that
// could block: a FIFO or a device is refused by its type before any open.
std::string not_describable(const std::string& path) {
    struct stat st;
    // stat follows links, so a link to a regular file is accepted; describe_one resolves it later.
    if (stat(path.c_str(), &st) != 0) return show_host(path) + ": " + std::strerror(errno);
    if (!S_ISREG(st.st_mode)) return show_host(path) + " is not a regular file";
    // The open only tests whether the file can be read, and the descriptor is closed at once.
    // O_NONBLOCK keeps it from waiting should the path have become a FIFO since the stat.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return show_host(path) + " cannot be read: " + std::strerror(errno);
    close(fd);
    return "";
}

std::string name_of(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so a bare name comes back whole.
    return trimmed.substr(trimmed.rfind('/') + 1);
}

// Cuts at the last dot and folds case, so Game.zip and GAME.ADS share the stem GAME; a name
// without a dot is its own stem.
std::string stem_of(const std::string& name) { return upper(name.substr(0, name.rfind('.'))); }

// The file's companions (.ADS, .SDA beside it, whatever their case), which a walk
// would show TAGWRITE as well.
std::vector<std::string> companions_of(const std::string& folder, const std::string& name) {
    std::vector<std::string> found;
    DIR* dir = opendir(folder.c_str());
    // A folder that cannot be listed yields no companions, and the file is still described without
    // them.
    if (!dir) return found;
    while (dirent* entry = readdir(dir)) {
        std::string other = entry->d_name;
        std::size_t dot = other.rfind('.');
        if (other == name || dot == std::string::npos) continue;
        if (kinds::row_accompanied_by(upper(other.substr(dot + 1))) == kinds::no_row) continue;
        struct stat st;
        // The stems are compared first, so stat runs only for an entry that could be a companion.
        if (stem_of(other) == stem_of(name) && stat((folder + "/" + other).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            found.push_back(other);
    }
    closedir(dir);
    return found;
}

// One file described through its own folder in scratch, numbered.
Described describe_one(const DescribeOptions& options, const std::string& tagwrite, const std::string& scratch,
                       std::size_t number, const std::string& path, const std::string& listing_bytes, bool& interrupted) {
    Described described;
    described.name = name_of(path);
    // The link made below needs an absolute target, since a relative one would be looked up from
    // the scratch folder. Companions are also sought beside the resolved file, not beside a link
    // that leads to it.
    std::string real = path;
    if (char* resolved = realpath(path.c_str(), nullptr)) {
        real = resolved;
        std::free(resolved);
    }
    // The number keeps files of the same name apart: a/X.ZIP and b/X.ZIP become F1/X.ZIP and
    // F2/X.ZIP.
    std::string area = scratch + "/F" + std::to_string(number);
    if (mkdir(area.c_str(), 0700) != 0) return described;
    std::string why = not_walkable(described.name);
    std::string area_for_tagwrite = dos_folder(area, area);
    // Measured with the scratch area's path, since that is what TAGWRITE is given; the length of
    // the file's own path does not count.
    if (why.empty() && area_for_tagwrite.size() + described.name.size() > Text::capacity)
        why = "is too long: with a path it passes the 255 characters of a path";
    if (!why.empty()) {
        std::fprintf(stderr, "filemgr: %s %s; it is not described\n", show_host(described.name).c_str(), why.c_str());
        return described;
    }
    Walk walk;
    walk.options.time_limit = options.time_limit;
    walk.area = area;
    walk.area_for_tagwrite = area_for_tagwrite;
    walk.tagwrite = tagwrite;
    walk.print_lines = false;
    std::string folder = real.substr(0, real.rfind('/'));
    std::vector<std::string> shown{described.name};
    for (const std::string& companion : companions_of(folder, name_of(real))) shown.push_back(companion);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // Entry 0 joins the name as typed to the resolved file, and the two names differ when the
        // path was a link. The companions keep their own names.
        std::string target = i == 0 ? real : folder + "/" + shown[i];
        if (symlink(target.c_str(), (area + "/" + shown[i]).c_str()) != 0) return described;
        walk.names_on_disk.insert(shown[i]);
    }
    AreaFile file;
    file.name = described.name;
    file.dos_path = area_for_tagwrite + file.name;
    walk.files.push_back(file);
    walk.todo = {0};
    walk.listing_path = area + "/FILES.BBS";
    if (!options.listing.empty()) {
        // O_EXCL refuses a name that is already there, link or not. When the FILE is itself called
        // FILES.BBS, its link already has this name, and writing through it would overwrite the
        // original.
        int fd = open(walk.listing_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        bool written = fd >= 0 && host_files::write_to_end(fd, listing_bytes.data(), listing_bytes.size()) == 0;
        if (fd >= 0) close(fd);
        if (!written) return described;
        // Comes after walk.files and names_on_disk are filled, as it works on both.
        read_listing(walk.listing_path, walk.files, &walk.names_on_disk);
    }
    // Declared out here so that the claims last until walk_area has returned.
    std::vector<std::unique_ptr<RaClaim>> claims;
    SetUpFailure failure;
    if (!set_up_jobs(walk, scratch, "", 1, claims, failure)) {
        std::fprintf(stderr, "filemgr: %s\n", failure.message.c_str());
        return described;
    }
    // The links lead TAGWRITE's opens to the file's own folder: what it opens is seen there.
    walk.jobs[0].witness.start(folder, walk.jobs[0].ra);
    walk_area(walk);
    const AreaFile& done = walk.files[0];
    if (!done.screen.empty()) std::fputs(done.screen.c_str(), stderr);
    // Noted before the return for a file not walked to its end, so that the caller's loop stops in
    // that case too.
    if (walk.interrupted) interrupted = true;
    if (!walk.stopped.empty() && !walk.interrupted) std::fprintf(stderr, "filemgr: %s\n", walk.stopped.c_str());
    // Without this, a run cut short could pass off a half-made description as the result.
    if (!done.walked) return described;
    described.lines = as_listed(done.name, done.now);
    // Lines that were not imported were in the listing already. With no lines the source stays
    // "none".
    if (!described.lines.empty()) described.source = done.imported ? done.source : "listing";
    return described;
}

void print_text(const DescribeOptions& options, const std::vector<Described>& all) {
    for (const Described& described : all) {
        // Names and indents appear only with several files; for a single FILE the output is its
        // description lines and nothing else.
        if (all.size() > 1) std::printf("%s\n", show_host(described.name).c_str());
        for (const std::string& line : described.lines) {
            // Without --utf8 the code page 437 bytes go out unchanged, ready for a FILES.BBS.
            std::string shown = options.utf8 ? show_dos(line) : line;
            std::printf("%s%s\n", all.size() > 1 ? "  " : "", shown.c_str());
        }
    }
}

void print_json(const std::vector<Described>& all) {
    nlohmann::json out = nlohmann::json::array();
    for (const Described& described : all) {
        // A file with no description still gets its object, with source "none" and an empty array,
        // so the output has one object for each FILE in the order given.
        nlohmann::json lines = nlohmann::json::array();
        for (const std::string& line : described.lines) lines.push_back(show_dos(line));
        out.push_back({{"name", described.name}, {"source", described.source}, {"lines", lines}});
    }
    // A name that is not UTF-8 has its stray bytes shown as U+FFFD.
    std::string text = out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    std::printf("%s\n", text.c_str());
}

}  // namespace

int describe_files(int argc, char** argv) {
    DescribeOptions options;
    switch (parse(argc, argv, options)) {
        case DescribeParse::help_shown: return 0;
        case DescribeParse::wrong: return exit_refused;
        case DescribeParse::describe: break;
    }
    bool refused = false;
    // The loop goes on after a bad FILE, and the listing and TAGWRITE are checked as well, so one
    // run reports all the problems before it gives up.
    for (const std::string& path : options.files) {
        std::string why = not_describable(path);
        if (!why.empty()) {
            std::fprintf(stderr, "filemgr: %s\n", why.c_str());
            refused = true;
        }
    }
    std::string listing_bytes;
    if (!options.listing.empty()) {
        PlainFile listing = read_plain_file(options.listing);
        if (listing.state != FileState::plain) {
            std::fprintf(stderr, "filemgr: the listing %s cannot be read: %s\n", show_host(options.listing).c_str(),
                         listing.state == FileState::missing ? "there is no such file" : listing.why.c_str());
            refused = true;
        }
        // Read once here; describe_one writes these bytes into each file's folder, so the walks
        // work on copies and not on the listing itself.
        listing_bytes = listing.bytes;
    }
    std::string tagwrite;
    // Returns the reason when there is no usable program; an empty string means that tagwrite has
    // been filled in.
    std::string not_found = find_tagwrite(options.tagwrite.empty() ? program_beside_self(argv[0], "TAGWRITE.EXE") : options.tagwrite, tagwrite);
    if (!not_found.empty()) {
        std::fprintf(stderr, "filemgr: %s\n", not_found.c_str());
        refused = true;
    }
    if (refused) return exit_refused;

    catch_stop_signals();
    // Clears leftovers of this kind before this run makes a folder of its own.
    host_files::remove_abandoned_scratch_folders(scratch_kind);
    host_files::ScratchFolder scratch(scratch_kind);
    if (!scratch.ok()) {
        std::fprintf(stderr, "filemgr: cannot make a private folder: %s\n", std::strerror(errno));
        return exit_not_done;
    }
    std::vector<Described> all;
    bool interrupted = false;
    // An interrupt during one file keeps the next from starting.
    for (std::size_t i = 0; i < options.files.size() && !interrupted; ++i)
        all.push_back(describe_one(options, tagwrite, scratch.path(), i + 1, options.files[i], listing_bytes, interrupted));
    if (interrupted) return exit_interrupted;
    if (options.json) print_json(all);
    else print_text(options, all);
    // Looked at after printing, so the descriptions that were found are shown even when one
    // missing description decides the exit code.
    for (const Described& described : all)
        if (described.lines.empty()) return exit_not_done;
    return 0;
}

}  // namespace filemgr
