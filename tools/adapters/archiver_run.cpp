/*
 * Runs archivers as child processes and gives back how each ended and what it wrote.
 * run_as_adapter sets the shared deadline and signal handlers, then calls describe; each
 * run_archiver call made from there finds its tool on PATH, starts it with a filtered environment
 * and reads its output back from scratch files. A stop signal is only recorded in stop_signal,
 * which run_archiver checks before a start and hands to child_process::run; end_as_stopped raises
 * it again at the end.
 */
#include "tools/adapters/archiver_run.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "platform/host/child_process.h"

extern char** environ;

namespace adapters {
namespace {

// A damaged archive can send an archiver into a loop; a DOS machine would hang,
// the file manager here should not.
constexpr int time_limit_seconds = 60;
// A listing of a million members; what is read of one.
constexpr long long listing_file_limit = 256ll << 20;

// Shared by all runs: if the first archiver takes 45 of the 60 seconds, the next has 15.
child_process::Clock::time_point deadline = child_process::no_deadline;
volatile sig_atomic_t stop_signal = 0;

extern "C" void on_stop(int number) { stop_signal = number; }

std::string path_value() {
    const char* path = std::getenv("PATH");
    return path ? path : "/usr/local/bin:/usr/bin:/bin";
}

// Settings that the archivers would read as extra switches are not passed on;
// listings are asked for in the C locale so that they read the same everywhere.
std::vector<std::string> child_environment() {
    static constexpr std::string_view dropped[] = {"UNZIP", "UNZIPOPT", "ZIPINFO", "ZIPINFOOPT", "ARJ_SW", "LC_ALL"};
    std::vector<std::string> result;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view setting(*entry);
        // An entry without '=' counts as a name in full, since find then gives npos.
        std::string_view name = setting.substr(0, setting.find('='));
        if (std::find(std::begin(dropped), std::end(dropped), name) == std::end(dropped)) result.emplace_back(setting);
    }
    // The inherited LC_ALL was dropped above, so the child finds just this one.
    result.emplace_back("LC_ALL=C");
    return result;
}

std::string read_limited(const std::string& path) {
    std::string content;
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return content;
    char block[65536];
    ssize_t got;
    // The size is checked before each read, so the result can pass the limit by up to 65535 bytes.
    while (content.size() < static_cast<std::size_t>(listing_file_limit) && (got = read(fd, block, sizeof block)) > 0)
        content.append(block, static_cast<std::size_t>(got));
    close(fd);
    return content;
}

int open_output(const std::string& path) {
    // Runs in one scratch folder reuse the same two names; O_TRUNC keeps an earlier run's words
    // out of the next one's result.
    return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
}

}  // namespace

void start_adapter_clock() {
    deadline = child_process::deadline_in(time_limit_seconds);
    struct sigaction action {};
    action.sa_handler = on_stop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : {SIGINT, SIGTERM, SIGHUP}) sigaction(number, &action, nullptr);
}

void end_as_stopped() {
    if (stop_signal == 0) return;
    // With on_stop still installed, raise would merely set stop_signal again and return.
    signal(stop_signal, SIG_DFL);
    raise(stop_signal);
}

int run_as_adapter(Kind kind, int argc, char** argv, void (*describe)(Kind kind, const Request& request)) {
    start_adapter_clock();
    try {
        describe(kind, parse_request(kind, std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc)));
    } catch (...) {
    }
    // By now describe's locals are destroyed, on a throw too; raising the signal inside it would
    // skip their destructors.
    end_as_stopped();
    return 0;
}

bool program_exists(const std::string& tool) { return !child_process::find_on_path(tool, path_value()).empty(); }

ToolRun run_archiver(const std::string& tool, const std::vector<std::string>& arguments, const std::string& folder,
                     const ScratchFolder& scratch, RunFor purpose) {
    ToolRun result;
    child_process::Command command;
    command.program = child_process::find_on_path(tool, path_value());
    // The untouched result has ended and crashed false, which judge turns into
    // Verdict::unreadable.
    if (command.program.empty() || stop_signal != 0 || child_process::Clock::now() > deadline) return result;
    command.name = tool;
    command.arguments = arguments;
    command.environment = child_environment();
    command.folder = folder;
    command.detach = child_process::Detach::own_session;
    command.file_size_limit = purpose == RunFor::extraction ? extraction_file_limit : listing_file_limit;

    std::string out_file = scratch / "stdout", err_file = scratch / "stderr";
    // An archiver that asks a question reads end of file here instead of waiting for an answer.
    command.input = open("/dev/null", O_RDWR | O_CLOEXEC);
    command.output = open_output(out_file);
    command.errors = open_output(err_file);
    child_process::Outcome outcome;
    if (command.input >= 0 && command.output >= 0 && command.errors >= 0)
        outcome = child_process::run(command, {deadline, &stop_signal, SIGKILL, {}});
    for (int fd : {command.input, command.output, command.errors})
        if (fd >= 0) close(fd);

    result.ended = outcome.exited();
    // A death by signal after a stop is no crash, so run_row does not try again.
    result.crashed = outcome.killed_by_signal() && stop_signal == 0;
    result.exit_code = outcome.exit_code();
    if (!result.ended && !result.crashed) return result;
    result.out = read_limited(out_file);
    result.err = read_limited(err_file);
    return result;
}

}  // namespace adapters
