/*
 * Starts a child with posix_spawn and sees it through to its end. The constructor turns a command
 * into arguments, stream redirections and signal settings, and records either a pid or an error
 * text. The wait is a loop that first asks waitpid, then looks at the stop flag, then at the
 * deadline, and only then sleeps in ppoll. The pid is the shared state: it is positive only while
 * there is a child still to be reaped, and the destructor relies on that.
 */
#include "platform/host/child_process.h"

#include <poll.h>
#include <spawn.h>
#include "platform/host/pidfd_calls.h"
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/host/process_tree.h"

namespace child_process {
namespace {

// Does nothing, but has to be installed: a SIGCHLD left at its default is discarded and would not
// interrupt ppoll.
extern "C" void wake_only(int) {}

// The pointers lead into the strings themselves, so words must outlive the result and stay
// unchanged. The null at the end is how the started program finds the end of the list.
std::vector<char*> pointers_to(std::vector<std::string>& words) {
    std::vector<char*> pointers;
    for (std::string& word : words) pointers.push_back(word.data());
    pointers.push_back(nullptr);
    return pointers;
}

// A span already past becomes zero, since ppoll refuses a negative time. 1.5 seconds gives 1 and
// 500000000.
timespec as_timespec(Clock::duration span) {
    auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(span).count();
    if (nanoseconds < 0) nanoseconds = 0;
    return {static_cast<time_t>(nanoseconds / 1'000'000'000), static_cast<long>(nanoseconds % 1'000'000'000)};
}

void reap(pid_t pid, int& status) {
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// While waiting, every signal is blocked except inside ppoll: a flag a handler
// sets, or a child that stops, can never slip in between a look and the wait.
class SignalsOnlyInsideTheWait {
public:
    // Signals are blocked before the handler changes. The mask for ppoll is the caller's own, with
    // SIGCHLD opened even if the caller had it blocked.
    explicit SignalsOnlyInsideTheWait(bool wake_on_sigchld) : sigchld_(wake_on_sigchld) {
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_BLOCK, &all, &caller_mask_);
        inside_ = caller_mask_;
        if (sigchld_) {
            struct sigaction wake {};
            wake.sa_handler = wake_only;
            sigemptyset(&wake.sa_mask);
            sigaction(SIGCHLD, &wake, &previous_sigchld_);
            sigdelset(&inside_, SIGCHLD);
        }
    }
    // The caller's SIGCHLD action returns before its mask does, so a signal still pending meets
    // that action and not wake_only.
    ~SignalsOnlyInsideTheWait() {
        if (sigchld_) sigaction(SIGCHLD, &previous_sigchld_, nullptr);
        sigprocmask(SIG_SETMASK, &caller_mask_, nullptr);
    }
    SignalsOnlyInsideTheWait(const SignalsOnlyInsideTheWait&) = delete;
    SignalsOnlyInsideTheWait& operator=(const SignalsOnlyInsideTheWait&) = delete;

    const sigset_t* inside() const { return &inside_; }
    // Runs call with the caller's own signal mask.
    template <typename Call>
    void as_the_caller(Call call) {
        sigset_t blocked;
        sigprocmask(SIG_SETMASK, &caller_mask_, &blocked);
        call();
        sigprocmask(SIG_SETMASK, &blocked, nullptr);
    }

private:
    bool sigchld_;
    sigset_t caller_mask_, inside_;
    struct sigaction previous_sigchld_ {};
};

}  // namespace

Clock::time_point deadline_in(int seconds) {
    return seconds > 0 ? Clock::now() + std::chrono::seconds(seconds) : no_deadline;
}

// An empty piece of the path means the current folder: "/a::/b" tries /a, then ".", then /b.
// Folders are passed over by the regular file test, since they often carry execute permission too.
std::string find_on_path(const std::string& name, const std::string& path) {
    std::string_view folders = path;
    while (true) {
        std::size_t cut = folders.find(':');
        std::string folder(folders.substr(0, cut));
        std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
        struct stat st;
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (cut == std::string_view::npos) return "";
        folders.remove_prefix(cut + 1);
    }
}

Child::Child(const Command& command) {
    std::vector<std::string> words{command.name.empty() ? command.program : command.name};
    words.insert(words.end(), command.arguments.begin(), command.arguments.end());
    std::vector<std::string> settings = command.environment;
    std::vector<char*> argv = pointers_to(words), envp = pointers_to(settings);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const int streams[][2] = {{command.input, STDIN_FILENO}, {command.output, STDOUT_FILENO}, {command.errors, STDERR_FILENO}};
    for (const auto& [from, to] : streams)
        if (from >= 0) posix_spawn_file_actions_adddup2(&actions, from, to);
    // The change of folder happens in the child before the program is run, so a relative program
    // path is looked up from the new folder.
    if (!command.folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, command.folder.c_str());

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    // Group 0 makes the child's own pid its group number. It counts only with
    // POSIX_SPAWN_SETPGROUP; a new session brings its own group.
    posix_spawnattr_setpgroup(&attributes, 0);
    short group_flag = command.detach == Detach::own_session ? POSIX_SPAWN_SETSID : POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setflags(&attributes, static_cast<short>(group_flag | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK));

    std::fflush(stdout);  // what this process printed comes before what the child prints
    // posix_spawn sets no limits: the child takes this process's, set for the moment.
    rlimit own_limit{};
    bool limited = command.file_size_limit > 0 && getrlimit(RLIMIT_FSIZE, &own_limit) == 0;
    if (limited) {
        rlimit child_limit = own_limit;
        rlim_t wanted = static_cast<rlim_t>(command.file_size_limit);
        // Only the soft limit moves, and only downwards: with an own limit of 1000, a wanted 4000
        // leaves 1000. The hard limit stays, so the old value can be put back after the start.
        if (own_limit.rlim_cur == RLIM_INFINITY || wanted < own_limit.rlim_cur) child_limit.rlim_cur = wanted;
        limited = setrlimit(RLIMIT_FSIZE, &child_limit) == 0;
    }
    int failed = posix_spawn(&pid_, command.program.c_str(), &actions, &attributes, argv.data(), envp.data());
    if (limited) setrlimit(RLIMIT_FSIZE, &own_limit);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        // posix_spawn returns its error number. With -1 here started() is false and the destructor
        // has nothing to kill.
        pid_ = -1;
        error_ = std::strerror(failed);
        return;
    }
    pidfd_ = open_pidfd(pid_);
}

Child::~Child() {
    if (pid_ > 0) {
        kill_tree(pid_);
        int status = 0;
        reap(pid_, status);
    }
    if (pidfd_ >= 0) close(pidfd_);
}

Outcome Child::wait(const Waiting& waiting) {
    Outcome outcome;
    outcome.error = error_;
    if (!started()) return outcome;
    outcome.started = true;
    bool watch_stops = static_cast<bool>(waiting.on_stopped);
    // Without a pidfd, the end of the child is heard as SIGCHLD.
    SignalsOnlyInsideTheWait signals(watch_stops || pidfd_ < 0);
    bool stop_sent = false;
    for (;;) {
        int status = 0;
        // Stops are asked for only when someone handles them; otherwise a stopped child counts as
        // still running.
        pid_t got = waitpid(pid_, &status, WNOHANG | (watch_stops ? WUNTRACED : 0));
        if (got == pid_ && WIFSTOPPED(status)) {
            signals.as_the_caller(waiting.on_stopped);
            continue;
        }
        if (got == pid_ || (got < 0 && errno != EINTR)) {
            outcome.status = status;
            break;
        }
        if (waiting.stop_flag && *waiting.stop_flag && !stop_sent) {
            signal_tree(pid_, waiting.stop_signal);
            stop_sent = true;
            continue;
        }
        Clock::time_point now = Clock::now();
        // Checked after waitpid, so a child found ended is reported with its own status even if
        // the deadline has passed.
        if (now >= waiting.deadline) {
            kill_tree(pid_);
            reap(pid_, outcome.status);
            outcome.timed_out = true;
            break;
        }
        timespec left = as_timespec(waiting.deadline - now);
        pollfd watched[2];
        nfds_t count = 0;
        if (pidfd_ >= 0) watched[count++] = {pidfd_, POLLIN, 0};
        // Once the stop is sent, the wake stays readable: only the end counts then.
        if (waiting.wake_fd >= 0 && !stop_sent) watched[count++] = {waiting.wake_fd, POLLIN, 0};
        // The result is not needed: whatever ended the sleep, the loop looks at everything again.
        ppoll(count ? watched : nullptr, count, waiting.deadline == no_deadline ? nullptr : &left, signals.inside());
    }
    // The child is reaped and its number may be reused, so the destructor must not signal it.
    pid_ = -1;
    return outcome;
}

Outcome run(const Command& command, const Waiting& waiting) {
    Child child(command);
    return child.wait(waiting);
}

}  // namespace child_process
