#include "platform/host/process_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include "platform/host/pidfd_calls.h"
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace child_process {
namespace {

// A process found below root: a pidfd holds on to it, so that no signal meant
// for it reaches a later process given the same number.
struct Member {
    pid_t pid;
    pid_t group;
    int pidfd;
};

struct ProcessEntry {
    pid_t pid, parent, group;
};

// "pid (name) state ppid pgrp ...": the name may hold blanks and parentheses,
// so the fields are read after its last ')'.
bool read_entry(pid_t pid, ProcessEntry& entry) {
    std::string path = "/proc/" + std::to_string(pid) + "/stat";
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[1024];
    ssize_t got = read(fd, buffer, sizeof buffer - 1);
    close(fd);
    if (got <= 0) return false;
    std::string_view stat(buffer, static_cast<std::size_t>(got));
    std::size_t close_paren = stat.rfind(')');
    if (close_paren == std::string_view::npos) return false;
    std::string fields(stat.substr(close_paren + 1));
    char state = 0;
    int parent = 0, group = 0;
    if (std::sscanf(fields.c_str(), " %c %d %d", &state, &parent, &group) != 3) return false;
    entry = {pid, parent, group};
    return true;
}

std::vector<ProcessEntry> process_table() {
    std::vector<ProcessEntry> table;
    DIR* proc = opendir("/proc");
    if (!proc) return table;
    while (dirent* item = readdir(proc)) {
        char* end = nullptr;
        long pid = std::strtol(item->d_name, &end, 10);
        ProcessEntry entry;
        if (pid > 0 && *end == '\0' && read_entry(static_cast<pid_t>(pid), entry)) table.push_back(entry);
    }
    closedir(proc);
    return table;
}

// Root and every process whose chain of parents leads to it.
std::vector<ProcessEntry> tree_of(pid_t root) {
    std::vector<ProcessEntry> table = process_table(), tree;
    for (const ProcessEntry& entry : table)
        if (entry.pid == root) tree.push_back(entry);
    for (std::size_t next = 0; next < tree.size(); ++next)
        for (const ProcessEntry& entry : table)
            if (entry.parent == tree[next].pid) tree.push_back(entry);
    return tree;
}

bool has(const std::vector<Member>& members, pid_t pid) {
    return std::any_of(members.begin(), members.end(), [pid](const Member& m) { return m.pid == pid; });
}

void send(const Member& member, int signal_number) {
    if (member.pidfd >= 0) signal_pidfd(member.pidfd, signal_number);
    else kill(member.pid, signal_number);
}

// The groups that processes of the tree lead: a group is only ever named by its
// leader's number, so no group outside the tree is sent anything.
std::vector<pid_t> groups_led(const std::vector<Member>& members) {
    std::vector<pid_t> groups;
    pid_t own = getpgrp();
    for (const Member& member : members)
        if (member.group == member.pid && member.group != own) groups.push_back(member.group);
    return groups;
}

// Every member has ended (or the patience ran out): a pidfd turns readable then.
void wait_until_gone(const std::vector<Member>& members, std::chrono::milliseconds patience) {
    auto give_up = std::chrono::steady_clock::now() + patience;
    std::vector<pollfd> waiting;
    for (const Member& member : members)
        if (member.pidfd >= 0) waiting.push_back({member.pidfd, POLLIN, 0});
    while (!waiting.empty()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now());
        if (left.count() <= 0 || poll(waiting.data(), waiting.size(), static_cast<int>(left.count())) == 0) return;
        std::erase_if(waiting, [](const pollfd& p) { return p.revents != 0; });
        for (pollfd& p : waiting) p.revents = 0;
    }
}

}  // namespace

void kill_tree(pid_t root) {
    std::vector<Member> members;
    // A frozen process starts nothing more; a process caught mid-fork may have
    // made one more child, found by the next look.
    for (int look = 0; look < 16; ++look) {
        bool found = false;
        for (const ProcessEntry& entry : tree_of(root)) {
            if (has(members, entry.pid)) continue;
            Member member{entry.pid, entry.group, open_pidfd(entry.pid)};
            send(member, SIGSTOP);
            members.push_back(member);
            found = true;
        }
        if (!found) break;
    }
    if (members.empty()) kill(root, SIGKILL);  // no /proc to read: root at least
    for (pid_t group : groups_led(members)) kill(-group, SIGKILL);
    for (const Member& member : members) send(member, SIGKILL);
    wait_until_gone(members, std::chrono::seconds(2));
    for (const Member& member : members)
        if (member.pidfd >= 0) close(member.pidfd);
}

void signal_tree(pid_t root, int signal_number) {
    std::vector<Member> members;
    for (const ProcessEntry& entry : tree_of(root)) members.push_back({entry.pid, entry.group, -1});
    if (members.empty()) members.push_back({root, 0, -1});
    std::vector<pid_t> groups = groups_led(members);
    for (pid_t group : groups) kill(-group, signal_number);
    for (const Member& member : members)
        if (std::find(groups.begin(), groups.end(), member.group) == groups.end()) kill(member.pid, signal_number);
}

}  // namespace child_process
