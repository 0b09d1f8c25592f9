// Files and folders on the host, reached through the DOS view of paths.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <limits>
#include <string>
#include <vector>

#include "platform/host/file_basics.h"
#include "platform/host/file_replace.h"
#include "platform/host/host_paths.h"
#include "platform/host/host_program.h"
#include "platform/platform.h"

namespace platform {
namespace {

File as_file(int fd) {
    if (fd < 0) return no_file;
    if (fd > 0x7FFF) {  // does not fit the handle type
        close(fd);
        return no_file;
    }
    return static_cast<File>(fd);
}

// A file create_file made, under its temporary name until it is closed.
struct Created {
    File file;
    std::string temporary, name;
    bool failed;  // a write failed: the file never takes its name
};

std::vector<Created>& being_created() {
    static std::vector<Created> files;
    return files;
}

std::string write_failure;

bool write_all(int fd, const void* bytes, std::size_t count) {
    int error_number = host_files::write_to_end(fd, static_cast<const char*>(bytes), count);
    errno = error_number;
    return error_number == 0;
}

}  // namespace
}  // namespace platform

namespace host {

// Without O_NONBLOCK, opening a FIFO waits for a writer forever; only plain files
// (reached through any links) are files to read, never a folder or a device such
// as /dev/zero that would never end.
int open_plain_file(const std::string& host_path) {
    int fd = open(host_path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool is_plain_file(const std::string& host_path) {
    struct stat st;
    return stat(host_path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

namespace {
std::string file_error;
}

void note_file_error(const std::string& message) { file_error = message; }
const std::string& last_file_error() { return file_error; }

}  // namespace host

namespace platform {
namespace {

bool read_whole_file(const std::string& name, std::string& content) {
    int fd = host::open_plain_file(name);
    if (fd < 0) return false;
    bool ok = host_files::read_to_end(fd, content) == 0;
    close(fd);
    return ok;
}

}  // namespace

File open_read(const Text& path) {
    std::string name = host::host_path(path);
    return name.empty() ? no_file : as_file(host::open_plain_file(name));
}

// A created file is written under a temporary name and takes its own name when
// it is closed whole, as every file on the host is replaced: a link standing at
// the name (or planted while the file is written) is replaced, never written
// through, and a write that fails leaves what stood there before.
File create_file(const Text& path) {
    std::string name = host::host_path(path);
    struct stat st;
    if (name.empty() || (lstat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
        write_failure = name.empty() ? "no such folder" : "a folder has that name";
        return no_file;
    }
    std::string temporary;
    File file = as_file(host_files::create_temporary_beside(name, temporary));
    if (file == no_file) {
        write_failure = host_files::reason(errno);
        return no_file;
    }
    fchmod(file, host_files::new_file_mode());
    being_created().push_back({file, std::move(temporary), std::move(name), false});
    return file;
}

std::int32_t file_read(File file, void* bytes, std::uint16_t count) {
    std::size_t total = 0;
    char* p = static_cast<char*>(bytes);
    while (total < count) {
        ssize_t n = read(file, p + total, count - total);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return total > 0 ? static_cast<std::int32_t>(total) : -1;
        if (n == 0) break;
        total += static_cast<std::size_t>(n);
    }
    return static_cast<std::int32_t>(total);
}

bool file_write(File file, const void* bytes, std::uint16_t count) {
    if (write_all(file, bytes, count)) return true;
    write_failure = host_files::reason(errno);
    for (Created& created : being_created())
        if (created.file == file) created.failed = true;
    return false;
}

bool file_seek(File file, FileOffset position) {
    if (position > static_cast<FileOffset>(std::numeric_limits<off_t>::max())) return false;
    return lseek(file, static_cast<off_t>(position), SEEK_SET) == static_cast<off_t>(position);
}

// A File of the host is its descriptor.
int host_descriptor(File file) { return file; }

FileOffset file_size(File file) {
    struct stat st;
    if (fstat(file, &st) != 0 || st.st_size < 0) return 0;
    return static_cast<FileOffset>(st.st_size);
}

bool file_close(File file) {
    if (file == no_file) return false;
    bool ok = close(file) == 0;
    if (!ok) write_failure = host_files::reason(errno);
    std::vector<Created>& created = being_created();
    auto found = std::find_if(created.begin(), created.end(), [file](const Created& c) { return c.file == file; });
    if (found == created.end()) return ok;
    ok = ok && !found->failed;
    if (ok && rename(found->temporary.c_str(), found->name.c_str()) != 0) {
        ok = false;
        write_failure = host_files::reason(errno);
    }
    if (!ok) unlink(found->temporary.c_str());
    created.erase(found);
    return ok;
}

std::string_view file_error_reason() { return write_failure; }

bool file_attributes(const Text& path, std::uint8_t& attributes) {
    std::string name = host::host_path(path);
    struct stat st;
    // A FIFO or device is no file to DOS programs: what is not a plain file or a
    // folder is reported as absent, as open_read would find it.
    if (name.empty() || stat(name.c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) return false;
    attributes = 0;
    if (S_ISDIR(st.st_mode)) attributes |= 0x10;
    if (access(name.c_str(), W_OK) != 0) attributes |= 0x01;
    return true;
}

bool is_regular_file(const Text& path) {
    std::string name = host::host_path(path);
    struct stat st;
    return !name.empty() && lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool name_exists_exactly(const Text& path) {
    std::string_view view = path.view();
    std::size_t cut = view.find_last_of("\\/");
    std::string_view name = cut == std::string_view::npos ? view : view.substr(cut + 1);
    // The folders on the way are found as everywhere else; only the last name must match exactly.
    std::string folder = cut == std::string_view::npos ? std::string(".") : host::host_path(view.substr(0, cut + 1));
    if (name.empty() || folder.empty()) return false;
    if (folder.back() != '/') folder += '/';
    struct stat st;
    return lstat((folder + std::string(name)).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool delete_file(const Text& path) {
    std::string name = host::host_path(path);
    return !name.empty() && unlink(name.c_str()) == 0;
}

// Linux will not open a running program for writing, and a crash must never leave
// half a file: the whole file is read, changed in memory and replaced in one step,
// under its lock so that two writers cannot lose each other's change.
bool rewrite_file_bytes(const Text& path, std::uint32_t position, const void* bytes, std::uint16_t count) {
    std::string name = host::host_path(path);
    if (name.empty()) return false;
    host_files::FileLock lock(name);
    if (!lock.held()) {
        host::note_file_error(lock.error());
        return false;
    }
    std::string content;
    if (!read_whole_file(name, content) || position > content.size()) return false;
    content.replace(position, std::min<std::size_t>(count, content.size() - position),
                    static_cast<const char*>(bytes), count);
    std::string error;
    if (host_files::replace_file(name, content, error)) return true;
    host::note_file_error(error);
    return false;
}

Text current_directory() {
    char buffer[PATH_MAX];
    if (!getcwd(buffer, sizeof buffer)) return Text("\\");
    return host::dos_view(buffer);
}

bool change_directory(const Text& path) {
    std::string name = host::host_path(path);
    return !name.empty() && chdir(name.c_str()) == 0;
}

}  // namespace platform
