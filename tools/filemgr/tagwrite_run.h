#pragma once
// Starting TAGWRITE for one file: in a process group of its own, with the
// terminal handed to it while it runs. Stopping filemgr, or a run that passes its
// time limit, stops the archivers and the editor it started too, even those in
// sessions of their own.

#include <string>
#include <vector>

namespace filemgr {

// SIGINT, SIGTERM and SIGHUP stop the walk and what it started; a file-size
// limit is a write error, not a signal.
void catch_stop_signals();
bool stop_asked();

struct RunOutcome {
    bool started = false;
    int status = 0;          // as waitpid gives it
    bool timed_out = false;  // it was stopped at its time limit
    std::string error;       // why it could not be started
};

// Runs program with the arguments and the environment (NAME=value) and waits for
// it, at most time_limit seconds (0: no limit).
// lend_terminal: hand it the terminal while it runs, when filemgr has it (one
// run at a time only).
RunOutcome run_tagwrite(const std::string& program, const std::vector<std::string>& arguments,
                        std::vector<std::string>& environment, int time_limit, bool lend_terminal);

// Whether this kernel gives pidfds, without which runs at once cannot be waited for
// apart (the end of a child is then heard as a SIGCHLD, one handler for all).
bool runs_can_overlap();

}  // namespace filemgr
