#include "tools/filemgr/tagwrite_run.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace filemgr {
namespace {

volatile sig_atomic_t stop_signal = 0;
volatile sig_atomic_t child_group = 0;
volatile sig_atomic_t time_is_up = 0;

extern "C" void on_stop(int number) {
    stop_signal = number;
    if (child_group > 0) kill(-child_group, SIGTERM);
}

extern "C" void on_alarm(int) {
    time_is_up = 1;
    if (child_group > 0) kill(-child_group, SIGKILL);
}

void install(int number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a waiting waitpid returns to look at the flags
    sigaction(number, &action, nullptr);
}

// Whether filemgr runs in the foreground of a terminal, which it then lends to
// TAGWRITE (its editor and its fatal-message screen read keys).
bool owns_terminal() { return isatty(STDIN_FILENO) && tcgetpgrp(STDIN_FILENO) == getpgrp(); }

void hand_terminal_to(pid_t group) {
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGTTOU, &ignore, &previous);
    tcsetpgrp(STDIN_FILENO, group);
    sigaction(SIGTTOU, &previous, nullptr);
}

}  // namespace

void catch_stop_signals() {
    for (int number : {SIGINT, SIGTERM, SIGHUP}) install(number, on_stop);
    install(SIGALRM, on_alarm);
    // A file-size limit makes a write fail with EFBIG, reported like any write
    // error, instead of killing filemgr without a word. TAGWRITE gets the default back.
    signal(SIGXFSZ, SIG_IGN);
}

bool stop_asked() { return stop_signal != 0; }

RunOutcome run_tagwrite(const std::string& program, const std::vector<std::string>& arguments,
                        std::vector<std::string>& environment, int time_limit) {
    RunOutcome outcome;
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& setting : environment) envp.push_back(setting.data());
    envp.push_back(nullptr);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int number : {SIGXFSZ, SIGINT, SIGTERM, SIGHUP, SIGALRM, SIGTTOU, SIGPIPE}) sigaddset(&defaults, number);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
    std::fflush(stdout);
    bool terminal = owns_terminal();
    pid_t child = 0;
    int failed = posix_spawn(&child, program.c_str(), nullptr, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    if (failed != 0) {
        outcome.error = std::strerror(failed);
        return outcome;
    }
    outcome.started = true;
    child_group = child;
    time_is_up = 0;
    if (terminal) {
        hand_terminal_to(child);
        kill(-child, SIGCONT);  // in case it touched the terminal before it was its own
    }
    if (stop_signal) kill(-child, SIGTERM);
    if (time_limit > 0) alarm(static_cast<unsigned>(time_limit));
    for (;;) {
        pid_t got = waitpid(child, &outcome.status, terminal ? WUNTRACED : 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 || !WIFSTOPPED(outcome.status)) break;
        // Ctrl+Z stopped the run: filemgr stops with it, and both go on together.
        hand_terminal_to(getpgrp());
        raise(SIGTSTP);
        hand_terminal_to(child);
        kill(-child, SIGCONT);
    }
    alarm(0);
    child_group = 0;
    if (terminal) hand_terminal_to(getpgrp());
    outcome.timed_out = time_is_up != 0;
    return outcome;
}

}  // namespace filemgr
