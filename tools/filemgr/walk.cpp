#include "tools/filemgr/walk.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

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
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            why = std::strerror(n < 0 ? errno : ENOSPC);
            close(fd);
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (close(fd) != 0) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

// Removes a stale import marker and description buffer, whatever their case.
bool clear_ra_files(Walk& walk) {
    for (const char* name : {import_marker_name, description_buffer_name})
        for (const std::string& found : entries_like(walk.ra, name))
            if (unlink((walk.ra + "/" + found).c_str()) != 0 && errno != ENOENT) {
                walk.stopped = "cannot remove " + show_host(walk.ra + "/" + found) + " (" + std::strerror(errno) +
                               "): RA's folder must be writable";
                return false;
            }
    return true;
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
    std::size_t keep = 0, size = 0;
    while (keep < lines.size() && keep < description_line_limit && size + lines[keep].size() <= description_byte_limit) {
        size += lines[keep].size() + 2;
        ++keep;
    }
    if (keep == lines.size()) return false;
    lines.resize(keep);
    return true;
}

class WalkActions : public KeyActions {
public:
    explicit WalkActions(Walk& walk) : walk_(walk) {}

    std::string export_text(std::size_t index) override {
        const AreaFile& file = walk_.files[index];
        if (is_empty(file.now)) return placeholder(file.name);
        std::string text;
        for (std::size_t i = 0; i < file.now.size(); ++i) text += (i ? "\r\n" : "") + file.now[i];
        return text;
    }

    bool write_buffer(std::size_t, const std::string& text, std::string& why) override {
        std::string reason;
        if (write_whole(walk_.buffer_path(), text, reason)) return true;
        why = "cannot write the description buffer " + show_host(walk_.buffer_path()) + " (" + reason +
              "): RA's folder must be writable";
        return false;
    }

    bool import_buffer(std::size_t index, std::string& why) override {
        AreaFile& file = walk_.files[index];
        std::vector<std::string> lines;
        bool capped = false;
        std::string reason;
        // Room for the entry as it stands besides the limits, so that an entry
        // TAGWRITE gives back unchanged is seen whole and kept whole.
        Limits limits{description_line_limit + file.now.size() + file.foreign.size(),
                      description_byte_limit + text_size(file.now) + text_size(file.foreign)};
        if (!read_description(walk_.buffer_path(), lines, capped, reason, limits)) {
            why = "TAGWRITE asked for an import, but there is no description buffer " + show_host(walk_.buffer_path()) +
                  " to import (" + reason + ")";
            return false;
        }
        Description before = file.now;
        file.now = lines;
        file.imported = true;
        file.source = source_of(file.name, walk_.witness);
        drop_foreign_lines(file);
        if (settle_cut_import(file, before)) return true;
        if (file.now == before) return true;  // unchanged: every byte stays, whatever its length
        file.capped = cut_to_limits(file.now) || capped || file.capped;
        return true;
    }

    void keep_description(std::size_t index) override { walk_.files[index].looks_like_placeholder = true; }

private:
    Walk& walk_;
};

std::string outcome_of(const AreaFile& file) {
    if (file.write_failed) return "not described: TAGWRITE could not write its description (its message above says why)";
    if (file.looks_like_placeholder) return "kept: TAGWRITE takes its description for the placeholder";
    if (file.kept_whole) return "kept: its entry holds a line longer than TAGWRITE reads";
    return file.imported ? file.source : "unchanged";
}

}  // namespace

std::string Walk::buffer_path() const { return ra + "/" + description_buffer_name; }
std::string Walk::marker_path() const { return ra + "/" + import_marker_name; }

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
    if (lines.size() > limits.lines) {
        lines.resize(limits.lines);
        capped = true;
    }
    for (std::string& line : lines)
        if (line.size() > dos_line_limit) line.resize(dos_line_limit);
    return true;
}

void walk_area(Walk& walk) {
    if (walk.files.empty() || !clear_ra_files(walk)) return;
    std::vector<std::string> names;
    for (const AreaFile& file : walk.files) names.push_back(file.name);
    KeyProtocol protocol(names, walk.options.hotkey);
    WalkActions actions(walk);
    StatusLine status_line;
    int runs = 0;
    const std::string hotkey = std::to_string(walk.options.hotkey);
    status_line.begin();
    for (;;) {
        std::size_t cursor = protocol.cursor();
        AreaFile& file = walk.files[cursor];
        if (stop_asked()) break;
        if (runs == runs_a_file_needs) {
            walk.stopped = file.name + ": TAGWRITE was started " + std::to_string(runs) +
                           " times for this file and still asks for more; the import marker " + import_marker_name +
                           " never appeared in RA's folder " + show_host(walk.ra) + ". Is that folder writable?";
            break;
        }
        walk.witness.clear();
        status_line.show(walk.done, walk.files.size(), file.name);
        RunOutcome run = run_tagwrite(walk.tagwrite, {file.dos_path, hotkey}, walk.child_environment, walk.options.time_limit);
        ++runs;
        if (on_terminal()) std::fputs("\x1b[0m", stdout);  // TAGWRITE leaves its last colour set
        if (!run.started) {
            walk.stopped = "cannot start " + show_host(walk.tagwrite) + ": " + run.error;
            break;
        }
        walk.witness.drain();
        // Ctrl+C on the terminal reaches the run, which holds the terminal, not filemgr.
        if (stop_asked() || (WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGINT)) {
            walk.interrupted = true;
            break;
        }
        if (run.timed_out) {
            walk.stopped = file.name + ": TAGWRITE did not end within " + std::to_string(walk.options.time_limit) +
                           " seconds and was stopped, with what it had started (see --time-limit)";
            break;
        }
        std::vector<std::uint16_t> keys;
        std::string why;
        if (!take_keys(walk.bda, keys, why)) {
            walk.stopped = file.name + ": " + why;
            break;
        }
        if (keys.empty()) {
            walk.stopped = file.name + ": TAGWRITE left no keys at all" +
                           (WIFSIGNALED(run.status) ? " (it was killed by signal " + std::to_string(WTERMSIG(run.status)) + ")"
                                                    : std::string(" (it showed its fatal-message screen)")) +
                           ". Is it configured? Run TWCONFIG.EXE beside " + show_host(walk.tagwrite) +
                           " (or twsetup), and check that RA is set";
            break;
        }
        if (WIFEXITED(run.status) && WEXITSTATUS(run.status) == contract::write_failed_exit_code) file.write_failed = true;
        if (walk.options.verbose) std::printf("%s: %s\n", show_host(file.name).c_str(), key_list(keys).c_str());
        KeyOutcome outcome = protocol.obey(keys, actions);
        if (!outcome.ok) {
            walk.stopped = outcome.error;
            break;
        }
        if (outcome.moved || outcome.ended) {
            std::size_t until = outcome.ended ? walk.files.size() : protocol.cursor();
            walk.done += until - cursor;
            runs = 0;
            for (std::size_t k = cursor; k < until; ++k)
                std::printf("%zu/%zu %s: %s\n", k + 1, walk.files.size(), show_host(walk.files[k].name).c_str(), outcome_of(walk.files[k]).c_str());
        }
        if (outcome.ended) break;
    }
    if (stop_asked() || walk.interrupted) {
        walk.interrupted = true;
        walk.stopped = "interrupted";
    }
    status_line.end();
}

}  // namespace filemgr
