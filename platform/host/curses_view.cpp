// Screen memory in a terminal through ncursesw: code page 437 as Unicode, the PC
// attributes as curses colour pairs, the PC cursor shapes as terminal cursors.

#include "platform/host/curses_view.h"

#include <curses.h>
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host/cp437.h"
#include "platform/host/screen_memory.h"

namespace host::curses_view {
namespace {

bool started = false;
SCREEN* terminal = nullptr;
bool sixteen_colours = false;
bool colours = false;
const char* cursor_style = nullptr;  // the terminal's "Ss" (DECSCUSR), when it has one
volatile std::sig_atomic_t caught_signal = 0;

// The cursor shape sent last (DECSCUSR number; 0: none sent, the terminal's own).
int shape_sent = 0;

[[noreturn]] void refuse(const std::string& why) {
    std::fprintf(stderr, "TWCONFIG.EXE %s.\n", why.c_str());
    std::exit(1);
}

// Sends a cursor shape at once, so that it shows while the program waits for a
// key. Through the description's "Ss" when it has one, else as DECSCUSR, which a
// terminal that cannot change its cursor ignores as an unknown sequence.
void send_cursor_shape(int shape) {
    if (shape == shape_sent) return;
    shape_sent = shape;
    if (cursor_style) putp(tiparm(cursor_style, shape));
    else std::printf("\x1b[%d q", shape);
    std::fflush(stdout);
}

void restore_terminal() {
    if (!started) return;
    started = false;
    // Shape 0 is the terminal's own cursor ("Se" of many descriptions is a block).
    if (shape_sent != 0) send_cursor_shape(0);
    curs_set(1);
    endwin();
    // Without a screen of its own to leave, the terminal keeps what was shown
    // last: the final clear, with the cursor at its top as after a clear screen.
    const char* leave_screen = tigetstr("rmcup");
    if (!leave_screen || leave_screen == reinterpret_cast<char*>(-1) || !*leave_screen) {
        if (const char* clear = tigetstr("clear"); clear && clear != reinterpret_cast<char*>(-1)) putp(clear);
        std::fflush(stdout);
    }
    delscreen(terminal);
    terminal = nullptr;
}

extern "C" void on_signal(int sig) { caught_signal = sig; }

// PC colour numbers as curses colour numbers.
constexpr short curses_colour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

void start_colours() {
    if (!has_colors() || start_color() != OK) return;
    colours = true;
    sixteen_colours = COLORS >= 16 && COLOR_PAIRS >= 129;
    for (short background = 0; background < 8; ++background) {
        for (short foreground = 0; foreground < (sixteen_colours ? 16 : 8); ++foreground) {
            short pair = static_cast<short>(1 + background * (sixteen_colours ? 16 : 8) + foreground);
            short fg = static_cast<short>(curses_colour[foreground & 7] + (foreground & 8));
            init_pair(pair, fg, curses_colour[background]);
        }
    }
}

void start_terminal() {
    if (started) return;
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) refuse("needs a terminal of at least 80x25; it has none");
    std::setlocale(LC_ALL, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
    // Ours before curses starts, so that curses keeps them: a signal gives the
    // terminal back and ends the run without writing any block.
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGINT, SIGHUP, SIGTERM}) sigaction(sig, &action, nullptr);

    const char* term = std::getenv("TERM");
    if (!term || !*term) refuse("needs a terminal of at least 80x25; TERM is not set");
    terminal = newterm(nullptr, stdout, stdin);
    if (!terminal) refuse(std::string("cannot use the terminal type ") + term);
    started = true;
    int height = 0, width = 0;
    getmaxyx(stdscr, height, width);
    if (height < screen::rows || width < screen::columns) {
        restore_terminal();
        refuse("needs a terminal of at least 80x25; this one is " + std::to_string(width) + "x" + std::to_string(height));
    }
    std::atexit(restore_terminal);
    cbreak();
    noecho();
    nonl();
    // Keys are decoded by the screen's input, not by curses: a terminal often sends
    // other sequences than its description says (TERM set for another terminal, or
    // a multiplexer in between), and a sequence curses does not know would come
    // through as Esc and typed characters.
    keypad(stdscr, FALSE);
    start_colours();
    const char* style = tigetstr("Ss");
    if (style && style != reinterpret_cast<char*>(-1)) cursor_style = style;
}

bool cursor_hidden() { return (screen::cursor_lines() & 0x2000) != 0; }
bool cursor_tall() { return ((screen::cursor_lines() >> 8) & 0x1F) <= 3; }  // starts high in the cell

// After the screen is shown: the shape of the visible cursor, steady block for
// the tall one and steady underline for the underline one.
void show_cursor_shape() {
    if (cursor_hidden()) return;
    send_cursor_shape(cursor_tall() ? 2 : 4);
}

void show_cell(int x, int y, std::uint8_t ch, std::uint8_t attr) {
    int foreground = attr & 0x0F, background = (attr >> 4) & 0x07;
    attr_t look = (attr & 0x80) ? A_BLINK : A_NORMAL;
    short pair = 0;
    if (sixteen_colours) {
        pair = static_cast<short>(1 + background * 16 + foreground);
    } else if (colours) {
        pair = static_cast<short>(1 + background * 8 + (foreground & 7));
        if (foreground & 8) look |= A_BOLD;
    } else if (background != 0) {
        look |= A_REVERSE;
    }
    wchar_t glyph[2] = {static_cast<wchar_t>(cp437::unicode[ch]), L'\0'};
    cchar_t cell;
    setcchar(&cell, glyph, look, pair, nullptr);
    mvadd_wch(y, x, &cell);
}

}  // namespace

void show() {
    check_signal();
    start_terminal();
    const std::uint8_t* cells = screen::cells();
    for (int y = 0; y < screen::rows; ++y)
        for (int x = 0; x < screen::columns; ++x)
            show_cell(x, y, cells[(y * screen::columns + x) * 2], cells[(y * screen::columns + x) * 2 + 1]);
    move(screen::cursor_y() - 1, screen::cursor_x() - 1);
    curs_set(cursor_hidden() ? 0 : cursor_tall() ? 2 : 1);
    refresh();
    show_cursor_shape();
}

void check_signal() {
    if (caught_signal != 0) leave_on_signal(caught_signal);
}

void leave_on_signal(int sig) {
    restore_terminal();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
    std::_Exit(128 + sig);
}

}  // namespace host::curses_view
