// TWCONFIG's console on the host: an 80x25 screen memory of its own (the truth
// that screen_peek, save and restore read), shown in the terminal through ncursesw
// whenever the program waits for a key or a delay; keys come from the terminal
// through the key table. Tests run it headless (screen_controls.h).

#include <curses.h>
#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <string>
#include <vector>

#include "platform/host/cp437.h"
#include "platform/host/key_table.h"
#include "platform/host/screen_controls.h"
#include "platform/host/terminal_keys.h"
#include "platform/platform.h"

namespace {

constexpr int screen_columns = 80, screen_rows = 25;
constexpr std::uint16_t enter_key = 0x1C0D, backspace_key = 0x0E08;

std::uint8_t screen_memory[platform::screen_bytes];
std::uint8_t attribute = 7;
int cursor_x = 1, cursor_y = 1;
std::uint16_t cursor_lines = 0x0607;

// ---- headless use (tests) ----
bool headless = false;
std::deque<std::uint16_t> script;
std::vector<screen_test::Delay> recorded_delays;

// ---- the terminal ----
bool started = false;
SCREEN* terminal = nullptr;
bool sixteen_colours = false;
bool colours = false;
const char* cursor_style = nullptr;  // the terminal's "Ss" (DECSCUSR), when it has one
volatile std::sig_atomic_t caught_signal = 0;

// Bytes from the terminal not yet taken as keys, and the special-key sequences of
// the terminal's own description, read beside the common ones.
std::string pending;
constexpr int sequence_wait_ms = 50;  // how long the rest of a sequence may take; a lone Esc waits this long
std::vector<std::string> described_bytes;
std::vector<host::KeySequence> described_keys;

void blank_memory() {
    for (int i = 0; i < platform::screen_bytes; i += 2) {
        screen_memory[i] = ' ';
        screen_memory[i + 1] = 7;
    }
}

[[noreturn]] void refuse(const std::string& why) {
    std::fprintf(stderr, "TWCONFIG.EXE %s.\n", why.c_str());
    std::exit(1);
}

// The cursor shape sent last (DECSCUSR number; 0: none sent, the terminal's own).
int shape_sent = 0;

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

[[noreturn]] void leave_on_signal(int sig) {
    restore_terminal();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
    std::_Exit(128 + sig);
}

void check_signal() {
    if (caught_signal != 0) leave_on_signal(caught_signal);
}

extern "C" void on_signal(int sig) { caught_signal = sig; }

// PC colour numbers as curses colour numbers.
constexpr short curses_colour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// The special keys of the terminal's description, as bytes for the key decoder.
void learn_described_keys() {
    struct Capability {
        const char* name;
        std::uint16_t key;
    };
    static constexpr Capability capabilities[] = {
        {"kcuu1", 0x4800}, {"kcud1", 0x5000}, {"kcub1", 0x4B00}, {"kcuf1", 0x4D00}, {"khome", 0x4700},
        {"kend", 0x4F00},  {"kich1", 0x5200}, {"kdch1", 0x5300}, {"kpp", 0x4900},   {"knp", 0x5100},
        {"kf1", 0x3B00},   {"kf2", 0x3C00},   {"kf3", 0x3D00},   {"kf4", 0x3E00},   {"kf5", 0x3F00},
        {"kf6", 0x4000},   {"kf7", 0x4100},   {"kf8", 0x4200},   {"kf9", 0x4300},   {"kf10", 0x4400},
    };
    described_bytes.clear();
    described_keys.clear();
    for (const Capability& capability : capabilities) {
        const char* bytes = tigetstr(capability.name);
        if (bytes && bytes != reinterpret_cast<char*>(-1) && bytes[0] == 0x1B) described_bytes.emplace_back(bytes);
        else described_bytes.emplace_back();
    }
    // The table's views point into described_bytes, so it is made once that is complete.
    for (std::size_t i = 0; i < described_bytes.size(); ++i)
        if (!described_bytes[i].empty()) described_keys.push_back({described_bytes[i], capabilities[i].key});
}

void start_terminal() {
    if (started || headless) return;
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
    if (height < screen_rows || width < screen_columns) {
        restore_terminal();
        refuse("needs a terminal of at least 80x25; this one is " + std::to_string(width) + "x" + std::to_string(height));
    }
    std::atexit(restore_terminal);
    cbreak();
    noecho();
    nonl();
    // Keys are decoded here, not by curses: a terminal often sends other sequences
    // than its description says (TERM set for another terminal, or a multiplexer
    // in between), and a sequence curses does not know would come through as Esc
    // and typed characters.
    keypad(stdscr, FALSE);
    learn_described_keys();
    if (has_colors() && start_color() == OK) {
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
    const char* style = tigetstr("Ss");
    if (style && style != reinterpret_cast<char*>(-1)) cursor_style = style;
}

void show_cursor() {
    if (cursor_lines & 0x2000) {
        curs_set(0);
        return;
    }
    bool tall = ((cursor_lines >> 8) & 0x1F) <= 3;  // starts high in the cell
    curs_set(tall ? 2 : 1);
}

// After the screen is shown: the shape of the visible cursor, steady block for
// the tall one and steady underline for the underline one.
void show_cursor_shape() {
    if (cursor_lines & 0x2000) return;
    send_cursor_shape(((cursor_lines >> 8) & 0x1F) <= 3 ? 2 : 4);
}

// Shows screen memory in the terminal.
void present() {
    check_signal();
    if (headless) return;
    start_terminal();
    for (int y = 0; y < screen_rows; ++y) {
        for (int x = 0; x < screen_columns; ++x) {
            std::uint8_t ch = screen_memory[(y * screen_columns + x) * 2], attr = screen_memory[(y * screen_columns + x) * 2 + 1];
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
            wchar_t glyph[2] = {static_cast<wchar_t>(host::cp437_unicode[ch]), L'\0'};
            cchar_t cell;
            setcchar(&cell, glyph, look, pair, nullptr);
            mvadd_wch(y, x, &cell);
        }
    }
    move(cursor_y - 1, cursor_x - 1);
    show_cursor();
    refresh();
    show_cursor_shape();
}

std::uint16_t next_key() {
    if (headless) {
        check_signal();
        if (script.empty()) platform::end_program(0);  // the script is over: so is the run
        std::uint16_t k = script.front();
        script.pop_front();
        return k;
    }
    present();
    for (;;) {
        // Decode what has come; while it may be the start of a sequence, wait a
        // little for the rest before taking it as it stands.
        bool complete = false;
        for (;;) {
            host::DecodedKey decoded =
                pending.empty() ? host::DecodedKey{host::Decoded::need_more, 0, 0} : host::decode_key(pending, complete, described_keys);
            if (decoded.result != host::Decoded::need_more) {
                pending.erase(0, decoded.length);
                if (decoded.result == host::Decoded::key && decoded.key != 0) return decoded.key;
                break;
            }
            timeout(pending.empty() ? -1 : sequence_wait_ms);
            int got = getch();
            check_signal();
            if (got == ERR) {
                if (!pending.empty()) {
                    complete = true;  // the wait is over
                } else if (errno != EINTR) {
                    leave_on_signal(SIGHUP);  // the terminal is gone
                }
            } else if (got == KEY_RESIZE) {
                present();
            } else if (got >= 0 && got <= 0xFF) {
                pending.push_back(static_cast<char>(got));
                complete = false;
            }
        }
    }
}

void put_cell(int x, int y, std::uint8_t ch) {
    int at = ((y - 1) * screen_columns + (x - 1)) * 2;
    screen_memory[at] = ch;
    screen_memory[at + 1] = attribute;
}

void scroll_up() {
    std::memmove(screen_memory, screen_memory + screen_columns * 2, platform::screen_bytes - screen_columns * 2);
    for (int x = 1; x <= screen_columns; ++x) put_cell(x, screen_rows, ' ');
}

struct Initial {
    Initial() { blank_memory(); }
} initial;

}  // namespace

namespace screen_test {

void start(const std::vector<std::uint16_t>& keys) {
    headless = true;
    blank_memory();
    attribute = 7;
    cursor_x = cursor_y = 1;
    cursor_lines = 0x0607;
    script.assign(keys.begin(), keys.end());
    recorded_delays.clear();
}

void add_keys(const std::vector<std::uint16_t>& keys) { script.insert(script.end(), keys.begin(), keys.end()); }
std::size_t keys_left() { return script.size(); }

std::vector<std::uint16_t> typed(const std::string& utf8) {
    std::vector<std::uint16_t> keys;
    for (std::size_t i = 0; i < utf8.size();) {
        auto lead = static_cast<unsigned char>(utf8[i]);
        int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra && i + k < utf8.size(); ++k) c = c << 6 | (utf8[i + k] & 0x3F);
        i += 1 + extra;
        if (std::uint16_t k = host::key_word_for_character(c)) keys.push_back(k);
    }
    return keys;
}

std::uint8_t char_at(int x, int y) { return screen_memory[((y - 1) * screen_columns + (x - 1)) * 2]; }
std::uint8_t attribute_at(int x, int y) { return screen_memory[((y - 1) * screen_columns + (x - 1)) * 2 + 1]; }

std::string text_at(int x, int y, int count) {
    std::string text;
    for (int i = 0; i < count && x + i <= screen_columns; ++i) text += static_cast<char>(char_at(x + i, y));
    return text;
}

std::vector<std::uint8_t> memory() { return std::vector<std::uint8_t>(screen_memory, screen_memory + platform::screen_bytes); }
std::uint16_t cursor_type() { return cursor_lines; }
const std::vector<Delay>& delays() { return recorded_delays; }

}  // namespace screen_test

namespace platform {

std::uint16_t read_key() { return next_key(); }

void set_cursor_type(std::uint16_t start_end) { cursor_lines = start_end; }

std::uint8_t screen_peek(std::uint16_t, std::uint16_t offset) {
    return offset < screen_bytes ? screen_memory[offset] : 0;
}

void screen_save(std::uint16_t, std::uint8_t* bytes) { std::memcpy(bytes, screen_memory, screen_bytes); }
void screen_restore(std::uint16_t, const std::uint8_t* bytes) { std::memcpy(screen_memory, bytes, screen_bytes); }

void console_clear() {
    for (int y = 1; y <= screen_rows; ++y)
        for (int x = 1; x <= screen_columns; ++x) put_cell(x, y, ' ');
    cursor_x = cursor_y = 1;
}

void console_clear_window(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2) {
    for (int y = y1 < 1 ? 1 : y1; y <= y2 && y <= screen_rows; ++y)
        for (int x = x1 < 1 ? 1 : x1; x <= x2 && x <= screen_columns; ++x) put_cell(x, y, ' ');
}

// A position off the screen is ignored, as the PC console does.
void console_goto(std::uint8_t x, std::uint8_t y) {
    if (x < 1 || x > screen_columns || y < 1 || y > screen_rows) return;
    cursor_x = x;
    cursor_y = y;
}

std::uint8_t console_x() { return static_cast<std::uint8_t>(cursor_x); }
std::uint8_t console_y() { return static_cast<std::uint8_t>(cursor_y); }
void console_set_attribute(std::uint8_t value) { attribute = value; }
std::uint8_t console_attribute() { return attribute; }
std::uint8_t console_start_attribute() { return 7; }

void console_write(std::string_view bytes) {
    for (char c : bytes) {
        if (c == '\r') {
            cursor_x = 1;
        } else if (c == '\n') {
            if (cursor_y < screen_rows) ++cursor_y;
            else scroll_up();
        } else {
            put_cell(cursor_x, cursor_y, static_cast<std::uint8_t>(c));
            if (++cursor_x > screen_columns) {  // wraps, but never scrolls
                cursor_x = 1;
                if (cursor_y < screen_rows) ++cursor_y;
            }
        }
    }
}

Text console_read_line() {
    Text line;
    for (;;) {
        std::uint16_t k = next_key();
        if (k == enter_key) return line;
        if (k == backspace_key) {
            if (!line.empty() && cursor_x > 1) {
                line.truncate(line.size() - 1);
                --cursor_x;
                put_cell(cursor_x, cursor_y, ' ');
            }
        } else if ((k & 0xFF) >= 0x20 && line.size() < Text::capacity) {
            char c = static_cast<char>(k & 0xFF);
            line.push_back(c);
            console_write(std::string_view(&c, 1));
        }
    }
}

void delay_ms(std::uint16_t milliseconds) {
    if (headless) {
        recorded_delays.push_back({milliseconds, screen_test::memory()});
        return;
    }
    present();
    timespec left{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) check_signal();
}

}  // namespace platform
