#pragma once
// The progress line on the terminal's last row; everything else, TAGWRITE's own
// lines included, scrolls in the rows above it.

#include <cstddef>
#include <string>

namespace filemgr {

bool on_terminal();

struct StatusLine {
    int rows = 0;  // 0: no status line
    int columns = 80;

    void begin();
    // seconds_left: the time the rest will take, as far as it can be told yet; -1: not yet.
    void show(std::size_t done, std::size_t all, const std::string& name, long seconds_left);
    void end();
};

}  // namespace filemgr
