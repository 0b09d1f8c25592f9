#include "tools/adapters/copy_out.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/host/file_replace.h"
#include "tools/adapters/member_names.h"

namespace adapters {
namespace {

// Copies source, when it is a regular file with no other name, into the current
// folder as name, through the host's one way of replacing a file; a link or
// anything else already standing at name is replaced, never written through.
bool copy_into_current_folder(const std::string& source, std::string_view name) {
    int in = open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st;
    std::string error;
    bool ok = fstat(in, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
              host_files::replace_file_from(std::string(name), in, error, host_files::AtLink::replace_link,
                                               host_files::Durability::scratch);
    close(in);
    return ok;
}

}  // namespace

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

void put(std::string_view name, std::string_view bytes) {
    std::string error;
    host_files::replace_file(std::string(name), bytes, error, host_files::AtLink::replace_link,
                             host_files::Durability::scratch);
}

}  // namespace adapters
