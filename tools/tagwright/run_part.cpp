/*
 * Starts other programs, either in place of this process or in a forked child that is waited for;
 * both ways end in the same execv. One length test settles whether the parts folder is written out
 * or stands behind T:, so archivers_setting and map_parts_drive agree.
 */
#include "tools/tagwright/run_part.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/tagwright/places.h"

namespace tagwright {
namespace {

constexpr std::size_t block_text_capacity = 40;  // a text field of TAGWRITE's block
constexpr const char* parts_drive_variable = "TAGWRIGHT_DRIVE_T";
constexpr const char* parts_drive = "T:\\";

// The pointers borrow the strings' own storage, so program and arguments must outlive the list.
// execv needs the closing null.
std::vector<char*> argv_of(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// The added 1 is the closing backslash: a folder of 39 characters fits, one of 40 does not.
bool parts_dir_fits_block() { return parts_dir().size() + 1 <= block_text_capacity; }

}  // namespace

int become(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv = argv_of(program, arguments);
    execv(program.c_str(), argv.data());
    std::fprintf(stderr, "tagwright: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
    return errno == ENOENT ? 127 : 126;
}

int become_part(const std::string& name, const std::vector<std::string>& arguments) {
    return become(parts_dir() + "/" + name, arguments);
}

int run_part(const std::string& name, const std::vector<std::string>& arguments) {
    // Puts text already printed ahead of the part's output.
    std::fflush(nullptr);
    pid_t child = fork();
    if (child < 0) {
        std::fprintf(stderr, "tagwright: cannot start %s: %s\n", name.c_str(), std::strerror(errno));
        return 1;
    }
    // _exit keeps the child from running the parent's exit handlers if the exec fails.
    if (child == 0) _exit(become_part(name, arguments));
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return 1;
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

std::string archivers_setting() { return parts_dir_fits_block() ? parts_dir() : parts_drive; }

void map_parts_drive() {
    if (!parts_dir_fits_block()) setenv(parts_drive_variable, parts_dir().c_str(), 0);
}

}  // namespace tagwright
