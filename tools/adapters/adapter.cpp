#include "tools/adapters/adapter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "tools/adapters/archiver_run.h"
#include "tools/adapters/backends.h"
#include "tools/adapters/copy_out.h"
#include "platform/host/scratch_folder.h"
#include "tools/adapters/zip_reader.h"

namespace adapters {
namespace {

// A ZIP's stored and deflated descriptions are read here, at the cost of no
// program start; what this reader leaves (other methods, encryption, ZIP64 and
// the like) is returned for unzip.
std::vector<std::string_view> left_after_reading_zip(const std::string& archive,
                                                     const std::vector<std::string_view>& wanted) {
    int fd = open(archive.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return wanted;
    std::vector<std::string_view> left;
    ZipArchive zip(fd);
    for (std::string_view name : wanted) {
        std::string bytes;
        switch (zip.read_member(name, extraction_file_limit, bytes)) {
        case ZipMember::taken: put(name, bytes); break;
        case ZipMember::damaged:
        case ZipMember::absent: break;
        case ZipMember::for_unzip: left.push_back(name); break;
        }
    }
    close(fd);
    return left;
}

void describe(Kind kind, const Request& request) {
    std::vector<std::string_view> wanted = wanted_names(request);
    std::string archive;
    if (wanted.empty() || !archive_file(request, archive)) return;
    host_files::remove_abandoned_scratch_folders(adapter_scratch_kind);
    if (kind == Kind::pkunzip) wanted = left_after_reading_zip(archive, wanted);
    if (wanted.empty()) return;

    host_files::ScratchFolder folder(adapter_scratch_kind);
    if (!folder.ok()) return;
    // The archiver sees the archive under a plain name of ours: no name of the
    // file area is ever read as a switch, a wildcard or a missing extension.
    std::string link_name = "archive." + std::string(archive_suffix(kind));
    if (symlink(archive.c_str(), (folder / link_name).c_str()) != 0) return;

    std::vector<Backend> backends = backends_for(kind, archive);
    int extraction = 0;
    auto extract = [&](Backend backend, const std::vector<std::string_view>& names, std::string& out) {
        out = folder / ("out" + std::to_string(++extraction));
        if (mkdir(out.c_str(), S_IRWXU) != 0) return Verdict::unreadable;
        return extract_with(backend, {archive, "../" + link_name, out, folder}, names);
    };
    std::string out;
    // Both names in one run: when that run reports no fault, everything it gave
    // is whole.
    if (wanted.size() > 1 && extract(backends[0], wanted, out) == Verdict::extracted) {
        for (std::string_view name : wanted) take(out, name);
        return;
    }
    // Otherwise each wanted file on its own: an archiver's report then speaks of
    // that file, and a damaged one spoils no other.
    for (std::string_view name : wanted) {
        for (Backend backend : backends) {
            Verdict verdict = extract(backend, {name}, out);
            if (verdict == Verdict::extracted) take(out, name);
            if (verdict != Verdict::unreadable) break;
        }
    }
}

}  // namespace

int run_adapter(Kind kind, int argc, char** argv) { return run_as_adapter(kind, argc, argv, describe); }

}  // namespace adapters
