#pragma once
// What a walk (and a description of single files) sets up before TAGWRITE runs:
// the TAGWRITE.EXE to run, and each job's RA folder, BIOS data area and
// environment in the walk's private folder.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "tools/filemgr/ra_claim.h"
#include "tools/filemgr/walk.h"

namespace filemgr {

constexpr int exit_not_done = 1, exit_refused = 2, exit_interrupted = 130;
// The longest DOS name, which a folder given to TAGWRITE must leave room for.
constexpr std::size_t longest_dos_name = 12;

// The program NAME in filemgr's own folder.
std::string program_beside_self(const char* argv0, const char* name);

// The program path: FILE (in DOS or Linux form) made real and checked. Empty
// when it can be run; else why not, with advice.
std::string find_tagwrite(const std::string& given, std::string& host_path);

// Advice for a folder whose path is too long for TAGWRITE.
std::string drive_advice(const std::string& host_folder_path);

struct SetUpFailure {
    int exit_code = exit_not_done;
    std::string message;
};

// Makes walk.jobs: count jobs, each with RA's folder ra_given (when given, one
// job only) or one of its own in scratch, claimed in claims for as long as the
// walk lasts.
bool set_up_jobs(Walk& walk, const std::string& scratch, const std::string& ra_given, std::size_t count,
                 std::vector<std::unique_ptr<RaClaim>>& claims, SetUpFailure& failure);

}  // namespace filemgr
