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
#include "tools/adapters/hyp_reader.h"
#include "tools/adapters/member_names.h"
#include "platform/host/scratch_folder.h"
#include "tools/adapters/sqz_reader.h"
#include "tools/adapters/zip_reader.h"

namespace adapters {
namespace {

constexpr std::string_view scratch_kind = "tagwright-adapter-";

std::vector<std::string_view> wanted_names(const Request& request) {
    std::vector<std::string_view> names;
    if (request.want_file_id) names.push_back(file_id_name);
    if (request.want_desc) names.push_back(desc_name);
    return names;
}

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

// SQZ and HYP: no Debian archiver reads them, so the adapter's own reader does
// all; whatever it did not take whole is no description.
void read_with_own_reader(Kind kind, const std::string& archive, const std::vector<std::string_view>& wanted) {
    int fd = open(archive.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    auto read_member = kind == Kind::sqz ? read_sqz_member : read_hyp_member;
    for (std::string_view name : wanted) {
        std::string bytes;
        if (read_member(fd, name, extraction_file_limit, bytes) == MemberRead::taken) put(name, bytes);
    }
    close(fd);
}

void describe(Kind kind, const Request& request) {
    // Nothing but the two descriptions is ever taken: a tail naming only other
    // members would have the archive unpacked for nothing.
    std::vector<std::string_view> wanted = wanted_names(request);
    if (!request.valid || wanted.empty()) return;

    std::string archive = request.archive;
    if (archive[0] != '/') {
        char here[4096];
        if (!getcwd(here, sizeof here)) return;
        archive = std::string(here) + "/" + archive;
    }
    // Only a regular file is an archive: a folder or a pipe would only confuse
    // or block the archiver.
    struct stat st;
    if (stat(archive.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    host_files::remove_abandoned_scratch_folders(scratch_kind);
    if (kind == Kind::sqz || kind == Kind::hyper) {
        read_with_own_reader(kind, archive, wanted);
        return;
    }
    if (kind == Kind::pkunzip) wanted = left_after_reading_zip(archive, wanted);
    if (wanted.empty()) return;

    host_files::ScratchFolder folder(scratch_kind);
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

int run_adapter(Kind kind, int argc, char** argv) {
    start_adapter_clock();
    try {
        describe(kind, parse_request(kind, std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc)));
    } catch (...) {
    }
    end_as_stopped();
    return 0;
}

}  // namespace adapters
