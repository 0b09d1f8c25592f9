/*
 * Keeps one progress line on the terminal's last row by limiting scrolling to the rows above it.
 * begin sets rows only on a usable terminal, and show and end do nothing while it is 0. end must
 * follow begin, or the terminal keeps the reduced scroll region.
 */
#include "tools/filemgr/status_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

#include "tools/filemgr/display.h"

namespace filemgr {

bool on_terminal() {
    static const bool answer = isatty(STDOUT_FILENO) != 0;
    return answer;
}

void StatusLine::begin() {
    winsize size{};
    if (!on_terminal() || ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row < 3) return;
    rows = size.ws_row;
    columns = size.ws_col > 10 ? size.ws_col : 80;
    // A new line first, so that the cursor stands above the last row.
    std::printf("\n\x1b[1A\x1b" "7\x1b[1;%dr\x1b" "8", rows - 1);
    std::fflush(stdout);
}

void StatusLine::show(std::size_t done, std::size_t all, const std::string& name) {
    if (!rows) return;
    std::string line = "filemgr: " + std::to_string(done) + " of " + std::to_string(all) + " files done; " + show_host(name);
    // One column stays free, so that the text does not wrap off the last row.
    if (line.size() > static_cast<std::size_t>(columns - 1)) line.resize(static_cast<std::size_t>(columns - 1));
    std::printf("\x1b[0m\x1b" "7\x1b[%d;1H\x1b[2K\x1b[7m%s\x1b[0m\x1b" "8", rows, line.c_str());
    std::fflush(stdout);
}

void StatusLine::end() {
    if (!rows) return;
    // Resetting the scroll region moves the cursor home, hence the save before and the restore
    // after.
    std::printf("\x1b[0m\x1b" "7\x1b[r\x1b[%d;1H\x1b[2K\x1b" "8", rows);
    std::fflush(stdout);
    rows = 0;
}

}  // namespace filemgr
