#pragma once
// Running a child program with a deadline, on the host: started without a shell,
// waited for without polling, and at its deadline stopped together with
// everything it started, whether that stayed in its process group or made
// sessions of its own.

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace child_process {

using Clock = std::chrono::steady_clock;
inline constexpr Clock::time_point no_deadline = Clock::time_point::max();
// The moment that many seconds from now; none for 0 or less.
Clock::time_point deadline_in(int seconds);

// The program file that a PATH value names for name, looked up here so that
// nothing ever falls back to a shell (execvp runs /bin/sh on a file it cannot
// execute); empty when there is none.
std::string find_on_path(const std::string& name, const std::string& path);

enum class Detach {
    own_group,    // a process group of its own in this session: it may be handed the terminal
    own_session,  // a session of its own: no terminal to ask for a password or an overwrite on
};

// What to start. The child begins with every signal at its default and none blocked.
struct Command {
    std::string program;                   // the file run, as given (see find_on_path)
    std::vector<std::string> arguments;    // what follows argv[0]
    std::string name;                      // argv[0]; empty: program
    std::vector<std::string> environment;  // its whole environment, NAME=value
    std::string folder;                    // where it starts; empty: this process's folder
    int input = -1, output = -1, errors = -1;  // its standard streams; -1: this process's own
    Detach detach = Detach::own_group;
    // The largest file it may write, in bytes (RLIMIT_FSIZE); a write past it
    // ends the child by SIGXFSZ. 0: the caller's own limit. The limit is set in
    // this process for the moment of the start, so only a caller with one thread
    // may use it.
    long long file_size_limit = 0;
};

struct Waiting {
    Clock::time_point deadline = no_deadline;
    // A flag a signal handler sets: when it is set, the child and everything it
    // started get stop_signal once (each process group among them), and waiting
    // goes on until they end or the deadline passes.
    const volatile sig_atomic_t* stop_flag = nullptr;
    int stop_signal = SIGTERM;
    // When set, the child stopping (Ctrl+Z) calls it; waiting goes on after it returns.
    std::function<void()> on_stopped;
    // Readable when stop_flag was set (the handler writes into it), so that
    // every thread waiting on a child wakes for the stop, not only the one the
    // signal reached; -1: none.
    int wake_fd = -1;
};

struct Outcome {
    bool started = false;
    std::string error;       // why it could not be started
    int status = 0;          // as waitpid gives it
    bool timed_out = false;  // killed at the deadline, with everything it started
    bool exited() const { return started && !timed_out && WIFEXITED(status); }
    bool killed_by_signal() const { return started && !timed_out && WIFSIGNALED(status); }
    int exit_code() const { return exited() ? WEXITSTATUS(status) : -1; }
};

// One started child. Destroyed while the child still runs, it kills the child
// and everything it started, so no path out of the caller leaves one behind.
class Child {
public:
    explicit Child(const Command& command);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    const std::string& error() const { return error_; }
    pid_t pid() const { return pid_; }
    // Waits for the child's end, at most until the deadline; then it and
    // everything it started are killed and the outcome says timed_out.
    Outcome wait(const Waiting& waiting);

private:
    pid_t pid_ = -1;
    int pidfd_ = -1;  // readable when the child ends; -1 where the kernel has none
    std::string error_;
};

// Starts command and waits for it.
Outcome run(const Command& command, const Waiting& waiting);

}  // namespace child_process
