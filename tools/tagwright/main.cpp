// tagwright: the one command of an installed Tagwright. Each subcommand hands its
// work to one of the programs installed in the parts folder (filemgr, twsetup,
// TWCONFIG.EXE, make_sample_area), which keep their own options and exit codes.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tagwright_version.h"
#include "tools/tagwright/places.h"
#include "tools/tagwright/run_part.h"

namespace {

using tagwright::become_part;
using tagwright::run_part;
using Arguments = std::vector<std::string>;

constexpr int exit_not_done = 1, exit_usage = 2;

// One row of the table below. main finds it by name and calls run with the arguments that follow
// the command word; command_help compares run to learn whether a part's own help follows.
struct Command {
    const char* name;
    const char* synopsis;
    const char* help;  // printed before the part's own --help, if it has one
    int (*run)(const Arguments& arguments);
};

// The search ends at a bare --, so in "walk -- -h" the -h is passed on as an ordinary argument.
bool asks_help(const Arguments& arguments) {
    for (const std::string& argument : arguments) {
        if (argument == "--") break;
        if (argument == "-h" || argument == "--help") return true;
    }
    return false;
}

// Tests beginnings, so --tagwrite=PATH and -tPATH count as well as the forms with a separate
// value. When it holds, walk adds no configured path of its own.
bool names_tagwrite(const Arguments& arguments) {
    for (const std::string& argument : arguments)
        if (argument.rfind("--tagwrite", 0) == 0 || argument.rfind("-t", 0) == 0) return true;
    return false;
}

int no_configuration() {
    std::fprintf(stderr,
                 "tagwright: no configured TAGWRITE.EXE in %s or %s; run tagwright setup (or tagwright config) "
                 "first\n",
                 tagwright::user_config_dir().c_str(), tagwright::system_config_dir().c_str());
    return exit_not_done;
}

// ---- walk, show, sample: filemgr and make_sample_area as they are --------------

int walk(const Arguments& arguments) {
    Arguments forwarded;
    std::string configured = tagwright::configured_tagwrite();
    if (!names_tagwrite(arguments)) {
        // An absent configuration stops the walk only here, where the user has named no program
        // either.
        if (configured.empty()) return no_configuration();
        forwarded = {"--tagwrite", configured};
    }
    forwarded.insert(forwarded.end(), arguments.begin(), arguments.end());
    // Has to come before become_part: the environment set here survives the exec, while nothing
    // after a successful exec runs in this program.
    tagwright::map_parts_drive();
    return become_part("filemgr", forwarded);
}

// Printing a list needs no configured TAGWRITE.EXE, so unlike walk this looks none up and maps no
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
    bool made = false;  // the copy was just made from the installed programs
};

// copy_file without options refuses an existing destination, so a configured copy that appears
// after prepare's test is reported as an error and not overwritten.
bool copy_program(const std::string& name, const std::string& dir) {
    std::error_code error;
    std::filesystem::copy_file(tagwright::parts_dir() + "/" + name, dir + "/" + name, error);
    if (error) std::fprintf(stderr, "tagwright: cannot copy %s into %s: %s\n", name.c_str(), dir.c_str(), error.message().c_str());
    return !error;
}

// Makes DIR hold TAGWRITE.EXE and TWCONFIG.EXE, copied from the parts when missing.
bool prepare(Target& target) {
    std::error_code error;
    std::filesystem::create_directories(target.dir, error);
    // The error code is tested and not the result, because create_directories also returns false
    // when the folder is already there.
    if (error) {
        std::fprintf(stderr, "tagwright: cannot make %s: %s\n", target.dir.c_str(), error.message().c_str());
        return false;
    }
    for (const char* name : {"TAGWRITE.EXE", "TWCONFIG.EXE"}) {
        // A file already in place is kept as it is, together with the settings written into it.
        if (tagwright::is_file(target.dir + "/" + name)) continue;
        if (!copy_program(name, target.dir)) return false;
        // Only a fresh TAGWRITE.EXE counts as made, since that file holds the settings. Replacing
        // a missing TWCONFIG.EXE alone must not make setup or config put the default archivers
        // back.
        if (std::strcmp(name, "TAGWRITE.EXE") == 0) target.made = true;
    }
    return true;
}

// --system chooses the system-wide copy; it is taken out of the arguments.
Target chosen_target(Arguments& arguments) {
    for (auto it = arguments.begin(); it != arguments.end(); ++it)
        if (*it == "--system") {
            // Erasing makes the iterator invalid, so the function returns at once. A second
            // --system would stay in the arguments: config then refuses it, and setup hands it on
            // to twsetup.
            arguments.erase(it);
            return {tagwright::system_config_dir()};
        }
    return {tagwright::user_config_dir()};
}

// Chooses only between "wrote" and "read" in setup's closing message. Any argument that begins
// with -- counts as a change except --show, so "--editor ED" gives true and "--show" alone gives
// false.
bool changes_settings(const Arguments& arguments) {
    for (const std::string& argument : arguments)
        if (argument.rfind("--", 0) == 0 && argument != "--show") return true;
    return false;
}

int setup(const Arguments& given) {
    Arguments settings = given;
    Target target = chosen_target(settings);
    if (!prepare(target)) return exit_not_done;
    Arguments forwarded;
    // A new copy starts with the adapters as its archivers; settings given win.
    if (target.made) forwarded = {"--archivers", tagwright::archivers_setting()};
    // twsetup applies settings in the order given, so a user's --archivers, coming after the
    // default one, replaces it. The program's path goes last, as the one operand twsetup takes.
    forwarded.insert(forwarded.end(), settings.begin(), settings.end());
    forwarded.push_back(target.dir + "/TAGWRITE.EXE");
    // Run as a child and not by exec, because this process must live on to print which file was
    // used.
    int code = run_part("twsetup", forwarded);
    if (code == 0)
        std::printf("tagwright setup: %s %s/TAGWRITE.EXE\n",
                    target.made || changes_settings(settings) ? "wrote" : "read", target.dir.c_str());
    return code;
}

int config(const Arguments& given) {
    Arguments arguments = given;
    Target target = chosen_target(arguments);
    // One --system is already taken out, so whatever remains is unwanted. The test stands before
    // prepare, so a mistyped command makes no folder or copy.
    if (!arguments.empty()) {
        std::fprintf(stderr, "tagwright config: takes no arguments but --system\n");
        return exit_usage;
    }
    if (!prepare(target)) return exit_not_done;
    if (target.made) {
        // A new copy gets its archivers' folder before TWCONFIG.EXE opens it; if twsetup fails,
        // its exit code is passed on and TWCONFIG.EXE is not started.
        int code = run_part("twsetup", {"--archivers", tagwright::archivers_setting(), target.dir + "/TAGWRITE.EXE"});
        if (code != 0) return code;
        std::printf("tagwright config: made %s/TAGWRITE.EXE\n", target.dir.c_str());
    }
    // TWCONFIG.EXE inherits the mapping through the exec, so a T: path in the settings can be
    // reached while it runs.
    tagwright::map_parts_drive();
    return tagwright::become(target.dir + "/TWCONFIG.EXE", {});
}

int where(const Arguments&) {
    std::string configured = tagwright::configured_tagwrite();
    std::printf("parts (adapters, TAGWRITE.EXE, TWCONFIG.EXE)  %s\n", tagwright::parts_dir().c_str());
    std::printf("user settings                                 %s/TAGWRITE.EXE\n", tagwright::user_config_dir().c_str());
    std::printf("system settings                               %s/TAGWRITE.EXE\n", tagwright::system_config_dir().c_str());
    std::printf("walks use                                     %s\n", configured.empty() ? "(none yet: tagwright setup)" : configured.c_str());
    return 0;
}

// usage lists the commands in this order. The help texts of walk and setup end in a blank line
// because command_help lets the part print its own --help right after them.
const Command commands[] = {
    {"walk", "walk [options] AREA", "Describes every file of AREA and writes the descriptions into its FILES.BBS,\n"
     "with the configured TAGWRITE.EXE (the user's, else the system's). These are\n"
     "the options of filemgr, the program that does it:\n\n", walk},
    {"show", "show AREA", "Prints AREA's FILES.BBS as text (code page 437 shown as Unicode).\n", show},
    {"setup", "setup [--system] [settings]", "Writes the settings into the configured TAGWRITE.EXE, made first when missing\n"
     "(its archivers then the adapters); --system: the system-wide one (root only).\n"
     "It says which file it wrote. These are the settings of twsetup, the program\n"
     "that does it:\n\n", setup},
    {"config", "config [--system]", "Opens TWCONFIG.EXE on the configured TAGWRITE.EXE (made first when missing);\n"
     "--system: the system-wide one (root only). Needs a terminal of 80x25 or more.\n", config},
    {"sample", "sample FOLDER", "Makes a sample file area in FOLDER (new or empty) to try a walk on; needs zip,\n"
     "arj, arc, jlha, ImageMagick and sox.\n", sample},
    {"where", "where", "Prints where the parts and the configured TAGWRITE.EXE are.\n", where},
};

void usage(std::FILE* to) {
    std::fputs("Usage: tagwright COMMAND [options] [arguments]\n"
               "Describes the files of RA 2 bulletin-board file areas with TAGWRITE, as RA's\n"
               "file manager would.\n\nCommands:\n", to);
    for (const Command& command : commands) std::fprintf(to, "  tagwright %s\n", command.synopsis);
    std::fputs("\n  -h, --help       this text; tagwright COMMAND --help: the command's\n"
               "  -V, --version    the version\n", to);
}

// Names must match exactly, capitals included. The result points into the constant table, so it
// stays valid for the whole run; nullptr means there is no such command.
const Command* find(const std::string& name) {
    for (const Command& command : commands)
        if (name == command.name) return &command;
    return nullptr;
}

int command_help(const Command& command) {
    std::printf("Usage: tagwright %s\n%s", command.synopsis, command.help);
    // An exec throws away unwritten stdio buffers, so without this flush the text above would be
    // lost whenever stdout is a pipe or a file.
    std::fflush(stdout);
    if (command.run == walk) return become_part("filemgr", {"--help"});
    if (command.run == setup) return become_part("twsetup", {"--help"});
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Arguments arguments(argv + 1, argv + argc);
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
        // An unknown word after help falls through to the search below. "help" itself is not in
        // the table, so that search fails too, and the message names the second word: "help foo"
        // complains about foo.
        const Command* command = find(arguments[1]);
        if (command) return command_help(*command);
    }
    const Command* command = find(first);
    if (!command) {
        std::fprintf(stderr, "tagwright: %s is no command (tagwright --help lists them)\n",
                     first == "help" ? arguments[1].c_str() : first.c_str());
        return exit_usage;
    }
    Arguments rest(arguments.begin() + 1, arguments.end());
    // Looked at before run, so that asking for help on setup or config never makes a folder or
    // copies a program.
    if (asks_help(rest)) return command_help(*command);
    return command->run(rest);
}
