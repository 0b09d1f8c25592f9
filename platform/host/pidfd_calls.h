#pragma once
// The two pidfd calls, made through syscall(2) rather than <sys/pidfd.h>: the
// first libc6-dev of Debian 12 ships that header without extern "C", so C++
// code including it looks the functions up under mangled names and the static
// link fails. The kernel calls themselves are the same; where the kernel has no
// pidfds (before 5.3) they fail with ENOSYS and the callers fall back.

#include <signal.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#ifndef SYS_pidfd_open
#define SYS_pidfd_open 434
#endif
#ifndef SYS_pidfd_send_signal
#define SYS_pidfd_send_signal 424
#endif

namespace child_process {

inline int open_pidfd(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0u)); }

inline int signal_pidfd(int pidfd, int signal_number) {
    return static_cast<int>(syscall(SYS_pidfd_send_signal, pidfd, signal_number, nullptr, 0u));
}

}  // namespace child_process
