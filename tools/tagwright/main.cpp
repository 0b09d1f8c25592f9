// tagwright: the one command of an installed Tagwright. Each subcommand hands its
// work to one of the programs installed in the parts folder (filemgr, twsetup,
// TWCONFIG.EXE, make_sample_area), which keep their own options and exit codes.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tagwright_version.h"
#include "tools/filemgr/display.h"
#include "tools/tagwright/configured_copy.h"
#include "tools/tagwright/places.h"
#include "tools/tagwright/run_part.h"

namespace {

using tagwright::become_part;
using tagwright::run_part;
using Arguments = std::vector<std::string>;

// The same values twsetup gives for work not done (1) and a usage error (2), so a caller reads one
// meaning whichever of the two stopped.
constexpr int exit_not_done = 1, exit_usage = 2;

// One row of the commands table. main looks up the first argument by its exact name, answers help
// and version from the row, and otherwise calls run with the arguments that remain. With a null
// part, help is the complete text and --version is not answered here but passes on to run.
struct Command {
    const char* name;
    const char* synopsis;
    const char* help;  // printed before the part's own --help, if it has one
    int (*run)(const Arguments& arguments);
    const char* part;  // the part whose options it takes, which answers --help and --version
};

// Whether the arguments hold one of the words before any "--".
bool asks(const Arguments& arguments, std::initializer_list<const char*> words) {
    for (const std::string& argument : arguments) {
        // Words behind "--" are operands, so in walk -- --help the last word goes on to filemgr
        // instead of asking for help.
        if (argument == "--") break;
        for (const char* word : words)
            if (argument == word) return true;
    }
    return false;
}

// Matches by prefix, so that the joined forms --tagwrite=FILE and -tFILE count as well as the
// separate ones.
bool names_tagwrite(const Arguments& arguments) {
    for (const std::string& argument : arguments)
        if (argument.rfind("--tagwrite", 0) == 0 || argument.rfind("-t", 0) == 0) return true;
    return false;
}

// ---- walk, show, sample: filemgr and make_sample_area as they are --------------

// The user's settings folder, else the system's when only it holds a copy.
std::string walk_settings_dir() {
    std::string user = tagwright::user_config_dir(), system = tagwright::system_config_dir();
    // With a copy in neither folder the answer is the user's, and that is where ready_copy then
    // makes one.
    if (!tagwright::is_file(user + "/TAGWRITE.EXE") && tagwright::is_file(system + "/TAGWRITE.EXE")) return system;
    return user;
}

// filemgr with the configured TAGWRITE.EXE (made first when there is none), in
// the mode given first.
int with_configured_copy(Arguments forwarded, const Arguments& arguments) {
    // When the caller names a TAGWRITE.EXE, no configured copy is made, checked or reported, and
    // that option travels on with the other arguments.
    if (!names_tagwrite(arguments)) {
        tagwright::ReadyCopy copy;
        if (int code = tagwright::ready_copy(walk_settings_dir(), {}, copy)) return code;
        tagwright::tell_what_was_done(copy);
        // The check needs the block that ready_copy filled in. It has printed its reason by the
        // time it returns false, so only the exit code is left to give.
        if (!tagwright::archivers_drive_is_parts(copy.block, copy.path)) return exit_not_done;
        forwarded.insert(forwarded.end(), {"--tagwrite", copy.path});
    }
    // The mode comes first, then the copy, then the user's words: describe A.ZIP becomes filemgr
    // --describe --tagwrite PATH A.ZIP.
    forwarded.insert(forwarded.end(), arguments.begin(), arguments.end());
    // The mapping is set in this process's environment, which filemgr inherits, so it has to come
    // before become_part.
    tagwright::map_parts_drive();
    return become_part("filemgr", forwarded);
}

int walk(const Arguments& arguments) { return with_configured_copy({}, arguments); }

int describe(const Arguments& arguments) { return with_configured_copy({"--describe"}, arguments); }

// Needs no configured copy, so unlike walk and describe it neither makes one nor maps the parts'
// drive.
int show(const Arguments& arguments) {
    Arguments forwarded{"--show"};
    forwarded.insert(forwarded.end(), arguments.begin(), arguments.end());
    return become_part("filemgr", forwarded);
}

int sample(const Arguments& arguments) { return become_part("make_sample_area", arguments); }

// ---- setup, config: the configured copy of TAGWRITE.EXE ------------------------

struct Target {
    std::string dir;
};

// --system chooses the system-wide copy; it is taken out of the arguments.
Target chosen_target(Arguments& arguments) {
    for (auto it = arguments.begin(); it != arguments.end(); ++it)
        if (*it == "--system") {
            // Erasing invalidates the iterator, so the function returns at once. Only the first
            // --system is taken out; a second one stays in the arguments, and config then rejects
            // it.
            arguments.erase(it);
            return {tagwright::system_config_dir()};
        }
    return {tagwright::user_config_dir()};
}

// Judges by the option words alone: --archivers DIR counts through its first word, while --show by
// itself does not. chosen_target must have taken --system out before, or it would count as a
// change.
bool changes_settings(const Arguments& arguments) {
    for (const std::string& argument : arguments)
        if (argument.rfind("--", 0) == 0 && argument != "--show") return true;
    return false;
}

int setup(const Arguments& given) {
    Arguments settings = given;
    Target target = chosen_target(settings);
    tagwright::ReadyCopy copy;
    // A new copy, or one without settings, gets them with the defaults, in one run of twsetup.
    if (int code = tagwright::ready_copy(target.dir, settings, copy)) return code;
    // Chooses the word of the closing line. A copy just made or given the defaults was written
    // whatever the arguments say, so setup --show reports "wrote" for a missing copy and "read"
    // for a ready one.
    bool writes = copy.was != tagwright::ReadyCopy::Was::ready || changes_settings(settings);
    // In the other two cases ready_copy has already applied the settings, so twsetup runs here
    // only on a copy that was ready. The path goes last, as the one operand twsetup takes.
    // run_part is used rather than become_part because the closing line must still be printed
    // afterwards.
    if (copy.was == tagwright::ReadyCopy::Was::ready) {
        Arguments forwarded = settings;
        forwarded.push_back(copy.path);
        if (int code = run_part("twsetup", forwarded)) return code;
    }
    std::printf("tagwright setup: %s %s\n", writes ? "wrote" : "read", filemgr::show_host(copy.path).c_str());
    return 0;
}

int config(const Arguments& given) {
    Arguments arguments = given;
    Target target = chosen_target(arguments);
    // chosen_target has removed --system, so whatever is left is an error, caught before a copy is
    // made.
    if (!arguments.empty()) {
        std::fprintf(stderr, "tagwright config: takes no arguments but --system\n");
        return exit_usage;
    }
    tagwright::ReadyCopy copy;
    if (int code = tagwright::ready_copy(target.dir, {}, copy)) return code;
    tagwright::tell_what_was_done(copy);
    if (int code = tagwright::ready_twconfig(target.dir)) return code;
    tagwright::map_parts_drive();
    // Starts the TWCONFIG.EXE beside the chosen copy, not the one in the parts folder, hence a
    // full path and become instead of become_part.
    return tagwright::become(target.dir + "/TWCONFIG.EXE", {});
}

// The adapters the build makes, each marked when the parts folder lacks it.
std::string adapters_in(const std::string& parts) {
    std::string listed, names = TAGWRIGHT_ADAPTER_FILES;
    for (std::size_t at = 0; at < names.size();) {
        // The last name has no blank behind it, and min turns npos into the length of the list.
        // For "a b" the names span 0 to 1 and 2 to 3; then at becomes 4 and the loop ends.
        std::size_t blank = std::min(names.find(' ', at), names.size());
        std::string name = names.substr(at, blank - at);
        listed += (listed.empty() ? "" : " ") + name;
        // Tests for execute permission, so a file that is there but cannot be executed by this
        // user is marked missing too.
        if (access((parts + "/" + name).c_str(), X_OK) != 0) listed += " (missing)";
        at = blank + 1;
    }
    return listed;
}

int where(const Arguments&) {
    // configured is empty when neither folder holds a copy, and the last line then says so instead
    // of showing a path.
    std::string configured = tagwright::configured_tagwrite(), parts = tagwright::parts_dir();
    std::printf("parts (adapters, TAGWRITE.EXE, TWCONFIG.EXE)  %s\n", filemgr::show_host(parts).c_str());
    std::printf("archiver adapters there                       %s\n", adapters_in(parts).c_str());
    std::printf("user settings                                 %s/TAGWRITE.EXE\n", filemgr::show_host(tagwright::user_config_dir()).c_str());
    std::printf("system settings                               %s/TAGWRITE.EXE\n", filemgr::show_host(tagwright::system_config_dir()).c_str());
    std::printf("walks use                                     %s\n", configured.empty() ? "(none yet: the first walk, setup or config makes the user's)" : filemgr::show_host(configured).c_str());
    return 0;
}

// usage lists the commands in this order. The help of a row with a part ends in a blank line,
// because the part's own --help output follows it.
const Command commands[] = {
    {"walk", "walk [options] AREA", "Describes every file of AREA and writes the descriptions into its FILES.BBS,\n"
     "with the configured TAGWRITE.EXE: the user's, else the system's; with neither,\n"
     "it first makes the user's with the default settings (as setup does) and says\n"
     "so. A copy whose program is cut short is refused, and so is a walk whose\n"
     "adapters' drive T: the user's TAGWRIGHT_DRIVE_T maps to another folder. These\n"
     "are the options of filemgr, the program that does it:\n\n", walk, "filemgr"},
    {"describe", "describe [options] FILE...",
     "Prints the description a walk would write for each FILE, and changes nothing:\n"
     "for a BBS's upload processor or a script. With the configured TAGWRITE.EXE, as\n"
     "walk. These are the options of filemgr --describe, which does it:\n\n", describe, "filemgr"},
    {"show", "show AREA", "Prints AREA's FILES.BBS as text (code page 437 shown as Unicode).\n", show, nullptr},
    {"setup", "setup [--system] [settings]", "Writes the settings into the configured TAGWRITE.EXE; --system: the\n"
     "system-wide one (root only). A missing copy, or one without settings, gets the\n"
     "adapters as its archivers and then the settings given, complete or not at all:\n"
     "a set-up that fails leaves no copy. It says which file it wrote. These are the\n"
     "settings of twsetup, the program that does it:\n\n", setup, "twsetup"},
    {"config", "config [--system]", "Opens TWCONFIG.EXE on the configured TAGWRITE.EXE (made first with the default\n"
     "settings when missing); --system: the system-wide one (root only). Needs a\n"
     "terminal of 80x25 or more.\n", config, nullptr},
    {"sample", "sample FOLDER", "Makes a sample file area in FOLDER (new or empty) to try a walk on; needs zip,\n"
     "arj, arc, jlha, ImageMagick and sox.\n", sample, nullptr},
    {"where", "where", "Prints where the parts and the configured TAGWRITE.EXE are, and the archiver\n"
     "adapters in the parts folder.\n", where, nullptr},
};

void usage(std::FILE* to) {
    std::fputs("Usage: tagwright COMMAND [options] [arguments]\n"
               "Describes the files of RA 2 bulletin-board file areas with TAGWRITE, as RA's\n"
               "file manager would.\n\nCommands:\n", to);
    for (const Command& command : commands) std::fprintf(to, "  tagwright %s\n", command.synopsis);
    std::fputs("\n  -h, --help       this text; tagwright COMMAND --help: the command's\n"
               "  -V, --version    the version\n", to);
}

const Command* find(const std::string& name) {
    for (const Command& command : commands)
        if (name == command.name) return &command;
    return nullptr;
}

int command_help(const Command& command) {
    std::printf("Usage: tagwright %s\n%s", command.synopsis, command.help);
    // execv discards what stdio still buffers, so without the flush the text above could be lost
    // when stdout is a pipe or a file.
    std::fflush(stdout);
    // walk and describe share filemgr, so the mode goes along to ask for the help of filemgr
    // --describe.
    if (command.run == describe) return become_part(command.part, {"--describe", "--help"});
    return command.part ? become_part(command.part, {"--help"}) : 0;
}

}  // namespace

int main(int argc, char** argv) {
    Arguments arguments(argv + 1, argv + argc);
    // A missing command is a usage error, told on stderr with code 2; the same text asked for by
    // --help goes to stdout with code 0.
    if (arguments.empty()) {
        usage(stderr);
        return exit_usage;
    }
    const std::string& first = arguments.front();
    if (first == "-h" || first == "--help") {
        usage(stdout);
        return 0;
    }
    if (first == "-V" || first == "--version") {
        std::printf("tagwright (Tagwright) %s\n", TAGWRIGHT_VERSION);
        return 0;
    }
    if (first == "help") {
        if (arguments.size() == 1) {
            usage(stdout);
            return 0;
        }
        const Command* command = find(arguments[1]);
        // An unknown name falls through. No row is called help, so the next find fails as well,
        // and the message names arguments[1], which exists because help alone has returned above.
        if (command) return command_help(*command);
    }
    const Command* command = find(first);
    if (!command) {
        std::fprintf(stderr, "tagwright: %s is no command (tagwright --help lists them)\n",
                     filemgr::show_host(first == "help" ? arguments[1] : first).c_str());
        return exit_usage;
    }
    Arguments rest(arguments.begin() + 1, arguments.end());
    // Answered before run is called, so that asking for help on walk, setup or config makes no
    // configured copy.
    if (asks(rest, {"-h", "--help"})) return command_help(*command);
    // The part's version, before anything is made.
    if (command->part && asks(rest, {"--version"})) return become_part(command->part, {"--version"});
    return command->run(rest);
}
