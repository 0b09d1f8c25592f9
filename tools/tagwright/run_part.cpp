/*
 * Starts other programs, either in place of this process or as a child that is waited for, and
 * turns a failed start or a fatal signal into an exit code. It also settles how TAGWRITE reaches
 * the adapters: by their folder when that fits the block's text field, else by a drive that an
 * environment variable maps. A caller starting a program that relies on the drive calls
 * map_parts_drive first, since the program inherits the environment as it stands then.
 */
#include "tools/tagwright/run_part.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "tools/filemgr/display.h"
#include "tools/tagwright/places.h"

namespace tagwright {
namespace {

constexpr std::size_t block_text_capacity = 40;  // a text field of TAGWRITE's block
constexpr const char* parts_drive_variable = "TAGWRIGHT_DRIVE_T";
constexpr const char* parts_drive = "T:\\";

// Holds pointers into the caller's strings, which must stay alive and unchanged until execv. The
// closing null is how execv finds the end.
std::vector<char*> argv_of(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// The extra character is the closing backslash twsetup adds: a folder of 39 characters fits, one
// of 40 goes by the drive.
bool parts_dir_fits_block() { return parts_dir().size() + 1 <= block_text_capacity; }

// The folder the user's variable maps the parts' drive to; empty when none (an
// empty value maps nothing).
std::string users_parts_drive() {
    const char* value = std::getenv(parts_drive_variable);
    return value ? value : "";
}

// Adding 32 gives the small letter, so t: matches like T:, whatever follows the colon.
bool names_parts_drive(const Text& archivers) {
    std::string_view path = archivers.view();
    return path.size() >= 2 && path[1] == ':' && (path[0] == parts_drive[0] || path[0] == parts_drive[0] + 32);
}

bool same_folder(const std::string& a, const std::string& b) {
    std::error_code error;
    // Compares the folders themselves, so a symbolic link to the same one matches; a folder that
    // cannot be looked up counts as different.
    return std::filesystem::equivalent(a, b, error) && !error;
}

}  // namespace

int become(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv = argv_of(program, arguments);
    execv(program.c_str(), argv.data());
    std::fprintf(stderr, "tagwright: cannot start %s: %s\n", filemgr::show_host(program).c_str(), std::strerror(errno));
    // The shell's convention: 127 for a program not found, 126 for one that cannot be run.
    return errno == ENOENT ? 127 : 126;
}

int become_part(const std::string& name, const std::vector<std::string>& arguments) {
    return become(parts_dir() + "/" + name, arguments);
}

int run_part(const std::string& name, const std::vector<std::string>& arguments) {
    // Puts this process's pending output ahead of the child's.
    std::fflush(nullptr);
    pid_t child = fork();
    if (child < 0) {
        std::fprintf(stderr, "tagwright: cannot start %s: %s\n", filemgr::show_host(name).c_str(), std::strerror(errno));
        return 1;
    }
    // _exit leaves the stdio buffers and exit handlers copied from the parent alone.
    if (child == 0) _exit(become_part(name, arguments));
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return 1;
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

std::string archivers_setting() { return parts_dir_fits_block() ? parts_dir() : parts_drive; }

void map_parts_drive() {
    // A mapping the user has set is kept, and archivers_drive_is_parts judges it.
    if (!parts_dir_fits_block() && users_parts_drive().empty()) setenv(parts_drive_variable, parts_dir().c_str(), 1);
}

bool archivers_drive_is_parts(const ConfigBlock& block, const std::string& copy) {
    std::string users = users_parts_drive();
    Text archivers = config_text(block.archivers_path);
    if (parts_dir_fits_block() || users.empty() || !names_parts_drive(archivers) || same_folder(users, parts_dir()))
        return true;
    std::fprintf(stderr,
                 "tagwright: %s takes its archivers from drive %c:, which stands for the adapters in %s, "
                 "but your %s=%s names another folder, whose programs would run as the adapters.\n"
                 "Walk without %s (tagwright maps it), or give the copy other archivers "
                 "(tagwright setup --archivers DIR).\n",
                 filemgr::show_host(copy).c_str(), parts_drive[0], filemgr::show_host(parts_dir()).c_str(),
                 parts_drive_variable, filemgr::show_host(users).c_str(), parts_drive_variable);
    return false;
}

}  // namespace tagwright
