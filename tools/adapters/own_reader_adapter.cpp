#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "tools/adapters/adapter.h"
#include "tools/adapters/archiver_run.h"
#include "tools/adapters/copy_out.h"
#include "tools/adapters/hyp_reader.h"
#include "tools/adapters/sqz_reader.h"

namespace adapters {
namespace {

// No Debian archiver reads SQZ or HYP, so the reader of our own does all;
// whatever it did not take whole is no description. It makes no scratch folder,
// so it leaves the sweep of abandoned ones to the archivers' adapters.
void describe(Kind kind, const Request& request) {
    std::vector<std::string_view> wanted = wanted_names(request);
    std::string archive;
    if (wanted.empty() || !archive_file(request, archive)) return;
    int fd = open(archive.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    auto read_member = kind == Kind::sqz ? read_sqz_member : read_hyp_member;
    for (std::string_view name : wanted) {
        std::string bytes;
        if (read_member(fd, name, extraction_file_limit, bytes) == MemberRead::taken) put(name, bytes);
    }
    close(fd);
}

}  // namespace

int run_own_reader_adapter(Kind kind, int argc, char** argv) { return run_as_adapter(kind, argc, argv, describe); }

}  // namespace adapters
