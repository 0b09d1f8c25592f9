/*
 * Turns a walk's request into jobs that TAGWRITE can be started in: it settles which program file
 * to run, then gives each job its RA folder, BIOS data area, output paths and environment strings.
 * set_up_jobs compares against walk.area, so that must be filled in before the call; it writes
 * walk.jobs and walk.lend_terminal. Claims on RA folders go into the caller's vector, which keeps
 * them after the function returns. Nothing here prints: failures go back as text, from set_up_jobs
 * with an exit code.
 */
#include "tools/filemgr/walk_setup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/host/host_paths.h"
#include "platform/host/parent_watch.h"
#include "shared/config_block.h"
#include "shared/text.h"
#include "tools/filemgr/bios_keys.h"
#include "tools/filemgr/display.h"
#include "tools/filemgr/paths.h"

extern char** environ;

namespace filemgr {
namespace {

// The settings a walk gives each run itself; the caller's own are dropped.
constexpr const char* run_settings[] = {"RA=", "TAGWRIGHT_BDA=", "TAGWRIGHT_CONSOLE=", "TAGWRIGHT_REPORT=", "TAGWRIGHT_PARENT="};

// The equals sign is part of each prefix, so RA=C:\RA is dropped while RADIO=1 stays. set_up_jobs
// appends its own values at the end, and with a name in the list twice getenv would normally find
// the earlier one, the caller's.
std::vector<std::string> callers_environment() {
    std::vector<std::string> environment;
    for (char** setting = environ; *setting; ++setting) {
        std::string text = *setting;
        bool ours = false;
        for (const char* name : run_settings) ours = ours || text.rfind(name, 0) == 0;
        if (!ours) environment.push_back(text);
    }
    return environment;
}

}  // namespace

std::string program_beside_self(const char* argv0, const char* name) {
    char self[4096];
    // readlink writes no closing zero, so the returned length builds the string. If it fails,
    // argv0 stands in; when that holds no slash, rfind gives npos, adding 1 wraps to 0, and the
    // bare name is returned.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string own = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : argv0;
    return own.substr(0, own.rfind('/') + 1) + name;
}

std::string drive_advice(const std::string& host_folder_path) {
    return "Map a drive letter to it: TAGWRIGHT_DRIVE_F=" + show_host(host_folder_path) + " filemgr ... F:\\";
}

std::string find_tagwrite(const std::string& given, std::string& host_path) {
    host_path = host::host_path(given);
    if (host_path.empty() || access(host_path.c_str(), X_OK) != 0) return "cannot run " + show_host(given);
    // Links are resolved first, so the checks below measure the path that will really be run. The
    // buffer comes from malloc and must be freed here.
    if (char* real = realpath(host_path.c_str(), nullptr)) {
        host_path = real;
        std::free(real);
    }
    if (std::string why = beyond_dos_view(given, host_path); !why.empty()) return "TAGWRITE: " + why;
    // Past this length TAGWRITE cannot find its own block and would stop every
    // file with its fatal screen.
    if (host::dos_view(host_path).size() > own_path_limit)
        return "the path of " + show_host(host_path) + " passes " + std::to_string(own_path_limit) +
               " characters, and TAGWRITE finds its configuration only through a shorter one. "
               "Map a drive letter to its folder: TAGWRIGHT_DRIVE_T=" +
               show_host(host_path.substr(0, host_path.rfind('/'))) + " filemgr --tagwrite T:\\" +
               host_path.substr(host_path.rfind('/') + 1) + " ...";
    return "";
}

// Stops at the first failure with walk.jobs already resized and perhaps half filled, so the jobs
// are usable only after true. Claims taken up to then stay in the vector until the caller drops
// them.
bool set_up_jobs(Walk& walk, const std::string& scratch, const std::string& ra_given, std::size_t count,
                 std::vector<std::unique_ptr<RaClaim>>& claims, SetUpFailure& failure) {
    auto fail = [&failure](int code, const std::string& message) {
        failure = {code, message};
        return false;
    };
    std::vector<std::string> environment = callers_environment();
    // A given RA folder overrides count, since a second job would need the same folder.
    walk.jobs.resize(ra_given.empty() ? count : 1);
    for (std::size_t k = 0; k < walk.jobs.size(); ++k) {
        Job& job = walk.jobs[k];
        std::string number = std::to_string(k + 1), ra = ra_given;
        if (ra.empty()) {
            // TAGWRITE would read a backslash there as a separator and never find
            // the private RA folder.
            if (scratch.find('\\') != std::string::npos)
                return fail(exit_refused, "the temporary folder " + show_host(scratch) +
                                              " holds a backslash, which TAGWRITE reads as a folder separator; "
                                              "set TMPDIR to a folder without one");
            ra = scratch + "/RA" + number;
            // The result is not looked at here: a folder that could not be made is reported by the
            // host_folder check below.
            mkdir(ra.c_str(), 0700);
        }
        job.ra = host_folder(ra);
        if (job.ra.empty()) return fail(exit_refused, "RA's folder " + show_host(ra) + " does not exist");
        if (job.ra == walk.area) return fail(exit_refused, "RA's folder cannot be the file area itself");
        if (std::string why = beyond_dos_view(ra, job.ra); !why.empty()) return fail(exit_refused, "RA's folder: " + why);
        job.ra_for_tagwrite = dos_folder(ra, job.ra);
        // The room kept is for a full DOS name, 8 + 1 + 3 = 12 characters; a folder of exactly
        // capacity less 12 still passes.
        if (job.ra_for_tagwrite.size() + longest_dos_name > Text::capacity)
            return fail(exit_refused, "the path of RA's folder " + show_host(ra) + " is too long for TAGWRITE. " +
                                          drive_advice(job.ra));
        claims.push_back(std::make_unique<RaClaim>(job.ra));
        // Busy is asked before held because it has its own message; held then catches the other
        // failures, with their reason from error().
        if (claims.back()->busy())
            return fail(exit_not_done, "another walk is using RA's folder " + show_host(ra) +
                                           "; one walk at a time per RA folder (give each area's walk its own with --ra)");
        if (!claims.back()->held())
            return fail(exit_not_done, "cannot claim RA's folder " + show_host(ra) + " (" + claims.back()->error() +
                                           "): RA's folder must be writable");
        job.bda = scratch + "/BIOSDATA" + number;
        job.screen = scratch + "/SCREEN" + number;
        job.report = scratch + "/REPORT" + number;
        if (!create_boot_area(job.bda)) return fail(exit_not_done, "cannot write " + job.bda);
        job.environment = environment;
        for (const std::string& setting : {"RA=" + job.ra_for_tagwrite, "TAGWRIGHT_BDA=" + job.bda,
                                           "TAGWRIGHT_CONSOLE=" + job.screen, "TAGWRIGHT_REPORT=" + job.report,
                                           std::string(host_files::parent_variable()) + "=" + std::to_string(getpid())})
            job.environment.push_back(setting);
    }
    walk.lend_terminal = walk.jobs.size() == 1;
    return true;
}

}  // namespace filemgr
