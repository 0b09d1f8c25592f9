#include "tools/filemgr/walk.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <thread>

#include "platform/host/file_basics.h"
#include "shared/file_manager_contract.h"
#include "tools/filemgr/bios_keys.h"
#include "tools/filemgr/display.h"
#include "tools/filemgr/import_fit.h"
#include "tools/filemgr/key_protocol.h"
#include "tools/filemgr/paths.h"
#include "tools/filemgr/status_line.h"
#include "tools/filemgr/tagwrite_run.h"

namespace filemgr {
namespace {

using contract::description_buffer_name, contract::import_marker_name;
constexpr std::size_t dos_line_limit = 255;
// Pass one, pass two, and once more when pass two finds no buffer and falls back.
constexpr int runs_a_file_needs = 3;

bool write_whole(const std::string& path, const std::string& bytes, std::string& why) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    if (int error_number = host_files::write_to_end(fd, bytes.data(), bytes.size())) {
        why = std::strerror(error_number);
        close(fd);
        return false;
    }
    if (close(fd) != 0) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

// Removes a stale import marker and description buffer, whatever their case.
std::string clear_ra_files(const Job& job) {
    for (const char* name : {import_marker_name, description_buffer_name})
        for (const std::string& found : entries_like(job.ra, name))
            if (unlink((job.ra + "/" + found).c_str()) != 0 && errno != ENOENT)
                return "cannot remove " + show_host(job.ra + "/" + found) + " (" + std::strerror(errno) +
                       "): RA's folder must be writable";
    return "";
}

// The imported lines without the ones that stay in FILES.BBS anyway: the lines
// after the entry's own that TAGWRITE read as part of the description.
void drop_foreign_lines(AreaFile& file) {
    const Description& foreign = file.foreign;
    if (foreign.empty() || file.now.size() <= foreign.size()) return;
    std::size_t from = file.now.size() - foreign.size();
    for (std::size_t i = 0; i < foreign.size(); ++i)
        if (file.now[from + i] != foreign[i]) return;
    file.now.resize(from);
}

// Bytes of the lines with a CR LF after each.
std::size_t text_size(const Description& lines) {
    std::size_t size = 0;
    for (const std::string& line : lines) size += line.size() + 2;
    return size;
}

// Cuts an imported description to the limits, dropping whole lines; true when it did.
bool cut_to_limits(Description& lines) {
    // The CR LF counts only once another line follows. With a limit of 10 bytes, two lines of 4
    // both fit: 0 + 4, then 6 + 4. A third would start at 12 and is dropped with all after it.
    std::size_t keep = 0, size = 0;
    while (keep < lines.size() && keep < description_line_limit && size + lines[keep].size() <= description_byte_limit) {
        size += lines[keep].size() + 2;
        ++keep;
    }
    if (keep == lines.size()) return false;
    lines.resize(keep);
    return true;
}

// The keys of one file's runs act on that file, through the job's RA folder.
class FileActions : public KeyActions {
public:
    FileActions(AreaFile& file, const Job& job) : file_(file), job_(job) {}

    std::string export_text(std::size_t) override {
        if (is_empty(file_.now)) return placeholder(file_.name);
        std::string text;
        for (std::size_t i = 0; i < file_.now.size(); ++i) text += (i ? "\r\n" : "") + file_.now[i];
        return text;
    }

    bool write_buffer(std::size_t, const std::string& text, std::string& why) override {
        std::string reason;
        if (write_whole(job_.buffer_path(), text, reason)) return true;
        why = "cannot write the description buffer " + show_host(job_.buffer_path()) + " (" + reason +
              "): RA's folder must be writable";
        return false;
    }

    bool import_buffer(std::size_t, std::string& why) override {
        AreaFile& file = file_;
        std::vector<std::string> lines;
        bool capped = false;
        std::string reason;
        // Room for the entry as it stands besides the limits, so that an entry
        // TAGWRITE gives back unchanged is seen whole and kept whole.
        Limits limits{description_line_limit + file.now.size() + file.foreign.size(),
                      description_byte_limit + text_size(file.now) + text_size(file.foreign)};
        if (!read_description(job_.buffer_path(), lines, capped, reason, limits)) {
            why = "TAGWRITE asked for an import, but there is no description buffer " + show_host(job_.buffer_path()) +
                  " to import (" + reason + ")";
            return false;
        }
        Description before = file.now;
        file.now = lines;
        file.imported = true;
        file.source = source_of(file.name, job_.witness);
        drop_foreign_lines(file);
        if (settle_cut_import(file, before)) return true;
        if (file.now == before) return true;  // unchanged: every byte stays, whatever its length
        file.capped = cut_to_limits(file.now) || capped || file.capped;
        return true;
    }

    void keep_description(std::size_t) override { file_.looks_like_placeholder = true; }

private:
    AreaFile& file_;
    const Job& job_;
};

std::string outcome_of(const AreaFile& file) {
    if (file.write_failed) return "not described: TAGWRITE could not write its description (its message above says why)";
    if (file.looks_like_placeholder) return "kept: TAGWRITE takes its description for the placeholder";
    if (file.kept_whole) return "kept: its entry holds a line longer than TAGWRITE reads";
    return file.imported ? file.source : "unchanged";
}

}  // namespace

std::string Job::buffer_path() const { return ra + "/" + description_buffer_name; }
std::string Job::marker_path() const { return ra + "/" + import_marker_name; }

// Returns false only when the file cannot be opened. lines and capped are reset first, so nothing
// from an earlier call survives.
bool read_description(const std::string& path, std::vector<std::string>& lines, bool& capped, std::string& why,
                      Limits limits) {
    lines.clear();
    capped = false;
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    // One byte past the limit tells whether there is more.
    std::string bytes(limits.bytes + 1, '\0');
    std::size_t got = 0;
    // read may return fewer bytes than asked, so it repeats until the end of the file or until the
    // one extra byte is in.
    while (got < bytes.size()) {
        ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    close(fd);
    bytes.resize(got);
    bool more_bytes = got > limits.bytes;
    if (more_bytes) bytes.resize(limits.bytes);
    std::string tail;
    lines = split_lines(bytes, tail);
    if (more_bytes && tail.empty()) {  // a Ctrl-Z before the limit ends the text anyway
        capped = true;
        // A line the limit cut through is dropped whole.
        if (!lines.empty() && bytes.back() != '\r' && bytes.back() != '\n') lines.pop_back();
    }
    // Comes after the byte limit, so a line cut in two is already gone and does not take up one of
    // the allowed lines.
    if (lines.size() > limits.lines) {
        lines.resize(limits.lines);
        capped = true;
    }
    for (std::string& line : lines)
        if (line.size() > dos_line_limit) line.resize(dos_line_limit);
    return true;
}

namespace {

// What the jobs share: the next file to take, the first reason to stop, and the
// lines printed in the order of the files, whichever job ends its file first.
class Progress {
public:
    explicit Progress(Walk& walk) : walk_(walk), finished_(walk.todo.size(), false) {}

    // The position in walk.todo of the next file to walk; false when none is left
    // or the walk is to stop.
    bool take(std::size_t& position, const std::string*& name) {
        std::lock_guard<std::mutex> hold(lock_);
        if (next_ >= walk_.todo.size() || !walk_.stopped.empty() || walk_.interrupted) return false;
        position = next_++;
        name = &walk_.files[walk_.todo[position]].name;
        // One job never walks past the file that stops it: nothing to keep.
        if (walk_.jobs.size() > 1) pristine_.emplace(position, walk_.files[walk_.todo[position]]);
        status_.show(walk_.done, walk_.todo.size(), *name, seconds_left());
        return true;
    }

    void finished(std::size_t position) {
        std::lock_guard<std::mutex> hold(lock_);
        finished_[position] = true;
        ++walk_.done;
        print_ready();
    }

    // A reason to stop the walk; every job ends its file at work. Of two files
    // that stop it, the first in the walk's order gives the reason, as one job
    // would have met it first. TAGWRITE's screen of the file is shown at once.
    void stop(const std::string& why, bool interrupted, const AreaFile* file = nullptr,
              std::size_t position = std::numeric_limits<std::size_t>::max()) {
        std::lock_guard<std::mutex> hold(lock_);
        if (file && !file->screen.empty() && walk_.print_lines) {
            std::fputs(file->screen.c_str(), stdout);
            std::fflush(stdout);
        }
        if (interrupted) {
            walk_.interrupted = true;
        } else if (walk_.stopped.empty() || position < stopped_at_) {
            walk_.stopped = why;
            stopped_at_ = position;
        }
    }

    void begin() {
        started_ = std::chrono::steady_clock::now();
        if (walk_.print_lines) status_.begin();
    }
    void end() {
        std::lock_guard<std::mutex> hold(lock_);
        // A one-job walk never reaches the files after the one that stopped it:
        // what other jobs got for them is dropped, so that FILES.BBS, the lines
        // and the summary are the same. After Ctrl+C every file that ended counts.
        if (!walk_.interrupted && stopped_at_ < finished_.size())
            for (std::size_t at = stopped_at_ + 1; at < finished_.size(); ++at)
                if (finished_[at]) {
                    walk_.files[walk_.todo[at]] = pristine_.at(at);
                    finished_[at] = false;
                    --walk_.done;
                }
        for (std::size_t at = printed_; at < finished_.size() && walk_.print_lines; ++at)
            if (finished_[at]) print(at);
        status_.end();
    }

private:
    void print(std::size_t position) {
        const AreaFile& file = walk_.files[walk_.todo[position]];
        if (!file.screen.empty()) std::fputs(file.screen.c_str(), stdout);
        std::printf("%zu/%zu %s: %s\n", position + 1, walk_.todo.size(), show_host(file.name).c_str(), outcome_of(file).c_str());
    }

    void print_ready() {
        // A file whose files before it have all ended can no longer be dropped.
        while (printed_ < finished_.size() && finished_[printed_]) {
            pristine_.erase(printed_);
            if (walk_.print_lines) print(printed_);
            ++printed_;
        }
        if (walk_.print_lines) std::fflush(stdout);
    }

    // Time left, once the walk has gone on long enough to tell; -1 before.
    long seconds_left() const {
        double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
        if (walk_.done == 0 || elapsed < 5) return -1;
        return static_cast<long>(elapsed / static_cast<double>(walk_.done) * static_cast<double>(walk_.todo.size() - walk_.done));
    }

    Walk& walk_;
    std::mutex lock_;
    std::size_t next_ = 0, printed_ = 0;
    std::size_t stopped_at_ = std::numeric_limits<std::size_t>::max();  // the file that stopped the walk
    std::vector<bool> finished_;
    std::map<std::size_t, AreaFile> pristine_;  // files as they were before their walk, until they cannot be dropped
    StatusLine status_;
    std::chrono::steady_clock::time_point started_;
};

// Empties a file the job's TAGWRITE writes into, so each run's is its own.
void empty_file(const std::string& path) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) close(fd);
}

std::string whole_file(const std::string& path) {
    std::string bytes;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return bytes;
    host_files::read_to_end(fd, bytes);
    close(fd);
    return bytes;
}

// TAGWRITE's screen of one run as filemgr shows it: its own lines, with no
// control byte but the line ends.
std::string shown_screen(const std::string& bytes) {
    std::string out;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t end = bytes.find('\n', at);
        std::string line = bytes.substr(at, end == std::string::npos ? std::string::npos : end - at);
        out += show_host(line) + "\n";
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return out;
}

enum class FileEnd { walked, stop, interrupted };

// Runs TAGWRITE for one file until its keys move on from it; why says what
// stops the walk otherwise.
FileEnd walk_file(Walk& walk, Job& job, AreaFile& file, std::string& why) {
    KeyProtocol protocol({file.name}, walk.options.hotkey);
    FileActions actions(file, job);
    const std::string hotkey = std::to_string(walk.options.hotkey);
    for (int runs = 0;; ++runs) {
        if (stop_asked()) return FileEnd::interrupted;
        if (runs == runs_a_file_needs) {
            why = file.name + ": TAGWRITE was started " + std::to_string(runs) +
                  " times for this file and still asks for more; the import marker " + import_marker_name +
                  " never appeared in RA's folder " + show_host(job.ra) + ". Is that folder writable?";
            return FileEnd::stop;
        }
        job.witness.clear();
        empty_file(job.screen);
        empty_file(job.report);
        RunOutcome run = run_tagwrite(walk.tagwrite, {file.dos_path, hotkey}, job.environment, walk.options.time_limit,
                                      walk.lend_terminal);
        if (!run.started) {
            why = "cannot start " + show_host(walk.tagwrite) + ": " + run.error;
            return FileEnd::stop;
        }
        job.witness.drain();
        job.witness.listing_used = whole_file(job.report).find("listing") != std::string::npos;
        std::string screen = shown_screen(whole_file(job.screen));
        auto failed = [&](FileEnd end) {
            file.screen += screen;  // TAGWRITE's own words on what went wrong
            return end;
        };
        // Ctrl+C on the terminal reaches the run, which holds the terminal, not filemgr.
        if (stop_asked() || (WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGINT)) return failed(FileEnd::interrupted);
        if (run.timed_out) {
            why = file.name + ": TAGWRITE did not end within " + std::to_string(walk.options.time_limit) +
                  " seconds and was stopped, with what it had started (see --time-limit)";
            return failed(FileEnd::stop);
        }
        std::vector<std::uint16_t> keys;
        if (!take_keys(job.bda, keys, why)) {
            why = file.name + ": " + why;
            return failed(FileEnd::stop);
        }
        if (keys.empty()) {
            why = file.name + ": TAGWRITE left no keys at all" +
                  (WIFSIGNALED(run.status) ? " (it was killed by signal " + std::to_string(WTERMSIG(run.status)) + ")"
                                           : std::string(" (it showed its fatal-message screen)")) +
                  ". Is it configured? Run TWCONFIG.EXE beside " + show_host(walk.tagwrite) +
                  " (or twsetup), and check that RA is set";
            return failed(FileEnd::stop);
        }
        bool write_failed = WIFEXITED(run.status) && WEXITSTATUS(run.status) == contract::write_failed_exit_code;
        if (write_failed) file.write_failed = true;
        if (walk.options.verbose || write_failed || !WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0) file.screen += screen;
        if (walk.options.verbose) file.screen += show_host(file.name) + ": " + key_list(keys) + "\n";
        KeyOutcome outcome = protocol.obey(keys, actions);
        if (!outcome.ok) {
            why = outcome.error;
            return failed(FileEnd::stop);
        }
        if (outcome.ended) return FileEnd::walked;
    }
}

void run_job(Walk& walk, Job& job, Progress& progress) {
    std::string why = clear_ra_files(job);
    if (!why.empty()) return progress.stop(why, false);
    std::size_t position = 0;
    const std::string* name = nullptr;
    while (progress.take(position, name)) {
        AreaFile& file = walk.files[walk.todo[position]];
        FileEnd end = walk_file(walk, job, file, why);
        if (end == FileEnd::walked) {
            file.walked = true;
            progress.finished(position);
        } else {
            progress.stop(why, end == FileEnd::interrupted, &file, position);
        }
    }
}

}  // namespace

void walk_area(Walk& walk) {
    if (walk.todo.empty() || walk.jobs.empty()) return;
    Progress progress(walk);
    progress.begin();
    std::vector<std::thread> others;
    for (std::size_t k = 1; k < walk.jobs.size(); ++k)
        others.emplace_back([&walk, &progress, k] { run_job(walk, walk.jobs[k], progress); });
    run_job(walk, walk.jobs[0], progress);
    for (std::thread& other : others) other.join();
    if (stop_asked() || walk.interrupted) {
        walk.interrupted = true;
        walk.stopped = "interrupted";
    }
    progress.end();
}

}  // namespace filemgr
