#include "platform/host/parent_watch.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace host_files {

const char* parent_variable() { return "TAGWRIGHT_PARENT"; }

void end_with_parent() {
    const char* named = std::getenv(parent_variable());
    if (!named || !*named) return;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A parent that died before the request was made leaves this process to init.
    if (getppid() != static_cast<pid_t>(std::atol(named))) _exit(1);
    setenv(parent_variable(), std::to_string(getpid()).c_str(), 1);
}

}  // namespace host_files
