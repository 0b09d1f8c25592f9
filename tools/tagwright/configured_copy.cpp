#include "tools/tagwright/configured_copy.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/host/file_basics.h"
#include "tools/filemgr/display.h"
#include "tools/tagwright/places.h"
#include "tools/tagwright/program_file.h"
#include "tools/tagwright/run_part.h"

namespace tagwright {
namespace {

namespace fs = std::filesystem;

constexpr int exit_not_done = 1;
// The temporary folders a copy is made in; twsetup insists on the name
// TAGWRITE.EXE, so the copy gets a folder of its own rather than a name of its own.
constexpr const char* making_prefix = ".setup-";
constexpr int lock_tries = 1200, lock_try_pause_us = 50000;  // a minute

int not_done(const std::string& message) {
    // Its paths are shown as filemgr shows names: no byte in them acts on the terminal.
    std::fprintf(stderr, "tagwright: %s\n", filemgr::show_host(message).c_str());
    return exit_not_done;
}

// The settings folder, made when missing and locked while this lives: makers of
// a copy take turns, and a temporary folder found while holding it was left by
// a run that was killed.
class FolderLock {
public:
    explicit FolderLock(const std::string& dir) {
        std::error_code error;
        fs::create_directories(dir, error);
        if (error) {
            error_ = "cannot make " + dir + ": " + error.message();
            return;
        }
        fd_ = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) {
            error_ = "cannot open " + dir + ": " + std::strerror(errno);
            return;
        }
        // Anyone who can read the folder can lock it: the wait is bounded.
        for (int tries = 0; flock(fd_, LOCK_EX | LOCK_NB) != 0; ++tries) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || tries == lock_tries) {
                error_ = "cannot lock " + dir + ": " +
                         (errno == EWOULDBLOCK ? "another program has held it for a minute" : std::strerror(errno));
                return;
            }
            usleep(lock_try_pause_us);
        }
    }
    ~FolderLock() {
        if (fd_ >= 0) close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    const std::string& error() const { return error_; }
    int fd() const { return fd_; }

private:
    int fd_ = -1;
    std::string error_;
};

void sweep_leftovers(const std::string& dir) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, error)) {
        if (entry.path().filename().string().rfind(making_prefix, 0) != 0) continue;
        fs::remove_all(entry.path(), error);
    }
}

// Copies the file from into the new file to, with from's mode bits, and flushes
// it to disk; 0, or the errno that stopped it (a full disk, a file-size limit).
int copy_file_durably(const std::string& from, const std::string& to) {
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno;
    struct stat st;
    int out = fstat(in, &st) == 0 ? open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777) : -1;
    int error = out < 0 ? errno : 0;
    char block[65536];
    while (error == 0) {
        ssize_t got = read(in, block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            error = got < 0 ? errno : 0;
            break;
        }
        error = host_files::write_to_end(out, block, static_cast<std::size_t>(got));
    }
    if (error == 0 && fsync(out) != 0) error = errno;
    if (out >= 0 && close(out) != 0 && error == 0) error = errno;
    close(in);
    return error;
}

// A temporary folder inside the settings folder, removed with what it holds
// unless it was emptied into place.
class MakingFolder {
public:
    explicit MakingFolder(const std::string& dir) {
        std::string pattern = dir + "/" + making_prefix + "XXXXXX";
        if (mkdtemp(pattern.data())) path_ = pattern;
        else error_ = "cannot make a folder in " + dir + ": " + std::strerror(errno);
    }
    ~MakingFolder() {
        std::error_code error;
        if (!path_.empty()) fs::remove_all(path_, error);
    }
    MakingFolder(const MakingFolder&) = delete;
    MakingFolder& operator=(const MakingFolder&) = delete;

    const std::string& path() const { return path_; }
    const std::string& error() const { return error_; }

    // Copies the installed program NAME in, whole and on disk.
    bool copy_in(const char* name, std::string& why) const {
        if (int error = copy_file_durably(parts_dir() + "/" + name, path_ + "/" + name)) {
            why = "cannot copy " + std::string(name) + " into " + path_ + ": " + host_files::reason(error);
            return false;
        }
        return true;
    }

private:
    std::string path_;
    std::string error_;
};

bool is_whole(const std::string& path) { return read_program_file(path).state == ProgramFile::State::whole; }

// Renames NAME from the making folder into DIR; false after saying why.
bool move_into_place(const MakingFolder& making, const std::string& dir, const char* name) {
    std::string from = making.path() + "/" + name, to = dir + "/" + name;
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    not_done("cannot rename " + from + " to " + to + ": " + std::strerror(errno));
    return false;
}

std::vector<std::string> with_default_archivers(const std::vector<std::string>& settings) {
    std::vector<std::string> arguments = {"--archivers", archivers_setting()};
    arguments.insert(arguments.end(), settings.begin(), settings.end());
    return arguments;
}

int run_twsetup(std::vector<std::string> arguments, const std::string& program) {
    arguments.push_back(program);
    return run_part("twsetup", arguments);
}

// Makes DIR's TAGWRITE.EXE (and TWCONFIG.EXE when it lacks a whole one) in a
// temporary folder and renames them into place once twsetup has written the
// settings and the copy is checked whole; a failure leaves neither.
int make_copy(const std::string& dir, const std::vector<std::string>& settings, const FolderLock& lock) {
    MakingFolder making(dir);
    if (making.path().empty()) return not_done(making.error());
    bool with_twconfig = !is_whole(dir + "/TWCONFIG.EXE");
    std::string why;
    if (!making.copy_in("TAGWRITE.EXE", why) || (with_twconfig && !making.copy_in("TWCONFIG.EXE", why)))
        return not_done(why);
    std::string made = making.path() + "/TAGWRITE.EXE";
    int code = run_twsetup(with_default_archivers(settings), made);
    if (code != 0) return code;
    ProgramFile file = read_program_file(made);
    if (file.state != ProgramFile::State::whole || !file.has_block) {
        std::string problem = program_problem(made, file);
        return not_done("the new copy is not complete: " + (problem.empty() ? made + " has no settings" : problem));
    }
    if (with_twconfig && !move_into_place(making, dir, "TWCONFIG.EXE")) return exit_not_done;
    if (!move_into_place(making, dir, "TAGWRITE.EXE")) return exit_not_done;
    fsync(lock.fd());
    return 0;
}

}  // namespace

int ready_copy(const std::string& dir, const std::vector<std::string>& settings, ReadyCopy& copy) {
    copy.path = dir + "/TAGWRITE.EXE";
    ProgramFile file = read_program_file(copy.path);
    if (file.state == ProgramFile::State::whole && file.has_block) {
        copy.block = file.block;  // ready: nothing to write, no lock to take
        return 0;
    }
    FolderLock lock(dir);
    if (!lock.error().empty()) return not_done(lock.error());
    sweep_leftovers(dir);
    file = read_program_file(copy.path);  // another run may have made it meanwhile
    if (file.state == ProgramFile::State::missing) {
        copy.was = ReadyCopy::Was::made;
        if (int code = make_copy(dir, settings, lock)) return code;
    } else {
        std::string problem = program_problem(copy.path, file);
        if (!problem.empty()) return not_done(problem);
        if (file.has_block) {
            copy.block = file.block;
            return 0;
        }
        // A copy left without settings (by an older version) starts as a new one.
        copy.was = ReadyCopy::Was::given_defaults;
        if (int code = run_twsetup(with_default_archivers(settings), copy.path)) return code;
    }
    copy.block = read_program_file(copy.path).block;
    return 0;
}

int ready_twconfig(const std::string& dir) {
    if (is_whole(dir + "/TWCONFIG.EXE")) return 0;
    FolderLock lock(dir);
    if (!lock.error().empty()) return not_done(lock.error());
    sweep_leftovers(dir);
    if (is_whole(dir + "/TWCONFIG.EXE")) return 0;
    MakingFolder making(dir);
    if (making.path().empty()) return not_done(making.error());
    std::string why;
    if (!making.copy_in("TWCONFIG.EXE", why)) return not_done(why);
    if (!move_into_place(making, dir, "TWCONFIG.EXE")) return exit_not_done;
    fsync(lock.fd());
    return 0;
}

void tell_what_was_done(const ReadyCopy& copy) {
    if (copy.was == ReadyCopy::Was::made)
        std::fprintf(stderr, "tagwright: made %s with the default settings; tagwright setup changes them\n",
                     filemgr::show_host(copy.path).c_str());
    else if (copy.was == ReadyCopy::Was::given_defaults)
        std::fprintf(stderr, "tagwright: gave %s the default settings (it had none); tagwright setup changes them\n",
                     filemgr::show_host(copy.path).c_str());
}

}  // namespace tagwright
