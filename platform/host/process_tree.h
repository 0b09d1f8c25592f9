#pragma once
// A process and everything it started, found through /proc by parent links:
// what a stop must reach even when a program below made a session of its own.

#include <sys/types.h>

namespace child_process {

// Freezes process root and every process below it, then kills them and the
// process groups they lead (a program that made a session of its own included),
// and waits a little for them to be gone. The caller's own group is never sent
// anything; root, when it is the caller's child, is left for the caller to reap.
void kill_tree(pid_t root);

// Sends signal_number to every process group led by root or a process below it,
// and to each process below root in none of those. The caller's own group is
// never sent anything.
void signal_tree(pid_t root, int signal_number);

}  // namespace child_process
