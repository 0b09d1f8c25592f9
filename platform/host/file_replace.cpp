// Replacing a file on the host safely: temporary file, flush, rename.

#include "platform/host/file_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/host/file_basics.h"
#include "platform/host/file_lock.h"

namespace host_files {
namespace {

constexpr std::size_t random_letters = 8;
constexpr std::size_t name_part_limit = 100;  // keeps the temporary name within NAME_MAX

bool write_all(int fd, const char* bytes, std::size_t count, int& error_number) {
    error_number = write_to_end(fd, bytes, count);
    return error_number == 0;
}

std::string random_name_part() {
    static const char letters[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    unsigned char noise[random_letters];
    if (getrandom(noise, sizeof noise, 0) != static_cast<ssize_t>(sizeof noise))
        for (unsigned char& c : noise) c = static_cast<unsigned char>(std::rand());
    std::string part;
    for (unsigned char c : noise) part += letters[c % (sizeof letters - 1)];
    return part;
}

std::string temporary_prefix(const std::string& target) {
    return "." + name_of(target).substr(0, name_part_limit) + ".";
}

// Under the file's lock no other writer of it is at work, so a temporary file of
// its pattern can only be left by a run that was killed.
void remove_stale_temporaries(const std::string& target) {
    std::string folder = folder_of(target);
    std::string prefix = temporary_prefix(target);
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> stale;
    while (dirent* entry = readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name.size() == prefix.size() + random_letters + temporary_suffix.size() && name.starts_with(prefix) &&
            is_temporary_name(name))
            stale.emplace_back(name);
    }
    closedir(dir);
    for (const std::string& name : stale) {
        std::string path = folder + "/" + name;
        struct stat st;
        if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(path.c_str());
    }
}

void sync_folder(const std::string& folder) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);  // some file systems cannot; the rename has happened either way
    close(fd);
}

// The file that is really replaced, its mode and owner when it exists.
struct Target {
    std::string path;
    bool exists = false;
    struct stat st {};
};

bool find_target(const std::string& host_path, AtLink at_link, Target& target, std::string& error) {
    if (host_path.empty() || host_path.back() == '/') {
        error = host_path + ": not a file name";
        return false;
    }
    struct stat st;
    target.path = host_path;
    if (lstat(host_path.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            error = host_path + ": " + reason(errno);
            return false;
        }
        return true;  // a new file
    }
    if (S_ISLNK(st.st_mode) && at_link == AtLink::replace_link) return true;
    if (S_ISLNK(st.st_mode)) {
        char real[PATH_MAX];
        if (!realpath(host_path.c_str(), real)) {
            error = host_path + ": a symbolic link to nothing that can be written (" + reason(errno) + ")";
            return false;
        }
        target.path = real;
        if (lstat(real, &st) != 0) {
            error = host_path + ": " + reason(errno);
            return false;
        }
    }
    if (!S_ISREG(st.st_mode)) {
        error = host_path + ": not a plain file (a folder, FIFO or device), left as it is";
        return false;
    }
    target.exists = true;
    target.st = st;
    return true;
}

FileIdentity identity_of(const Target& target) {
    return target.exists ? FileIdentity{target.st.st_dev, target.st.st_ino} : FileIdentity{};
}

template <typename Fill>
bool replace_with(const std::string& host_path, AtLink at_link, Durability durability, const FileIdentity* expected,
                  std::string& error, Fill fill) {
    // A file-size limit is a write error to report, not a reason to die mid-write.
    signal(SIGXFSZ, SIG_IGN);
    Target target;
    if (!find_target(host_path, at_link, target, error)) return false;
    FileLock lock(at_link == AtLink::replace_link ? folder_of(target.path) : target.path);
    if (!lock.held()) {
        error = lock.error();
        return false;
    }
    // The file may have been replaced while this writer waited for its turn.
    if ((at_link == AtLink::replace_target || expected) && !find_target(host_path, at_link, target, error)) return false;
    if (expected && identity_of(target) != *expected) {
        error = host_path + ": leads to another file than the one just read (it was changed meanwhile); left as it is";
        return false;
    }
    remove_stale_temporaries(target.path);

    std::string temporary;
    int out = create_temporary_beside(target.path, temporary);
    if (out < 0) {
        error = host_path + ": cannot create a temporary file beside it: " + reason(errno);
        return false;
    }
    int error_number = 0;
    bool ok = fill(out, error_number);
    if (ok && target.exists) {
        // Keeping the owner may be beyond this user; the group may still be kept.
        if ((target.st.st_uid != geteuid() || target.st.st_gid != getegid()) &&
            fchown(out, target.st.st_uid, target.st.st_gid) != 0)
            (void)!fchown(out, static_cast<uid_t>(-1), target.st.st_gid);
    }
    mode_t mode = target.exists ? (target.st.st_mode & 07777) : new_file_mode();
    if (ok && fchmod(out, mode) != 0) ok = false, error_number = errno;
    if (ok && durability == Durability::flushed && fsync(out) != 0) ok = false, error_number = errno;
    // The lock moves to the new file with the rename, so that a writer arriving
    // now waits for this one's lock to end instead of locking the new file at once.
    int kept = ok ? dup(out) : -1;
    if (kept >= 0) flock(kept, LOCK_EX | LOCK_NB);  // private yet: cannot be busy
    if (close(out) != 0 && ok) ok = false, error_number = errno;
    if (ok && rename(temporary.c_str(), target.path.c_str()) != 0) ok = false, error_number = errno;
    if (!ok) {
        unlink(temporary.c_str());
        if (kept >= 0) close(kept);
        error = host_path + ": cannot be written: " + reason(error_number) + "; the old file is kept";
        return false;
    }
    if (durability == Durability::flushed) sync_folder(folder_of(target.path));
    // A lock this process holds on longer than this write (a read-modify-write
    // around it) now covers the new file as well.
    FileIdentity covered{target.st.st_dev, target.st.st_ino};
    if (target.exists || identity_of(folder_of(target.path), covered)) carry_lock_to_new_file(covered, target.exists, kept);
    else close(kept);
    return true;
}

}  // namespace

mode_t new_file_mode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

int create_temporary_beside(const std::string& host_path, std::string& temporary) {
    int out = -1;
    for (int attempt = 0; out < 0 && attempt < 100; ++attempt) {
        temporary = folder_of(host_path) + "/" + temporary_prefix(host_path) + random_name_part() +
                    std::string(temporary_suffix);
        out = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (out < 0 && errno != EEXIST) break;
    }
    return out;
}

bool is_temporary_name(std::string_view name) {
    return name.size() > 1 + temporary_suffix.size() && name.front() == '.' && name.ends_with(temporary_suffix);
}

bool replace_file(const std::string& host_path, std::string_view bytes, std::string& error, AtLink at_link,
                  Durability durability, const FileIdentity* expected) {
    return replace_with(host_path, at_link, durability, expected, error, [bytes](int out, int& error_number) {
        return write_all(out, bytes.data(), bytes.size(), error_number);
    });
}

bool replace_file_from(const std::string& host_path, int source_fd, std::string& error, AtLink at_link,
                       Durability durability) {
    return replace_with(host_path, at_link, durability, nullptr, error, [source_fd](int out, int& error_number) {
        char block[65536];
        for (;;) {
            ssize_t got = read(source_fd, block, sizeof block);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                error_number = errno;
                return false;
            }
            if (got == 0) return true;
            if (!write_all(out, block, static_cast<std::size_t>(got), error_number)) return false;
        }
    });
}

}  // namespace host_files
