// Starting a child program on the host: the command tail is split at blanks into
// arguments (a word in double quotes is one), never given to a shell.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/host/host_paths.h"
#include "platform/host/host_program.h"
#include "platform/platform.h"

extern char** environ;

namespace platform {

bool run_program(const Text& path, const Text& command_tail) {
    std::string program = host::host_path(path);
    if (program.empty() || access(program.c_str(), X_OK) != 0) return false;

    std::vector<std::string> words{program};
    std::string_view tail = command_tail.view();
    while (!tail.empty()) {
        std::size_t start = tail.find_first_not_of(' ');
        if (start == std::string_view::npos) break;
        tail.remove_prefix(start);
        // A word in double quotes (a path with blanks) is one argument, without its quotes.
        bool quoted = tail[0] == '"' && tail.find('"', 1) != std::string_view::npos;
        std::size_t end = quoted ? tail.find('"', 1) : tail.find(' ');
        std::string_view word = quoted ? tail.substr(1, end - 1) : tail.substr(0, end);
        // A word with a backslash is a DOS path; give the child the host's name for it.
        words.push_back(word.find('\\') != std::string_view::npos ? host::host_path(word) : std::string(word));
        tail = end == std::string_view::npos ? std::string_view() : tail.substr(end + (quoted ? 1 : 0));
    }
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    std::fflush(stdout);
    host::store_bda();
    pid_t child;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    host::reload_bda();
    return true;
}

}  // namespace platform
