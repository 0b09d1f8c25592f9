// filemgr: plays, for one file area, the part of RA's file manager that TAGWRITE
// relies on. It keeps a cursor on a file, starts TAGWRITE with the file's path and
// the hotkey number, obeys the keys TAGWRITE leaves in the BIOS data area, and
// writes the descriptions it so obtains into the area's FILES.BBS.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/host/host_paths.h"
#include "tagwrite/text_reader.h"
#include "tools/filemgr/bios_keys.h"
#include "tools/filemgr/display.h"
#include "tools/filemgr/listing_file.h"

extern char** environ;

namespace {

using filemgr::Description;
using filemgr::show_host;

constexpr char buffer_name[] = "RAMGRBUF.$00";
constexpr char marker_name[] = "$IMPORT$.IMP";
constexpr std::size_t placeholder_width = 13;
// Pass one, pass two, and once more when pass two finds no buffer and falls back.
constexpr int runs_a_file_needs = 3;
// An archiver's command tail holds the path, a few letters before it and
// " file_id.diz desc.sdi" after it, within DOS's 126 characters.
constexpr std::size_t safe_path_length = 99;

volatile sig_atomic_t interrupted = 0;
extern "C" void on_signal(int) { interrupted = 1; }

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

bool on_terminal() {
    static const bool answer = isatty(STDOUT_FILENO) != 0;
    return answer;
}

// ---- Options ----------------------------------------------------------------

struct Options {
    std::string ra;        // RA's folder; empty: the RA variable, else a private folder
    int hotkey = 3;
    std::string tagwrite;  // empty: TAGWRITE.EXE beside filemgr
    bool dry_run = false;
    bool show = false;
    bool verbose = false;
    std::string area;
};

void usage(std::FILE* to) {
    std::fputs(
        "Usage: filemgr [options] AREA\n"
        "Walks the file area AREA as RA's file manager does with TAGWRITE bound to a\n"
        "hotkey, and writes the descriptions obtained into AREA's FILES.BBS.\n"
        "\n"
        "  -r, --ra DIR         RA's folder (default: the RA variable, else a private\n"
        "                       temporary folder)\n"
        "  -k, --hotkey N       the hotkey Alt-F1 to Alt-F5 TAGWRITE is bound to (default 3)\n"
        "  -t, --tagwrite FILE  the TAGWRITE.EXE to run (default: the one beside filemgr)\n"
        "  -n, --dry-run        print the descriptions; leave FILES.BBS as it is\n"
        "  -s, --show           only print AREA's FILES.BBS as text and end\n"
        "  -v, --verbose        print the keys TAGWRITE leaves after every run\n"
        "  -h, --help           this text\n",
        to);
}

bool parse_options(int argc, char** argv, Options& options) {
    std::vector<std::string> words(argv + 1, argv + argc);
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::string word = words[i], value;
        bool has_value = false;
        if (word.rfind("--", 0) == 0 && word.find('=') != std::string::npos) {
            value = word.substr(word.find('=') + 1);
            word = word.substr(0, word.find('='));
            has_value = true;
        }
        auto take = [&](std::string& into) {
            if (has_value) into = value;
            else if (i + 1 < words.size()) into = words[++i];
            else {
                std::fprintf(stderr, "filemgr: %s needs a value\n", word.c_str());
                return false;
            }
            return true;
        };
        if (word == "-h" || word == "--help") {
            usage(stdout);
            std::exit(0);
        } else if (word == "-r" || word == "--ra") {
            if (!take(options.ra)) return false;
        } else if (word == "-t" || word == "--tagwrite") {
            if (!take(options.tagwrite)) return false;
        } else if (word == "-k" || word == "--hotkey") {
            std::string number;
            if (!take(number)) return false;
            if (number.size() != 1 || number[0] < '1' || number[0] > '5') {
                std::fprintf(stderr, "filemgr: the hotkey is a number from 1 to 5 (Alt-F1 to Alt-F5)\n");
                return false;
            }
            options.hotkey = number[0] - '0';
        } else if (word == "-n" || word == "--dry-run") {
            options.dry_run = true;
        } else if (word == "-s" || word == "--show") {
            options.show = true;
        } else if (word == "-v" || word == "--verbose") {
            options.verbose = true;
        } else if (word.size() > 1 && word[0] == '-') {
            std::fprintf(stderr, "filemgr: unknown option %s\n", word.c_str());
            return false;
        } else if (options.area.empty()) {
            options.area = words[i];
        } else {
            std::fprintf(stderr, "filemgr: one file area at a time\n");
            return false;
        }
    }
    if (options.area.empty()) {
        usage(stderr);
        return false;
    }
    return true;
}

// ---- Paths ------------------------------------------------------------------

bool has_drive(const std::string& path) {
    return path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

// The host folder for a path given in DOS or Linux form, absolute; empty when it
// names no folder.
std::string host_folder(const std::string& given) {
    std::string mapped = host::host_path(given);
    if (mapped.empty()) return "";
    char* real = realpath(mapped.c_str(), nullptr);
    if (!real) return "";
    std::string result = real;
    std::free(real);
    struct stat st;
    return stat(result.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? result : "";
}

std::string dos_folder(const std::string& host_folder_path) {
    std::string shown(host::dos_view(host_folder_path).view());
    if (shown.empty() || shown.back() != '\\') shown += '\\';
    return shown;
}

std::string read_bytes(const std::string& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The lines of a text file as TAGWRITE's reader gives them.
bool read_text_lines(const std::string& host_file, std::vector<std::string>& lines) {
    lines.clear();
    if (host_file.size() > Text::capacity) return false;
    static TextReader reader;
    if (!open_text_reader(reader, Text(host_file))) return false;
    while (!source_ended(reader)) lines.emplace_back(read_line(reader, LineEnds::cr_or_lf).view());
    close_text_reader(reader);
    return true;
}

// Every entry of the folder whose name equals name ignoring letter case.
std::vector<std::string> entries_like(const std::string& folder, const std::string& name) {
    std::vector<std::string> found;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (upper(entry->d_name) == upper(name)) found.emplace_back(entry->d_name);
        closedir(dir);
    }
    return found;
}

// ---- The area -----------------------------------------------------------------

struct AreaFile {
    std::string name;       // as DOS shows it: 8.3, capitals
    std::string dos_path;   // what TAGWRITE is given
    Description before;     // from FILES.BBS
    Description now;
    bool imported = false;
    std::string source;     // where the imported description came from
};

struct LeftOut {
    std::string host_name;
    std::string why;
};

bool dos_name_character(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != '\0';
}

// Why the name is no DOS name; empty when it fits 8.3.
std::string not_8_3(const std::string& name) {
    std::size_t dot = name.find('.');
    std::string base = name.substr(0, dot), extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || extension.size() > 3 || extension.find('.') != std::string::npos ||
        (dot != std::string::npos && extension.empty()))
        return "does not fit 8.3";
    for (char c : base + extension)
        if (!dos_name_character(c)) return "holds a character DOS names cannot";
    static const std::set<std::string> devices{"CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};
    if (devices.count(upper(base))) return "is a DOS device name";
    return "";
}

void scan_area(const std::string& folder, std::vector<AreaFile>& files, std::vector<LeftOut>& left_out) {
    std::map<std::string, std::vector<std::string>> by_dos_name;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == ".." || upper(name) == "FILES.BBS") continue;
        struct stat st;
        if (lstat((folder + "/" + name).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
        if (!S_ISREG(st.st_mode)) {
            left_out.push_back({name, "is not a regular file"});
            continue;
        }
        std::string why = not_8_3(name);
        if (!why.empty()) left_out.push_back({name, why});
        else by_dos_name[upper(name)].push_back(name);
    }
    closedir(dir);
    for (auto& [dos_name, host_names] : by_dos_name) {
        if (host_names.size() > 1) {
            std::sort(host_names.begin(), host_names.end());
            for (const std::string& host_name : host_names)
                left_out.push_back({host_name, "differs from another name only in letter case"});
            continue;
        }
        AreaFile file;
        file.name = dos_name;
        files.push_back(file);
    }
    std::sort(left_out.begin(), left_out.end(), [](const LeftOut& a, const LeftOut& b) { return a.host_name < b.host_name; });
}

// ---- Where a description came from --------------------------------------------

// What TAGWRITE touched during one run: files opened in the area, description
// files that an archiver left in RA's folder.
struct Witness {
    int fd = -1;
    std::set<std::string> opened;  // names in capitals
    bool description_file_left = false;

    void start(const std::string& area, const std::string& ra) {
        fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd < 0) return;
        if (inotify_add_watch(fd, area.c_str(), IN_OPEN) < 0 || inotify_add_watch(fd, ra.c_str(), IN_CREATE | IN_MOVED_TO) < 0) {
            close(fd);
            fd = -1;
        }
    }
    bool working() const { return fd >= 0; }
    void clear() {
        drain();
        opened.clear();
        description_file_left = false;
    }
    void drain() {
        if (fd < 0) return;
        alignas(inotify_event) char events[16384];
        for (;;) {
            ssize_t got = read(fd, events, sizeof events);
            if (got <= 0) return;
            for (char* p = events; p < events + got;) {
                auto* event = reinterpret_cast<inotify_event*>(p);
                if (event->len > 0) {
                    std::string name = upper(event->name);
                    if (event->mask & IN_OPEN) opened.insert(name);
                    if ((event->mask & (IN_CREATE | IN_MOVED_TO)) && (name == "FILE_ID.DIZ" || name == "DESC.SDI"))
                        description_file_left = true;
                }
                p += sizeof(inotify_event) + event->len;
            }
        }
    }
};

// TAGWRITE's own reading of the extension: the last three characters, in capitals.
std::string extension_of(const std::string& name) { return upper(name.size() >= 3 ? name.substr(name.size() - 3) : name); }

std::string kind_of(const std::string& name) {
    std::string extension = extension_of(name);
    static const std::set<std::string> pictures{"BMP", "GIF", "PCX", "TGA"};
    static const std::set<std::string> sounds{"VOC", "WAV"};
    static const std::set<std::string> archives{"ARC", "ARJ", "DWC", "HYP", "LHA", "LZH", "PAK", "RAR", "SDN", "SQZ", "ZIP", "ZOO"};
    if (extension == "ADS" || extension == "SDA") return "companion";
    if (pictures.count(extension) || extension.rfind("SC", 0) == 0) return "picture";
    if (sounds.count(extension)) return "sound";
    if (extension == "MOD") return "module";
    if (archives.count(extension)) return "archive";
    return "listing";
}

// The source of an imported description, told the way the dispatcher chooses it.
std::string source_of(const AreaFile& file, const Witness& witness) {
    std::string kind = kind_of(file.name);
    if (kind == "companion" || !witness.working()) return kind;
    std::size_t dot = file.name.find('.');
    std::string stem = dot == std::string::npos ? "" : file.name.substr(0, dot + 1);
    std::string extension = extension_of(file.name);
    if (!stem.empty() && ((extension == "LHA" && witness.opened.count(stem + "ADS")) ||
                          (extension == "SDN" && witness.opened.count(stem + "SDA"))))
        return "companion";
    if (witness.opened.count("FILES.BBS")) return "listing";
    if (witness.description_file_left) return "archive";
    if (kind == "archive") return "listing";  // the archive held nothing: an allfiles list
    return kind;
}

// ---- Output ---------------------------------------------------------------------

// The status line holds the terminal's last row; everything else, TAGWRITE's own
// lines included, scrolls in the rows above it.
struct StatusLine {
    int rows = 0;  // 0: no status line
    int columns = 80;

    void begin() {
        winsize size{};
        if (!on_terminal() || ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row < 3) return;
        rows = size.ws_row;
        columns = size.ws_col > 10 ? size.ws_col : 80;
        // A new line first, so that the cursor stands above the last row.
        std::printf("\n\x1b[1A\x1b" "7\x1b[1;%dr\x1b" "8", rows - 1);
        std::fflush(stdout);
    }
    void show(std::size_t done, std::size_t all, const std::string& name) {
        if (!rows) return;
        std::string line = "filemgr: " + std::to_string(done) + " of " + std::to_string(all) + " files done; " + name;
        if (line.size() > static_cast<std::size_t>(columns - 1)) line.resize(static_cast<std::size_t>(columns - 1));
        std::printf("\x1b[0m\x1b" "7\x1b[%d;1H\x1b[2K\x1b[7m%s\x1b[0m\x1b" "8", rows, line.c_str());
        std::fflush(stdout);
    }
    void end() {
        if (!rows) return;
        std::printf("\x1b[0m\x1b" "7\x1b[r\x1b[%d;1H\x1b[2K\x1b" "8", rows);
        std::fflush(stdout);
        rows = 0;
    }
};

StatusLine status_line;

void print_entry(const std::string& name, const Description& description) {
    for (const std::string& line : filemgr::entry_lines(name, description))
        std::printf("%s\n", filemgr::show_dos(line).c_str());
}

// ---- The walk -------------------------------------------------------------------

struct Walk {
    Options options;
    std::string area;        // host folder
    std::string ra;          // host folder
    std::string ra_for_tagwrite;
    std::string tagwrite;    // host path
    std::string scratch;     // private folder: the BIOS data area, a private RA
    std::string bda;
    std::string listing_path;  // FILES.BBS as it is spelled, or where it will be
    bool listing_existed = false;
    filemgr::Listing listing;
    std::vector<AreaFile> files;
    std::vector<LeftOut> left_out;
    std::vector<std::string> child_environment;
    Witness witness;
    std::string stopped;     // why the walk stopped early; empty when it ended well
    std::size_t done = 0;

    std::string buffer_path() const { return ra + "/" + buffer_name; }
    std::string marker_path() const { return ra + "/" + marker_name; }
};

std::string placeholder(const std::string& name) {
    std::string text = name;
    text.resize(std::max(placeholder_width, name.size()), ' ');
    return text;
}

std::string export_text(const AreaFile& file) {
    if (filemgr::is_empty(file.now)) return placeholder(file.name);
    std::string text;
    for (std::size_t i = 0; i < file.now.size(); ++i) text += (i ? "\r\n" : "") + file.now[i];
    return text;
}

bool write_whole(const std::string& path, const std::string& bytes, std::string& why) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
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
            why = std::strerror(errno);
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
    for (const char* name : {marker_name, buffer_name})
        for (const std::string& found : entries_like(walk.ra, name))
            if (unlink((walk.ra + "/" + found).c_str()) != 0 && errno != ENOENT) {
                walk.stopped = "cannot remove " + show_host(walk.ra + "/" + found) + " (" + std::strerror(errno) +
                               "): RA's folder must be writable";
                return false;
            }
    return true;
}

// Starts TAGWRITE for the file and waits; false when it could not be started.
bool run_tagwrite(Walk& walk, const AreaFile& file, int& status) {
    std::string hotkey = std::to_string(walk.options.hotkey);
    std::vector<char*> argv{const_cast<char*>(walk.tagwrite.c_str()), const_cast<char*>(file.dos_path.c_str()),
                            const_cast<char*>(hotkey.c_str()), nullptr};
    std::vector<char*> envp;
    for (std::string& setting : walk.child_environment) envp.push_back(setting.data());
    envp.push_back(nullptr);
    std::fflush(stdout);
    pid_t child;
    int failed = posix_spawn(&child, walk.tagwrite.c_str(), nullptr, nullptr, argv.data(), envp.data());
    if (failed != 0) {
        walk.stopped = "cannot start " + show_host(walk.tagwrite) + ": " + std::strerror(failed);
        return false;
    }
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return true;
}

std::string at_file(const AreaFile& file) { return file.name + ": "; }

// Reads the description buffer as the file's new description.
bool import_buffer(Walk& walk, AreaFile& file) {
    std::vector<std::string> lines;
    struct stat st;
    if (stat(walk.buffer_path().c_str(), &st) != 0 || !read_text_lines(walk.buffer_path(), lines)) {
        walk.stopped = at_file(file) + "TAGWRITE asked for an import, but there is no description buffer " +
                       show_host(walk.buffer_path()) + " to import";
        return false;
    }
    file.now = lines;
    file.imported = true;
    file.source = source_of(file, walk.witness);
    return true;
}

// Obeys one run's keys. Sets more when TAGWRITE is to run again, moved when the
// cursor went on, ended when Down was pressed on the last file. exported holds
// what was exported for the file under the cursor (empty: nothing yet).
bool obey(Walk& walk, std::size_t& cursor, const std::vector<std::uint16_t>& keys, std::string& exported, bool& more,
          bool& moved, bool& ended) {
    using namespace filemgr;
    const std::uint16_t hotkey = hotkey_key(walk.options.hotkey);
    const std::string run_for = walk.files[cursor].name;
    more = moved = ended = false;
    auto fail = [&](const std::string& what) {
        walk.stopped = run_for + ": protocol error: " + what + "; TAGWRITE left " + key_list(keys);
        return false;
    };
    auto at = [&keys](std::size_t i) { return i < keys.size() ? keys[i] : std::uint16_t(0); };
    for (std::size_t i = 0; i < keys.size();) {
        AreaFile& file = walk.files[cursor];
        std::uint16_t key = keys[i];
        if (key == key_alt_b && at(i + 1) == key_enter) {
            exported = export_text(file);
            std::string why;
            if (!write_whole(walk.buffer_path(), exported, why)) {
                walk.stopped = file.name + ": cannot write the description buffer " + show_host(walk.buffer_path()) + " (" +
                               why + "): RA's folder must be writable";
                return false;
            }
            i += 2;
        } else if (key == key_alt_b && at(i + 1) == key_down && at(i + 2) == key_down && at(i + 3) == key_down &&
                   at(i + 4) == key_enter && at(i + 5) == key_y) {
            // The file manager asks once more before it replaces a description.
            std::string shown = exported.empty() ? export_text(file) : exported;
            bool asks_again = shown != placeholder(file.name);
            i += 6;
            if (asks_again) {
                if (at(i) != key_enter) return fail("the file had a description, so the import needs Enter after Y");
                ++i;
            } else if (at(i) == key_enter) {
                return fail("the file had no description (the placeholder was exported), so the import takes no Enter after Y");
            }
            if (!import_buffer(walk, file)) return false;
        } else if (key == key_down) {
            ++i;
            if (cursor + 1 >= walk.files.size()) {
                ended = true;  // the keys after it would call TAGWRITE for the last file again
                return true;
            }
            ++cursor;
            moved = true;
            exported.clear();
        } else if (key == hotkey && i + 1 == keys.size()) {
            more = true;
            return true;
        } else if (key == hotkey) {
            return fail("keys follow the hotkey " + key_name(hotkey));
        } else {
            return fail("unexpected " + key_name(key) + (i ? " after " + key_name(keys[i - 1]) : std::string(" as the first key")));
        }
    }
    return fail("no hotkey " + key_name(hotkey) + " at the end, so the file manager would wait for the sysop");
}

// Walks the area from the first file to the last; walk.stopped says why it
// stopped early.
void walk_area(Walk& walk) {
    if (walk.files.empty() || !clear_ra_files(walk)) return;
    std::size_t cursor = 0;
    int runs = 0;
    std::string exported;
    status_line.begin();
    for (;;) {
        AreaFile& file = walk.files[cursor];
        if (interrupted) {
            walk.stopped = "interrupted";
            return;
        }
        if (runs == runs_a_file_needs) {
            walk.stopped = file.name + ": TAGWRITE was started " + std::to_string(runs) +
                           " times for this file and still asks for more; the import marker " + marker_name +
                           " never appeared in RA's folder " + show_host(walk.ra) + ". Is that folder writable?";
            return;
        }
        walk.witness.clear();
        status_line.show(walk.done, walk.files.size(), file.name);
        int status = 0;
        bool started = run_tagwrite(walk, file, status);
        ++runs;
        if (on_terminal()) std::fputs("\x1b[0m", stdout);  // TAGWRITE leaves its last colour set
        if (!started) return;
        walk.witness.drain();
        if (interrupted || (WIFSIGNALED(status) && WTERMSIG(status) == SIGINT)) {
            walk.stopped = "interrupted";
            return;
        }
        std::vector<std::uint16_t> keys;
        std::string why;
        if (!filemgr::take_keys(walk.bda, keys, why)) {
            walk.stopped = file.name + ": " + why;
            return;
        }
        if (keys.empty()) {
            walk.stopped = file.name + ": TAGWRITE left no keys at all" +
                           (WIFSIGNALED(status) ? " (it was killed by signal " + std::to_string(WTERMSIG(status)) + ")"
                                                : std::string(" (it showed its fatal-message screen)")) +
                           ". Is it configured? Run TWCONFIG.EXE beside " + show_host(walk.tagwrite) +
                           " (or twsetup), and check that RA is set";
            return;
        }
        if (walk.options.verbose) std::printf("%s: %s\n", file.name.c_str(), filemgr::key_list(keys).c_str());
        bool more = false, moved = false, ended = false;
        std::size_t before = cursor;
        if (!obey(walk, cursor, keys, exported, more, moved, ended)) return;
        if (moved || ended) {
            walk.done += ended ? walk.files.size() - before : cursor - before;
            runs = 0;
            for (std::size_t k = before; k < (ended ? walk.files.size() : cursor); ++k)
                std::printf("%zu/%zu %s: %s\n", k + 1, walk.files.size(), walk.files[k].name.c_str(),
                            walk.files[k].imported ? walk.files[k].source.c_str() : "unchanged");
        }
        if (ended) return;
    }
}

// Writes FILES.BBS when anything in it changed: a fresh file beside it, then one
// rename. Signals wait meanwhile, so it is never left half-written.
bool write_listing(Walk& walk, std::size_t& changed_count, std::size_t& added_count) {
    std::vector<std::string> names;
    std::vector<Description> descriptions;
    std::vector<bool> changed;
    std::vector<bool> owned(walk.files.size(), false);
    for (const filemgr::ListingBlock& block : walk.listing.blocks)
        if (block.owner >= 0) owned[static_cast<std::size_t>(block.owner)] = true;
    changed_count = added_count = 0;
    for (std::size_t i = 0; i < walk.files.size(); ++i) {
        const AreaFile& file = walk.files[i];
        names.push_back(file.name);
        descriptions.push_back(file.now);
        bool differs = file.imported && filemgr::as_listed(file.name, file.now) != filemgr::as_listed(file.name, file.before);
        if (file.imported && !owned[i] && !filemgr::is_empty(file.now)) {
            differs = true;
            ++added_count;
        } else if (differs) {
            ++changed_count;
        }
        changed.push_back(differs);
    }
    if (changed_count == 0 && added_count == 0) return true;
    std::string bytes = filemgr::render_listing(walk.listing, names, descriptions, changed);

    sigset_t all, previous;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &previous);
    std::string temporary = walk.area + "/.FILES.BBS.filemgr-XXXXXX";
    int fd = mkstemp(temporary.data());
    bool ok = fd >= 0;
    std::string why = ok ? "" : std::strerror(errno);
    if (ok) {
        struct stat st;
        fchmod(fd, walk.listing_existed && stat(walk.listing_path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0644);
        const char* p = bytes.data();
        std::size_t left = bytes.size();
        while (ok && left > 0) {
            ssize_t n = write(fd, p, left);
            if (n < 0 && errno == EINTR) continue;
            ok = n > 0;
            if (ok) {
                p += n;
                left -= static_cast<std::size_t>(n);
            }
        }
        ok = ok && fsync(fd) == 0;
        if (!ok) why = std::strerror(errno);
        ok = close(fd) == 0 && ok;
        if (ok && rename(temporary.c_str(), walk.listing_path.c_str()) != 0) {
            ok = false;
            why = std::strerror(errno);
        }
        if (!ok) unlink(temporary.c_str());
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (!ok) std::fprintf(stderr, "filemgr: cannot write %s (%s); it is left as it was\n", show_host(walk.listing_path).c_str(), why.c_str());
    return ok;
}

void print_summary(const Walk& walk, double elapsed) {
    std::map<std::string, std::size_t> counts;
    for (std::size_t i = 0; i < walk.done && i < walk.files.size(); ++i)
        ++counts[walk.files[i].imported ? walk.files[i].source : "unchanged"];
    std::printf("%zu of %zu files walked in %.1f s (%.0f ms a file)\n", walk.done, walk.files.size(), elapsed,
                walk.done ? 1000 * elapsed / static_cast<double>(walk.done) : 0.0);
    for (const char* source : {"archive", "companion", "picture", "sound", "module", "listing", "unchanged"})
        std::printf("  %-10s %zu\n", source, counts[source]);
    std::printf("  %-10s %zu\n", "left out", walk.left_out.size());
    for (const LeftOut& out : walk.left_out) std::printf("    %s %s\n", show_host(out.host_name).c_str(), out.why.c_str());
}

// Paths through a folder with blanks, or long ones, do not survive a DOS command tail.
void warn_about_paths(const Walk& walk) {
    std::size_t longest = 0;
    for (const AreaFile& file : walk.files) longest = std::max(longest, file.dos_path.size());
    std::string folder = dos_folder(walk.area);
    if (folder.find(' ') != std::string::npos || longest > safe_path_length)
        std::fprintf(stderr,
                     "filemgr: warning: the area's DOS path %s is %s; archivers get it cut or split. Map a drive "
                     "letter to the area (TAGWRIGHT_DRIVE_F=%s, then filemgr F:\\)\n",
                     show_host(folder).c_str(), folder.find(' ') != std::string::npos ? "holds blanks" : "long",
                     show_host(walk.area).c_str());
}

int show_listing(const std::string& area) {
    std::string path = host::host_path(area + "/FILES.BBS");
    bool ok = false;
    std::string bytes = read_bytes(path, ok);
    if (!ok) {
        std::fprintf(stderr, "filemgr: %s has no FILES.BBS\n", show_host(area).c_str());
        return 1;
    }
    std::string tail;
    for (const std::string& line : filemgr::split_lines(bytes, tail)) std::printf("%s\n", filemgr::show_dos(line).c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse_options(argc, argv, options)) return 2;

    Walk walk;
    walk.options = options;
    walk.area = host_folder(options.area);
    if (walk.area.empty()) {
        std::fprintf(stderr, "filemgr: %s is not a folder\n", show_host(options.area).c_str());
        return 2;
    }
    if (options.show) return show_listing(walk.area);

    // TAGWRITE: beside filemgr unless named.
    if (options.tagwrite.empty()) {
        char self[4096];
        ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        std::string own = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : argv[0];
        options.tagwrite = own.substr(0, own.rfind('/') + 1) + "TAGWRITE.EXE";
    }
    walk.tagwrite = host::host_path(options.tagwrite);
    if (walk.tagwrite.empty() || access(walk.tagwrite.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "filemgr: cannot run %s\n", show_host(options.tagwrite).c_str());
        return 2;
    }
    if (char* real = realpath(walk.tagwrite.c_str(), nullptr)) {
        walk.tagwrite = real;
        std::free(real);
    }

    std::string scratch_pattern = (std::filesystem::temp_directory_path() / "filemgr-XXXXXX").string();
    if (!mkdtemp(scratch_pattern.data())) {
        std::fprintf(stderr, "filemgr: cannot make a private folder: %s\n", std::strerror(errno));
        return 1;
    }
    walk.scratch = scratch_pattern;
    struct Cleanup {
        std::string folder;
        ~Cleanup() {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    } cleanup{walk.scratch};

    // RA's folder: named, else the RA variable, else a private one.
    std::string ra_given = options.ra.empty() && std::getenv("RA") ? std::getenv("RA") : options.ra;
    if (ra_given.empty()) {
        ra_given = walk.scratch + "/RA";
        mkdir(ra_given.c_str(), 0700);
    }
    walk.ra = host_folder(ra_given);
    if (walk.ra.empty()) {
        std::fprintf(stderr, "filemgr: RA's folder %s does not exist\n", show_host(ra_given).c_str());
        return 2;
    }
    if (walk.ra == walk.area) {
        std::fprintf(stderr, "filemgr: RA's folder cannot be the file area itself\n");
        return 2;
    }
    walk.ra_for_tagwrite = has_drive(ra_given) ? ra_given : dos_folder(walk.ra);
    if (walk.buffer_path().size() > Text::capacity) {
        std::fprintf(stderr, "filemgr: the path of RA's folder is too long; map a drive letter to it\n");
        return 2;
    }

    walk.bda = walk.scratch + "/BIOSDATA";
    if (!filemgr::create_boot_area(walk.bda)) {
        std::fprintf(stderr, "filemgr: cannot write %s\n", walk.bda.c_str());
        return 1;
    }
    for (char** setting = environ; *setting; ++setting) {
        std::string text = *setting;
        if (text.rfind("RA=", 0) != 0 && text.rfind("TAGWRIGHT_BDA=", 0) != 0) walk.child_environment.push_back(text);
    }
    walk.child_environment.push_back("RA=" + walk.ra_for_tagwrite);
    walk.child_environment.push_back("TAGWRIGHT_BDA=" + walk.bda);

    // The files and FILES.BBS, read with TAGWRITE's own rules.
    scan_area(walk.area, walk.files, walk.left_out);
    std::string area_dos = dos_folder(walk.area);
    for (AreaFile& file : walk.files) file.dos_path = area_dos + file.name;
    walk.listing_path = host::host_path(walk.area + "/FILES.BBS");
    struct stat listing_stat;
    walk.listing_existed = stat(walk.listing_path.c_str(), &listing_stat) == 0;
    std::vector<std::string> names;
    for (const AreaFile& file : walk.files) names.push_back(file.name);
    std::vector<Description> before;
    if (walk.listing_existed) {
        bool ok = false;
        std::string bytes = read_bytes(walk.listing_path, ok);
        std::vector<std::string> lines, read_by_tagwrite;
        std::string tail;
        if (ok) lines = filemgr::split_lines(bytes, tail);
        if (!ok || !read_text_lines(walk.listing_path, read_by_tagwrite)) {
            std::fprintf(stderr, "filemgr: cannot read %s\n", show_host(walk.listing_path).c_str());
            return 1;
        }
        // Both readings split alike; should they ever not, TAGWRITE's is the one it sees.
        bool alike = lines.size() == read_by_tagwrite.size();
        for (std::size_t i = 0; alike && i < lines.size(); ++i) alike = lines[i].substr(0, Text::capacity) == read_by_tagwrite[i];
        if (!alike) {
            lines = read_by_tagwrite;
            tail.clear();
        }
        walk.listing = filemgr::parse_listing(lines, tail, names, before);
    } else {
        before.assign(walk.files.size(), Description());
    }
    for (std::size_t i = 0; i < walk.files.size(); ++i) walk.files[i].before = walk.files[i].now = before[i];
    warn_about_paths(walk);

    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal_number, &action, nullptr);

    walk.witness.start(walk.area, walk.ra);
    auto started = std::chrono::steady_clock::now();
    walk_area(walk);
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    status_line.end();
    for (const char* name : {marker_name, buffer_name}) unlink((walk.ra + "/" + name).c_str());

    if (options.dry_run) {
        for (const AreaFile& file : walk.files) print_entry(file.name, file.now);
    }
    std::size_t changed = 0, added = 0;
    bool written = options.dry_run || write_listing(walk, changed, added);
    print_summary(walk, elapsed);
    if (options.dry_run) std::printf("Dry run: FILES.BBS is left as it was\n");
    else if (written && changed + added > 0)
        std::printf("FILES.BBS: %zu %s changed, %zu added\n", changed, changed == 1 ? "entry" : "entries", added);
    else if (written) std::printf("FILES.BBS: nothing to change\n");
    if (!walk.stopped.empty()) {
        std::fprintf(stderr, "filemgr: stopped: %s\n", walk.stopped.c_str());
        std::fprintf(stderr, "filemgr: FILES.BBS holds every description obtained before the stop\n");
        return walk.stopped == "interrupted" ? 130 : 1;
    }
    return written ? 0 : 1;
}
