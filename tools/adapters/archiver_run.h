#pragma once
// Running one Debian archiver: found on PATH (never through a shell), in a
// session of its own, within the adapter's time limit, its output kept in files
// of the scratch folder.

#include <string>
#include <string_view>
#include <vector>

#include "platform/host/scratch_folder.h"
#include "tools/adapters/request.h"

namespace adapters {

using host_files::ScratchFolder;

// What one run of a Debian archiver came to.
struct ToolRun {
    bool ended = false;    // it was found, started and ended by itself
    bool crashed = false;  // it was killed by a signal that the adapter did not send
    int exit_code = -1;
    std::string out;  // standard output
    std::string err;  // standard error
    std::string all() const { return out + "\n" + err; }
};

// Starts the adapter's clock: the time limit holds for the whole adapter, however
// many archivers it runs. SIGINT, SIGTERM and SIGHUP from then on kill the
// archiver that runs and start no other; end_as_stopped then ends the adapter of
// that signal.
void start_adapter_clock();
void end_as_stopped();

// The whole adapter around describe: the clock above, no error ever reaching
// TAGWRITE. Returns the exit code (always 0).
int run_as_adapter(Kind kind, int argc, char** argv, void (*describe)(Kind kind, const Request& request));

// The scratch folders of adapters begin so; each run of an archiver's adapter
// sweeps those that killed runs left.
inline constexpr std::string_view adapter_scratch_kind = "tagwright-adapter-";

// Whether PATH names a program file of that name.
bool program_exists(const std::string& tool);

// The largest description an extraction may unpack: far above any description
// (TAGWRITE takes at most 64 KB of one), far below what a bomb of a member unpacks
// to. An archiver's write past it ends the archiver (SIGXFSZ), which leaves nothing.
inline constexpr long long extraction_file_limit = 8ll << 20;

// What a run is for, which bounds the files it may write: an extraction writes
// descriptions (a few KB; a member of megabytes is a bomb, not a description), a
// listing as much as an archive of many members lists.
enum class RunFor { extraction, listing };

// Runs tool with these arguments in folder; what it writes goes to files of scratch.
ToolRun run_archiver(const std::string& tool, const std::vector<std::string>& arguments, const std::string& folder,
                     const ScratchFolder& scratch, RunFor purpose);

}  // namespace adapters
