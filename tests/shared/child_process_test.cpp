// The child runner: a deadline or a stop reaches everything the child started,
// also a program that made a session of its own, and a child that stops (Ctrl+Z)
// is handed to the caller.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/child_process.h"
#include "tests/support/test_support.h"

namespace {

using child_process::Command;
using child_process::Outcome;
using child_process::Waiting;

// sig_atomic_t is a type that a handler may set while the interrupted code reads it. The handler
// sets the flag and does not clear it, so the test resets it before each run.
volatile sig_atomic_t stop_flag = 0;
extern "C" void on_usr1(int) { stop_flag = 1; }

Command shell(const std::string& script) {
    Command command;
    command.program = "/bin/sh";
    command.arguments = {"-c", script};
    command.environment = test_support::environment_with({});
    return command;
}

// Polls every 10 ms until the process is gone or patience runs out. The state is read once more
// after the loop, so a process that ended during the last sleep still counts.
bool ends_within(pid_t pid, std::chrono::milliseconds patience) {
    auto give_up = std::chrono::steady_clock::now() + patience;
    while (!test_support::process_ended(pid) && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return test_support::process_ended(pid);
}

// A child that starts a grandchild (which writes its number to a file and
// sleeps) the given way, then waits for it.
struct Grandchild {
    const char* how;
    // Shell text that ends in "&", so the child goes on to its own wait. The path after the script
    // becomes $0 of the inner shell, which writes its own number there; exec then turns that same
    // process into the sleep, so the number stays right.
    const char* start;
} grandchildren[] = {
    {"in the child's group", "sh -c 'echo $$ > \"$0\"; exec sleep 300' \"$PIDS\" &"},
    {"in a session of its own", "setsid sh -c 'echo $$ > \"$0\"; exec sleep 300' \"$PIDS\" &"},
};

TEST(ChildProcess, ADeadlineKillsTheChildAndEveryGrandchildBeforeTheRunReturns) {
    for (const Grandchild& grandchild : grandchildren) {
        test_support::TempDir dir;
        Command command = shell(std::string("PIDS='") + (dir / "pid") + "'; " + grandchild.start + " wait");
        auto started = std::chrono::steady_clock::now();
        Waiting waiting;
        // Two seconds leave time for the number to be written. The 10-second bound below lies far
        // under the 300-second sleep, so a run that waited for the grandchild would fail.
        waiting.deadline = started + std::chrono::seconds(2);
        Outcome outcome = child_process::run(command, waiting);
        EXPECT_TRUE(outcome.started) << grandchild.how;
        EXPECT_TRUE(outcome.timed_out) << grandchild.how;
        EXPECT_FALSE(outcome.exited()) << grandchild.how;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10)) << grandchild.how;
        std::string pid = test_support::read_file(dir / "pid");
        ASSERT_FALSE(pid.empty()) << grandchild.how << ": the grandchild never started";
        // Checked with no patience, unlike the stop test: the grandchild must already be gone when
        // run returns.
        EXPECT_TRUE(test_support::process_ended(static_cast<pid_t>(std::stol(pid)))) << grandchild.how;
    }
}

TEST(ChildProcess, AStopFlagPassesTheStopSignalToEveryGrandchild) {
    struct sigaction action {}, previous {};
    action.sa_handler = on_usr1;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, &previous);
    for (const Grandchild& grandchild : grandchildren) {
        test_support::TempDir dir;
        stop_flag = 0;
        // The stop is asked (as a signal handler of the caller would) once the grandchild runs.
        Command command = shell(std::string("PIDS='") + (dir / "pid") + "'; " + grandchild.start +
                                " while [ ! -s \"$PIDS\" ]; do sleep 0.01; done; kill -USR1 " +
                                std::to_string(getpid()) + "; wait");
        // The 60-second deadline is a backstop below the 300-second sleep: if the flag went
        // unnoticed, the run would show up as timed out.
        Outcome outcome = child_process::run(command, {child_process::deadline_in(60), &stop_flag, SIGTERM, {}});
        EXPECT_TRUE(outcome.killed_by_signal()) << grandchild.how;
        EXPECT_EQ(WTERMSIG(outcome.status), SIGTERM) << grandchild.how;
        EXPECT_FALSE(outcome.timed_out) << grandchild.how;
        std::string pid = test_support::read_file(dir / "pid");
        ASSERT_FALSE(pid.empty()) << grandchild.how;
        // The run may return while the grandchild is still ending from the signal, hence the five
        // seconds.
        EXPECT_TRUE(ends_within(static_cast<pid_t>(std::stol(pid)), std::chrono::seconds(5))) << grandchild.how;
    }
    sigaction(SIGUSR1, &previous, nullptr);
}

TEST(ChildProcess, AChildThatStopsIsHandedToTheCallerAndWaitedForAfterwards) {
    // The shell stops itself and reaches "exit 7" after a SIGCONT, so exit code 7 proves that the
    // wait went on past the stop.
    Command command = shell("kill -STOP $$; exit 7");
    int stops = 0;
    Waiting waiting{child_process::deadline_in(60), nullptr, SIGTERM, {}};
    child_process::Child child(command);
    // Set after the child exists because the callback needs its pid. Without the SIGCONT the child
    // would stay stopped until the deadline.
    waiting.on_stopped = [&] {
        ++stops;
        kill(child.pid(), SIGCONT);
    };
    Outcome outcome = child.wait(waiting);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(outcome.exit_code(), 7);
}

TEST(ChildProcess, AProgramThatCannotStartSaysWhy) {
    Command command;
    command.program = "/nonexistent/program";
    // A failed start comes back as started == false with the system's error text, not as an exit
    // code.
    Outcome outcome = child_process::run(command, {});
    EXPECT_FALSE(outcome.started);
    EXPECT_NE(outcome.error.find("No such file"), std::string::npos) << outcome.error;
}

}  // namespace
