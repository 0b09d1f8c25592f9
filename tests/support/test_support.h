#pragma once
// Small helpers that every test suite shares: a temporary folder that cleans up
// after itself, whole-file reads and writes, and running a built program.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "shared/config_block.h"
#include "shared/text.h"

namespace test_support {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);
bool exists(const std::string& path);
// The names in a folder, sorted; none when it is missing.
std::vector<std::string> names_in(const std::string& folder);
// A host path as the programs see it (every "/" as "\").
Text dos(const std::string& host_path);

// The 167 bytes that a configuration block adds to the end of TAGWRITE.EXE.
std::string config_block_bytes(const ConfigBlock& block);
// Appends a block with the creation values (or the given one) to a program file.
void append_config_block_to(const std::string& program, const ConfigBlock& block = creation_config_block());

// A BIOS data area as a BIOS leaves it at boot: an empty keyboard ring at 1Eh.
std::string boot_state_bda();
// The key words waiting in a BIOS data area's ring, from head to tail.
std::vector<std::uint16_t> ring_keys(const std::string& area);
// What the file manager does once it has read the keys: head := tail.
void empty_ring(const std::string& bda_path);

// This process's environment with the changes made in order: "NAME=value" sets
// NAME, "NAME=" removes it.
std::vector<std::string> environment_with(const std::vector<std::string>& changes);

// The bytes this process has read so far (rchar of /proc/self/io), to hold a
// reader to how little it takes of a large file.
std::uint64_t bytes_read_so_far();

// Whether a process has ended: no longer there, or a zombie waiting for its parent.
bool process_ended(pid_t pid);

// Folder of the built programs (TAGWRITE.EXE and its neighbours).
std::string bin_dir();

struct RunResult {
    int exit_code = -1;  // -1 when killed by a signal or stopped at the time limit, 127 when it could not start
    std::string output;  // standard output and standard error together
    bool timed_out = false;
};
// How long a run may take before it and everything it started are killed: a
// program that hangs fails its test instead of stopping the whole suite.
constexpr int default_time_limit_seconds = 120;
// Runs program (searched on PATH when it holds no "/") with arguments and extra
// environment settings ("NAME=value"; a setting "NAME=" with nothing after it
// removes NAME), feeding input on standard input, in folder when one is given,
// for at most time_limit_seconds; then it and everything it started are killed.
RunResult run(const std::string& program, const std::vector<std::string>& arguments,
              const std::vector<std::string>& environment = {}, const std::string& input = "",
              const std::string& folder = "", int time_limit_seconds = default_time_limit_seconds);

// TAGWRITE.EXE copied into a temporary folder of its own, beside RA's folder, a
// file area and a BIOS data area file in boot state: what every test that runs
// the program as the file manager does starts from.
class TagwriteInstall {
public:
    explicit TagwriteInstall(const std::string& area_name = "files");

    TempDir dir;
    std::string program = dir / "bin/TAGWRITE.EXE";
    std::string ra = dir / "ra";
    std::string area;
    std::string bda = dir / "bda";
    std::string buffer = ra + "/RAMGRBUF.$00";
    std::string marker = ra + "/$IMPORT$.IMP";

    // Runs the program with RA and TAGWRIGHT_BDA set, and the extra settings.
    RunResult tagwrite(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {}) const;
    std::vector<std::uint16_t> waiting_keys() const;
    void empty_ring() const;
};

}  // namespace test_support
