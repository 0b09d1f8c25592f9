#include "tools/filemgr/tagwrite_run.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include "platform/host/child_process.h"
#include "platform/host/pidfd_calls.h"

namespace filemgr {
namespace {

volatile sig_atomic_t stop_signal = 0;
int wake_pipe[2] = {-1, -1};

// The runs in progress see the flag and pass the stop on to everything they started.
extern "C" void on_stop(int number) {
    stop_signal = number;
    if (wake_pipe[1] >= 0) {
        [[maybe_unused]] ssize_t written = write(wake_pipe[1], "", 1);
    }
}

void install(int number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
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
    if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) wake_pipe[0] = wake_pipe[1] = -1;
    for (int number : {SIGINT, SIGTERM, SIGHUP}) install(number, on_stop);
    // A file-size limit makes a write fail with EFBIG, reported like any write
    // error, instead of killing filemgr without a word. TAGWRITE gets the default back.
    signal(SIGXFSZ, SIG_IGN);
}

bool stop_asked() { return stop_signal != 0; }

RunOutcome run_tagwrite(const std::string& program, const std::vector<std::string>& arguments,
                        std::vector<std::string>& environment, int time_limit, bool lend_terminal) {
    child_process::Command command;
    command.program = program;
    command.arguments = arguments;
    command.environment = environment;
    bool terminal = lend_terminal && owns_terminal();
    child_process::Child child(command);
    RunOutcome outcome;
    if (!child.started()) {
        outcome.error = child.error();
        return outcome;
    }
    outcome.started = true;
    if (terminal) {
        hand_terminal_to(child.pid());
        kill(-child.pid(), SIGCONT);  // in case it touched the terminal before it was its own
    }
    child_process::Waiting waiting{child_process::deadline_in(time_limit), &stop_signal, SIGTERM, {}, wake_pipe[0]};
    if (terminal) {
        // Ctrl+Z stopped the run: filemgr stops with it, and both go on together.
        waiting.on_stopped = [&child] {
            hand_terminal_to(getpgrp());
            raise(SIGTSTP);
            hand_terminal_to(child.pid());
            kill(-child.pid(), SIGCONT);
        };
    }
    child_process::Outcome ended = child.wait(waiting);
    if (terminal) hand_terminal_to(getpgrp());
    outcome.status = ended.status;
    outcome.timed_out = ended.timed_out;
    return outcome;
}

bool runs_can_overlap() {
    int fd = child_process::open_pidfd(getpid());
    if (fd < 0) return false;
    close(fd);
    return true;
}

}  // namespace filemgr
