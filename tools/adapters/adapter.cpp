#include "tools/adapters/adapter.h"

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
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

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

bool has_command_word(Kind kind) { return kind == Kind::arj || kind == Kind::lha || kind == Kind::rar; }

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

double seconds_since(const timespec& start) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec - start.tv_sec) + static_cast<double>(now.tv_nsec - start.tv_nsec) / 1e9;
}

// Runs a Debian archiver with these arguments (never through a shell) in folder,
// its standard output going to output_file (or nowhere). True when it ran and
// ended by itself, whatever its exit code; false when it is missing, was killed
// or ran out of time.
bool run_tool(const std::string& tool, const std::vector<std::string>& arguments, const std::string& folder,
              const std::string& output_file = "") {
    std::string program = find_program(tool);
    if (program.empty()) return false;

    std::vector<std::string> words{tool};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> settings = child_environment();
    std::vector<char*> envp;
    for (std::string& setting : settings) envp.push_back(setting.data());
    envp.push_back(nullptr);

    int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    int out_fd = output_file.empty() ? null_fd
                                     : open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (null_fd < 0 || out_fd < 0) {
        if (null_fd >= 0) close(null_fd);
        if (out_fd >= 0 && out_fd != null_fd) close(out_fd);
        return false;
    }

    pid_t child = fork();
    if (child == 0) {
        // A session of its own: no terminal to ask for a password or an
        // overwrite on, and one process group to stop when time runs out.
        setsid();
        dup2(null_fd, STDIN_FILENO);
        dup2(out_fd, STDOUT_FILENO);
        dup2(null_fd, STDERR_FILENO);
        if (chdir(folder.c_str()) != 0) _exit(126);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    close(null_fd);
    if (out_fd != null_fd) close(out_fd);
    if (child < 0) return false;

    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    while (true) {
        int status = 0;
        pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) return WIFEXITED(status);
        if (done < 0 && errno != EINTR) return false;
        if (seconds_since(start) > time_limit_seconds) {
            kill(-child, SIGKILL);
            kill(child, SIGKILL);
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            return false;
        }
        timespec pause{0, 5'000'000};
        nanosleep(&pause, nullptr);
    }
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
std::vector<std::string> lha_spellings(const std::string& listing, const std::vector<std::string_view>& wanted) {
    std::vector<std::string> spellings;
    for (std::string_view name : wanted) {
        add_once(spellings, lower(name));
        add_once(spellings, upper(name));
    }
    for (const std::string& line : lines_of(listing)) {
        for (std::string_view name : wanted) {
            if (line.size() <= name.size()) continue;
            std::string tail = line.substr(line.size() - name.size());
            if (line[line.size() - name.size() - 1] == ' ' && equal_ignoring_case(tail, name)) add_once(spellings, tail);
        }
    }
    return spellings;
}

// unrar-free matches names exactly, without wildcards; its listing ("-t") shows
// each entry's path on a line of its own behind one blank.
std::vector<std::string> rar_entries(const std::string& listing, const std::vector<std::string_view>& wanted) {
    std::vector<std::string> entries;
    for (const std::string& line : lines_of(listing)) {
        if (line.size() < 2 || line[0] != ' ' || line[1] == ' ') continue;
        std::string name = line.substr(1);
        for (std::string_view want : wanted)
            if (equal_ignoring_case(name, want)) add_once(entries, name);
    }
    return entries;
}

// Has the Debian archiver extract the wanted names from the archive (reached
// through link) into out. False when nothing usable can have been extracted.
bool extract(Kind kind, const std::vector<std::string_view>& wanted, const std::string& link, const std::string& out,
             const PrivateFolder& folder) {
    std::vector<std::string> arguments;
    switch (kind) {
        case Kind::pkunzip:
            // -C matches names in either case; -j never makes a folder.
            arguments = {"-qq", "-o", "-C", "-j", link};
            for (std::string_view name : wanted) arguments.push_back(lower(name));
            return run_tool("unzip", arguments, out);
        case Kind::pkunpak:
            // nomarch shows and matches every name in small letters.
            arguments = {link};
            for (std::string_view name : wanted) arguments.push_back(lower(name));
            return run_tool("nomarch", arguments, out);
        case Kind::arj:
            // -+ ignores ARJ_SW, -y answers every question, -i draws no indicator,
            // -p matches whole paths: only names at the top of the archive, as
            // with the other archivers.
            arguments = {"e", "-+", "-y", "-i", "-p", link};
            for (std::string_view name : wanted) arguments.push_back(arj_pattern(name));
            return run_tool("arj", arguments, out);
        case Kind::lha: {
            std::string listing_file = folder / "listing";
            if (!run_tool("lhasa", {"l", link}, out, listing_file)) return false;
            arguments = {"eiq", link};  // extract, ignore paths, quiet (and overwrite)
            for (const std::string& spelling : lha_spellings(read_limited(listing_file), wanted))
                arguments.push_back(spelling);
            return run_tool("lhasa", arguments, out);
        }
        case Kind::rar: {
            std::string listing_file = folder / "listing";
            if (!run_tool("unrar-free", {"-t", link}, out, listing_file)) return false;
            std::vector<std::string> entries = rar_entries(read_limited(listing_file), wanted);
            if (entries.empty()) return false;
            arguments = {"-x", "--extract-no-paths", "-f", link};
            arguments.insert(arguments.end(), entries.begin(), entries.end());
            return run_tool("unrar-free", arguments, out);
        }
    }
    return false;
}

std::string archive_suffix(Kind kind) {
    switch (kind) {
        case Kind::pkunzip: return "zip";
        case Kind::pkunpak: return "arc";
        case Kind::arj: return "arj";
        case Kind::lha: return "lzh";
        case Kind::rar: return "rar";
    }
    return "bin";
}

// Copies source, when it is a regular file with no other name, into the current
// folder as name. The copy is written under a fresh name and renamed, so a link
// or anything else already standing at name is replaced, never written through.
bool copy_into_current_folder(const std::string& source, std::string_view name) {
    int in = open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st;
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
        close(in);
        return false;
    }
    std::string temporary = ".tagwright-XXXXXX";
    int out = mkstemp(temporary.data());
    if (out < 0) {
        close(in);
        return false;
    }
    bool ok = true;
    char block[65536];
    ssize_t got;
    while (ok && (got = read(in, block, sizeof block)) != 0) {
        if (got < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        for (ssize_t done = 0; ok && done < got;) {
            ssize_t wrote = write(out, block + done, static_cast<std::size_t>(got - done));
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) ok = false;
            else done += wrote;
        }
    }
    close(in);
    mode_t mask = umask(0);
    umask(mask);
    fchmod(out, 0666 & ~mask);
    if (close(out) != 0) ok = false;
    if (ok && rename(temporary.c_str(), std::string(name).c_str()) == 0) return true;
    unlink(temporary.c_str());
    return false;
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
    std::string link = folder / ("archive." + archive_suffix(kind));
    std::string out = folder / "out";
    if (symlink(archive.c_str(), link.c_str()) != 0 || mkdir(out.c_str(), S_IRWXU) != 0) return 0;

    if (!extract(kind, wanted, link, out, folder)) return 0;
    for (std::string_view name : wanted) take(out, name);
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
