#pragma once
// The Debian archivers behind the adapters: which ones read each kind of archive,
// in what order, how each is asked for one member and how its report is read.

#include <string>
#include <string_view>
#include <vector>

#include "tools/adapters/request.h"
#include "platform/host/scratch_folder.h"

namespace adapters {

using host_files::ScratchFolder;

enum class Backend { unzip, nomarch, arj, lhasa, unar, unrar_free, sevenzip, unace };

// What an archiver reported about the files it was asked for.
enum class Verdict {
    extracted,   // whole and checked: the file may be taken
    damaged,     // its data failed a check: no other archiver is asked
    unreadable,  // missing archiver, unknown format or method, crash, not there: another may try
};

// Where one extraction happens: the archive under our own name, relative to
// out, so that no outside path ever shows in what an archiver writes.
struct Job {
    std::string archive;  // the real path, for checks of our own
    std::string link;     // relative to out
    std::string out;
    const ScratchFolder& scratch;
};

// The suffix of the name under which the archivers see an archive of this kind.
std::string_view archive_suffix(Kind kind);

// The archivers to ask, in order; the next one only when the one before could
// not read the archive.
std::vector<Backend> backends_for(Kind kind, const std::string& archive);

// Has backend extract the members names (in one run) into job.out and judges its
// report: extracted only when the run found no fault with any of them.
Verdict extract_with(Backend backend, const Job& job, const std::vector<std::string_view>& names);

}  // namespace adapters
