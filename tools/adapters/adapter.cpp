#include "tools/adapters/adapter.h"
#include "tools/adapters/lsar_listing.h"
#include "tools/adapters/rar_check.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/file_replace.h"

extern char** environ;

namespace adapters {
namespace {

constexpr std::string_view file_id_name = "FILE_ID.DIZ";
constexpr std::string_view desc_name = "DESC.SDI";
// A damaged archive can send an archiver into a loop; a DOS machine would hang,
// the file manager here should not.
constexpr int time_limit_seconds = 60;
constexpr std::size_t listing_limit = 4u << 20;

std::string upper(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return result;
}

std::string lower(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return result;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) { return upper(a) == upper(b); }

bool has_command_word(Kind kind) { return kind != Kind::pkunzip && kind != Kind::pkunpak; }

std::vector<std::string_view> wanted_names(const Request& request) {
    std::vector<std::string_view> names;
    if (request.want_file_id) names.push_back(file_id_name);
    if (request.want_desc) names.push_back(desc_name);
    return names;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

void add_once(std::vector<std::string>& list, const std::string& item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

// Removes a folder and everything in it without following any link; folders that
// an archive made unwritable are opened up first.
void remove_tree(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return;
    if (!S_ISDIR(st.st_mode)) {
        unlink(path.c_str());
        return;
    }
    chmod(path.c_str(), S_IRWXU);
    std::vector<std::string> names;
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string_view name(entry->d_name);
            if (name != "." && name != "..") names.emplace_back(name);
        }
        closedir(dir);
    }
    for (const std::string& name : names) remove_tree(path + "/" + name);
    rmdir(path.c_str());
}

// A folder of our own where the archiver may do as it likes.
class PrivateFolder {
public:
    PrivateFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/tagwright-adapter-XXXXXX";
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~PrivateFolder() {
        if (!path_.empty()) remove_tree(path_);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    bool ok() const { return !path_.empty(); }
    std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

private:
    std::string path_;
};

// The program file that PATH names, looked up here so that nothing ever falls
// back to a shell (execvp runs /bin/sh on a file it cannot execute).
std::string find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string_view folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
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

// Settings that the archivers would read as extra switches are not passed on;
// listings are asked for in the C locale so that they read the same everywhere.
std::vector<std::string> child_environment() {
    static constexpr std::string_view dropped[] = {"UNZIP", "UNZIPOPT", "ZIPINFO", "ZIPINFOOPT", "ARJ_SW", "LC_ALL"};
    std::vector<std::string> result;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view setting(*entry);
        std::string_view name = setting.substr(0, setting.find('='));
        if (std::find(std::begin(dropped), std::end(dropped), name) == std::end(dropped)) result.emplace_back(setting);
    }
    result.emplace_back("LC_ALL=C");
    return result;
}

// The time limit holds for the whole adapter, however many archivers it runs.
timespec adapter_start() {
    static const timespec start = [] {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        return now;
    }();
    return start;
}

double seconds_since(const timespec& start) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec - start.tv_sec) + static_cast<double>(now.tv_nsec - start.tv_nsec) / 1e9;
}

std::string read_limited(const std::string& path) {
    std::string content;
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return content;
    char block[65536];
    ssize_t got;
    while (content.size() < listing_limit && (got = read(fd, block, sizeof block)) > 0)
        content.append(block, static_cast<std::size_t>(got));
    close(fd);
    return content;
}

// What one run of a Debian archiver came to.
struct ToolRun {
    bool ended = false;    // it was found, started and ended by itself
    bool crashed = false;  // it was killed by a signal that the adapter did not send
    int exit_code = -1;
    std::string out;  // standard output
    std::string err;  // standard error
    std::string all() const { return out + "\n" + err; }
};

// Runs a Debian archiver with these arguments (never through a shell) in folder;
// what it writes is kept in files of the private folder, outside folder.
ToolRun run_tool(const std::string& tool, const std::vector<std::string>& arguments, const std::string& folder,
                 const PrivateFolder& scratch) {
    ToolRun result;
    std::string program = find_program(tool);
    if (program.empty() || seconds_since(adapter_start()) > time_limit_seconds) return result;

    std::vector<std::string> words{tool};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> settings = child_environment();
    std::vector<char*> envp;
    for (std::string& setting : settings) envp.push_back(setting.data());
    envp.push_back(nullptr);

    std::string out_file = scratch / "stdout", err_file = scratch / "stderr";
    int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    int out_fd = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    int err_fd = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    auto close_all = [&] {
        for (int fd : {null_fd, out_fd, err_fd})
            if (fd >= 0) close(fd);
    };
    if (null_fd < 0 || out_fd < 0 || err_fd < 0) {
        close_all();
        return result;
    }

    pid_t child = fork();
    if (child == 0) {
        // A session of its own: no terminal to ask for a password or an
        // overwrite on, and one process group to stop when time runs out.
        setsid();
        dup2(null_fd, STDIN_FILENO);
        dup2(out_fd, STDOUT_FILENO);
        dup2(err_fd, STDERR_FILENO);
        if (chdir(folder.c_str()) != 0) _exit(126);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    close_all();
    if (child < 0) return result;

    while (true) {
        int status = 0;
        pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            result.ended = WIFEXITED(status);
            result.crashed = WIFSIGNALED(status);
            if (result.ended) result.exit_code = WEXITSTATUS(status);
            break;
        }
        if (done < 0 && errno != EINTR) return result;
        if (seconds_since(adapter_start()) > time_limit_seconds) {
            kill(-child, SIGKILL);
            kill(child, SIGKILL);
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            return result;
        }
        timespec pause{0, 5'000'000};
        nanosleep(&pause, nullptr);
    }
    result.out = read_limited(out_file);
    result.err = read_limited(err_file);
    return result;
}

// unar now and then dies of a signal on the crushed method: one more try.
ToolRun run_tool_retrying_crash(const std::string& tool, const std::vector<std::string>& arguments,
                                const std::string& folder, const PrivateFolder& scratch) {
    ToolRun first = run_tool(tool, arguments, folder, scratch);
    if (!first.crashed) return first;
    return run_tool(tool, arguments, folder, scratch);
}

bool mentions(const std::string& output, std::initializer_list<std::string_view> words) {
    std::string text = lower(output);
    for (std::string_view word : words)
        if (text.find(word) != std::string::npos) return true;
    return false;
}

// What an archiver reported about the one file it was asked for.
enum class Verdict {
    extracted,   // whole and checked: the file may be taken
    damaged,     // its data failed a check: no other archiver is asked
    unreadable,  // missing archiver, unknown format or method, crash, not there: another may try
};

// Every backend is judged by its exit status and by what it wrote; "confirmed"
// is the backend's own word that the file came out right.
Verdict judge(const ToolRun& run, bool confirmed) {
    if (!run.ended) return Verdict::unreadable;
    std::string said = run.all();
    if (mentions(said, {"crc", "checksum"})) return Verdict::damaged;
    if (run.exit_code != 0 || !confirmed) return Verdict::unreadable;
    // Warnings are left to the exit status: ARJ warns of a file made on another
    // system and still extracts it whole.
    if (mentions(said, {"error", "fail", "unsupported", "corrupt", "unexpected end", "cannot", "can't", "bad "}))
        return Verdict::unreadable;
    return Verdict::extracted;
}

// A pattern that ARJ matches in either letter case: "[fF][iI]...".
std::string arj_pattern(std::string_view name) {
    std::string pattern;
    for (char c : name) {
        std::string up = upper(std::string_view(&c, 1)), low = lower(std::string_view(&c, 1));
        if (up != low) pattern += "[" + low + up + "]";
        else pattern += c;
    }
    return pattern;
}

// lhasa matches letter case exactly and shows DOS names in small letters; the
// listing ("l") ends each entry line with a blank and the entry's name, so any
// other spelling of a wanted name is found there.
std::vector<std::string> lha_spellings(const std::string& listing, std::string_view name) {
    std::vector<std::string> spellings{lower(name), upper(name)};
    for (const std::string& line : lines_of(listing)) {
        if (line.size() <= name.size()) continue;
        std::string tail = line.substr(line.size() - name.size());
        if (line[line.size() - name.size() - 1] == ' ' && equal_ignoring_case(tail, name)) add_once(spellings, tail);
    }
    return spellings;
}

// unrar-free matches names exactly, without wildcards; its listing ("-t") shows
// each entry's path on a line of its own behind one blank.
std::vector<std::string> rar_entries(const std::string& listing, std::string_view wanted) {
    std::vector<std::string> entries;
    for (const std::string& line : lines_of(listing)) {
        if (line.size() < 2 || line[0] != ' ' || line[1] == ' ') continue;
        std::string name = line.substr(1);
        if (equal_ignoring_case(name, wanted)) add_once(entries, name);
    }
    return entries;
}

// The Debian archivers, each of which takes one wanted file out.
enum class Backend { unzip, nomarch, arj, lhasa, unar, unrar_free, sevenzip };

// Where one extraction happens: the archive under our own name, relative to
// out, so that no outside path ever shows in what an archiver writes.
struct Job {
    std::string archive;  // the real path, for checks of our own
    std::string link;     // relative to out
    std::string out;
    const PrivateFolder& scratch;
};

Verdict extract_with_unar(const Job& job, std::string_view name) {
    ToolRun listing = run_tool_retrying_crash("lsar", {"-j", job.link}, job.out, job.scratch);
    if (!listing.ended) return Verdict::unreadable;
    for (const ListedEntry& entry : lsar_entries(listing.out)) {
        if (entry.directory || entry.link || !equal_ignoring_case(entry.name, name)) continue;
        // -D: no folder of the archive's name; -nr: archives inside stay packed.
        ToolRun run = run_tool_retrying_crash(
            "unar", {"-o", ".", "-f", "-D", "-nr", "-i", job.link, std::to_string(entry.index)}, job.out, job.scratch);
        Verdict verdict = judge(run, mentions(run.out, {"... ok."}));
        // unar can misread a solid RAR 5 archive without noticing.
        if (verdict == Verdict::extracted && rar_format(job.archive) != RarFormat::other &&
            !matches_rar_crc(job.archive, entry.name, job.out + "/" + entry.name))
            return Verdict::damaged;
        return verdict;
    }
    return Verdict::unreadable;
}

Verdict extract_with_unrar_free(const Job& job, std::string_view name) {
    ToolRun listing = run_tool("unrar-free", {"-t", job.link}, job.out, job.scratch);
    if (!listing.ended) return Verdict::unreadable;
    std::vector<std::string> entries = rar_entries(listing.out, name);
    if (entries.empty()) return Verdict::unreadable;
    ToolRun run = run_tool("unrar-free", {"-x", "--extract-no-paths", "-f", job.link, entries[0]}, job.out, job.scratch);
    Verdict verdict = judge(run, mentions(run.out, {"all ok"}));
    if (verdict == Verdict::extracted && !matches_rar_crc(job.archive, entries[0], job.out + "/" + entries[0]))
        return Verdict::damaged;
    return verdict;
}

Verdict extract_with_7zip(const Job& job, std::string_view name) {
    std::string tool = find_program("7zz").empty() ? "7z" : "7zz";
    ToolRun listing = run_tool(tool, {"l", "-slt", "-ba", "--", job.link}, job.out, job.scratch);
    if (!listing.ended) return Verdict::unreadable;
    for (const std::string& line : lines_of(listing.out)) {
        constexpr std::string_view path_field = "Path = ";
        if (line.compare(0, path_field.size(), path_field) != 0) continue;
        std::string entry = line.substr(path_field.size());
        if (!equal_ignoring_case(entry, name)) continue;
        // -ssc: the name as listed, in its own letter case; -bd: no progress.
        ToolRun run = run_tool(tool, {"e", "-y", "-bd", "-ssc", "--", job.link, entry}, job.out, job.scratch);
        return judge(run, mentions(run.out, {"everything is ok"}) && !mentions(run.out, {"no files to process"}));
    }
    return Verdict::unreadable;
}

Verdict extract_with(Backend backend, const Job& job, std::string_view name) {
    switch (backend) {
        case Backend::unzip: {
            // -C matches names in either case; -j never makes a folder; -qq
            // leaves only complaints to be read.
            ToolRun run = run_tool("unzip", {"-qq", "-o", "-C", "-j", job.link, lower(name)}, job.out, job.scratch);
            return judge(run, true);
        }
        case Backend::nomarch: {
            // nomarch shows and matches every name in small letters, and reports
            // each file as "ok" or with what went wrong.
            ToolRun run = run_tool("nomarch", {job.link, lower(name)}, job.out, job.scratch);
            return judge(run, mentions(run.out, {"\tok"}));
        }
        case Backend::arj: {
            // -+ ignores ARJ_SW, -y answers every question, -i draws no indicator,
            // -p matches whole paths: only names at the top of the archive.
            ToolRun run = run_tool("arj", {"e", "-+", "-y", "-i", "-p", job.link, arj_pattern(name)}, job.out, job.scratch);
            return judge(run, mentions(run.out, {" ok"}));
        }
        case Backend::lhasa: {
            ToolRun listing = run_tool("lhasa", {"l", job.link}, job.out, job.scratch);
            if (!listing.ended) return Verdict::unreadable;
            std::vector<std::string> arguments{"eiq", job.link};  // extract, ignore paths, quiet
            for (const std::string& spelling : lha_spellings(listing.out, name)) arguments.push_back(spelling);
            return judge(run_tool("lhasa", arguments, job.out, job.scratch), true);
        }
        case Backend::unar: return extract_with_unar(job, name);
        case Backend::unrar_free: return extract_with_unrar_free(job, name);
        case Backend::sevenzip: return extract_with_7zip(job, name);
    }
    return Verdict::unreadable;
}

// The archivers to ask, in order; the next one only when the one before could
// not read the archive.
std::vector<Backend> backends_for(Kind kind, const std::string& archive) {
    switch (kind) {
        case Kind::pkunzip: return {Backend::unzip};
        case Kind::arj: return {Backend::arj};
        case Kind::lha: return {Backend::lhasa};
        case Kind::zoo: return {Backend::unar};
        case Kind::sevenzip: return {Backend::sevenzip};
        // nomarch lacks the crushed and distilled methods.
        case Kind::pkunpak:
        case Kind::pak: return {Backend::nomarch, Backend::unar};
        // unrar-free mistakes the older compression for the 2.9 one; unar
        // misreads solid RAR 5 archives.
        case Kind::rar:
            if (rar_format(archive) == RarFormat::rar5) return {Backend::unrar_free, Backend::unar};
            return {Backend::unar, Backend::unrar_free};
    }
    return {};
}

std::string archive_suffix(Kind kind) {
    switch (kind) {
        case Kind::pkunzip: return "zip";
        case Kind::pkunpak: return "arc";
        case Kind::arj: return "arj";
        case Kind::lha: return "lzh";
        case Kind::rar: return "rar";
        case Kind::zoo: return "zoo";
        case Kind::pak: return "pak";
        case Kind::sevenzip: return "7z";
    }
    return "bin";
}

// Copies source, when it is a regular file with no other name, into the current
// folder as name, through the host's one way of replacing a file; a link or
// anything else already standing at name is replaced, never written through.
bool copy_into_current_folder(const std::string& source, std::string_view name) {
    int in = open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st;
    std::string error;
    bool ok = fstat(in, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
              host_files::replace_file_from(std::string(name), in, error, host_files::AtLink::replace_link);
    close(in);
    return ok;
}

// Takes the first regular file in out (names in byte order) that equals name
// in any letter case, and puts it into the current folder as name in capitals.
void take(const std::string& out, std::string_view name) {
    std::vector<std::string> candidates;
    if (DIR* dir = opendir(out.c_str())) {
        while (dirent* entry = readdir(dir))
            if (equal_ignoring_case(entry->d_name, name)) candidates.emplace_back(entry->d_name);
        closedir(dir);
    }
    std::sort(candidates.begin(), candidates.end());
    for (const std::string& candidate : candidates) {
        struct stat st;
        if (lstat((out + "/" + candidate).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (copy_into_current_folder(out + "/" + candidate, name)) return;
    }
}

int run(Kind kind, int argc, char** argv) {
    adapter_start();
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    Request request = parse_request(kind, arguments);
    // Nothing but the two descriptions is ever taken: a tail naming only other
    // members would have the archive unpacked for nothing.
    std::vector<std::string_view> wanted = wanted_names(request);
    if (!request.valid || wanted.empty()) return 0;

    std::string archive = request.archive;
    if (archive[0] != '/') {
        char here[4096];
        if (!getcwd(here, sizeof here)) return 0;
        archive = std::string(here) + "/" + archive;
    }
    // Only a regular file is an archive: a folder or a pipe would only confuse
    // or block the archiver.
    struct stat st;
    if (stat(archive.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;

    PrivateFolder folder;
    if (!folder.ok()) return 0;
    // The archiver sees the archive under a plain name of ours: no name of the
    // file area is ever read as a switch, a wildcard or a missing extension.
    std::string link_name = "archive." + archive_suffix(kind);
    if (symlink(archive.c_str(), (folder / link_name).c_str()) != 0) return 0;

    std::vector<Backend> backends = backends_for(kind, archive);
    int extraction = 0;
    // Each wanted file on its own: an archiver's report then speaks of that file.
    for (std::string_view name : wanted) {
        for (Backend backend : backends) {
            std::string out = folder / ("out" + std::to_string(++extraction));
            if (mkdir(out.c_str(), S_IRWXU) != 0) return 0;
            Verdict verdict = extract_with(backend, {archive, "../" + link_name, out, folder}, name);
            if (verdict == Verdict::extracted) take(out, name);
            if (verdict != Verdict::unreadable) break;
        }
    }
    return 0;
}

}  // namespace

Request parse_request(Kind kind, const std::vector<std::string>& arguments) {
    Request request;
    std::size_t next = 0;
    if (has_command_word(kind)) {
        if (arguments.empty()) return request;
        std::string command = upper(arguments[0]);
        if (command != "E" && command != "X") return request;
        next = 1;
    }
    bool any_name = false;
    for (; next < arguments.size(); ++next) {
        const std::string& word = arguments[next];
        // Switches begin with "-"; the DOS "/" is not taken, as it begins every
        // Linux path.
        if (word.empty() || word[0] == '-') continue;
        if (request.archive.empty()) {
            request.archive = word;
            continue;
        }
        any_name = true;
        std::string name = upper(word);
        if (name == file_id_name) request.want_file_id = true;
        if (name == desc_name) request.want_desc = true;
    }
    // No names at all means every file, as with the DOS archivers; of those only
    // the two descriptions are ever taken.
    if (!any_name) request.want_file_id = request.want_desc = true;
    request.valid = !request.archive.empty();
    return request;
}

int run_adapter(Kind kind, int argc, char** argv) {
    try {
        return run(kind, argc, argv);
    } catch (...) {
        return 0;
    }
}

}  // namespace adapters
