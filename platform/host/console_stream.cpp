// TAGWRITE's console on the host: its few lines go to standard output as UTF-8,
// coloured only on a terminal; a line is read from standard input. A caller that
// runs it for many files (filemgr) may name a file in TAGWRIGHT_CONSOLE instead:
// the lines are appended there, and a line read is an Enter at once, since
// nobody watches that screen. Its children (an archiver, the editor) keep the
// real standard output and input. The colour is
// set before each piece of text and reset after it, so that the terminal never
// keeps it: not for the shell after TAGWRITE ends, nor for a child it starts.

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/host/cp437.h"
#include "platform/platform.h"

namespace platform {
namespace {

std::uint8_t attribute = 7;
std::uint8_t column = 1, row = 1;
char line_end_seen = 0;  // CR LF and LF CR show as one line end

// The caller's file for the screen's lines, opened once; null: standard output.
std::FILE* screen_file() {
    static std::FILE* const file = [] () -> std::FILE* {
        const char* path = std::getenv("TAGWRIGHT_CONSOLE");
        if (!path || !*path) return nullptr;
        int fd = open(path, O_WRONLY | O_APPEND | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return nullptr;
        std::FILE* opened = fdopen(fd, "a");
        if (!opened) close(fd);
        return opened;
    }();
    return file;
}

std::FILE* screen() { return screen_file() ? screen_file() : stdout; }

bool on_terminal() {
    static const int answer = !screen_file() && isatty(STDOUT_FILENO);
    return answer != 0;
}

// PC colour numbers in the order of the terminal's colour numbers.
constexpr int ansi_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr char reset_colours[] = "\x1b[0m";

void emit_attribute(std::string& out) {
    if (!on_terminal()) return;
    int foreground = attribute & 0x0F, background = (attribute >> 4) & 0x07;
    out += "\x1b[0;";
    out += std::to_string((foreground & 8 ? 90 : 30) + ansi_colour[foreground & 7]);
    out += ";";
    out += std::to_string(40 + ansi_colour[background]);
    out += "m";
}

}  // namespace

void console_clear() {
    std::string out;
    emit_attribute(out);
    if (on_terminal()) out += std::string("\x1b[2J\x1b[H") + reset_colours;
    std::fputs(out.c_str(), screen());
    std::fflush(screen());
    column = row = 1;
}

void console_clear_window(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t) {}

void console_goto(std::uint8_t x, std::uint8_t y) {
    column = x;
    row = y;
}

std::uint8_t console_x() { return column; }
std::uint8_t console_y() { return row; }

void console_set_attribute(std::uint8_t value) { attribute = value; }

std::uint8_t console_attribute() { return attribute; }
std::uint8_t console_start_attribute() { return 7; }

void console_write(std::string_view bytes) {
    if (bytes.empty()) return;
    std::string out;
    emit_attribute(out);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char c = bytes[i];
        auto byte = static_cast<unsigned char>(c);
        if (byte == '\r' || byte == '\n') {
            if (line_end_seen != 0 && line_end_seen != c) {
                line_end_seen = 0;  // the second half of a pair
                continue;
            }
            out += '\n';
            line_end_seen = c;
            column = 1;
            if (row < 25) ++row;
            continue;
        }
        line_end_seen = 0;
        // A Linux file name in the text is UTF-8 and is shown as such; code-page
        // text almost never forms such a sequence (a letter and a line-drawing sign would).
        if (std::size_t length = host::utf8_sequence_length(bytes, i)) {
            out.append(bytes.substr(i, length));
            i += length - 1;
        } else {
            host::append_utf8(out, cp437::unicode[byte]);
        }
        if (column < 80) ++column;
    }
    if (on_terminal()) out += reset_colours;
    std::fwrite(out.data(), 1, out.size(), screen());
    std::fflush(screen());
}

Text console_read_line() {
    Text line;
    if (screen_file()) return line;
    for (int c; (c = std::getchar()) != EOF && c != '\n';) {
        if (c != '\r') line.push_back(static_cast<char>(c));
    }
    return line;
}

// One word into the file the caller names in TAGWRIGHT_REPORT, which it made.
void note_listing_used() {
    const char* path = std::getenv("TAGWRIGHT_REPORT");
    if (!path || !*path) return;
    int fd = open(path, O_WRONLY | O_APPEND | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return;
    static constexpr char word[] = "listing\n";
    [[maybe_unused]] ssize_t written = write(fd, word, sizeof word - 1);
    close(fd);
}

void delay_ms(std::uint16_t milliseconds) {
    timespec pause{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    nanosleep(&pause, nullptr);
}

}  // namespace platform
