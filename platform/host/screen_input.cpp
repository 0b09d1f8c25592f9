// Where TWCONFIG waits on the host: for a key, a typed line or a delay. Screen
// memory is shown in the terminal then, and the terminal's bytes become PC key
// words through the key decoder. Run headless, keys come from the test's script.

#include <curses.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <string>
#include <vector>

#include "platform/host/curses_view.h"
#include "platform/host/headless_screen.h"
#include "platform/host/terminal_keys.h"
#include "platform/platform.h"
#include "shared/pc_keys.h"

namespace {

// Bytes from the terminal not yet taken as keys, and the special-key sequences of
// the terminal's own description, read beside the common ones.
std::string pending;
constexpr int sequence_wait_ms = 50;  // how long the rest of a sequence may take; a lone Esc waits this long
bool described_known = false;
std::vector<std::string> described_bytes;
std::vector<host::KeySequence> described_keys;

// The special keys of the terminal's description, as bytes for the key decoder.
void learn_described_keys() {
    struct Capability {
        const char* name;
        std::uint16_t key;
    };
    static constexpr Capability capabilities[] = {
        {"kcuu1", key::up},    {"kcud1", key::down},  {"kcub1", key::left},   {"kcuf1", key::right},
        {"khome", key::home},  {"kend", key::end},    {"kich1", key::insert}, {"kdch1", key::del},
        {"kpp", key::page_up}, {"knp", key::page_down},
        {"kf1", key::f(1)},    {"kf2", key::f(2)},    {"kf3", key::f(3)},     {"kf4", key::f(4)},
        {"kf5", key::f(5)},    {"kf6", key::f(6)},    {"kf7", key::f(7)},     {"kf8", key::f(8)},
        {"kf9", key::f(9)},    {"kf10", key::f(10)},
    };
    described_known = true;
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

// The next key from the terminal. While what has come may be the start of a
// sequence, waits a little for the rest before taking it as it stands.
std::uint16_t terminal_key() {
    if (!described_known) learn_described_keys();
    for (;;) {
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
            host::curses_view::check_signal();
            if (got == ERR) {
                if (!pending.empty()) {
                    complete = true;  // the wait is over
                } else if (errno != EINTR) {
                    host::curses_view::leave_on_signal(SIGHUP);  // the terminal is gone
                }
            } else if (got == KEY_RESIZE) {
                host::curses_view::show();
            } else if (got >= 0 && got <= 0xFF) {
                pending.push_back(static_cast<char>(got));
                complete = false;
            }
        }
    }
}

std::uint16_t next_key() {
    if (host::headless_screen::on()) {
        host::curses_view::check_signal();
        return host::headless_screen::next_key();
    }
    host::curses_view::show();
    return terminal_key();
}

}  // namespace

namespace platform {

std::uint16_t read_key() { return next_key(); }

Text console_read_line() {
    Text line;
    for (;;) {
        std::uint16_t k = next_key();
        if (k == key::enter) return line;
        if (k == key::backspace) {
            if (!line.empty() && console_x() > 1) {
                line.truncate(line.size() - 1);
                // The character before the cursor blanked, the cursor on it.
                std::uint8_t x = static_cast<std::uint8_t>(console_x() - 1), y = console_y();
                console_goto(x, y);
                console_write(" ");
                console_goto(x, y);
            }
        } else if ((k & 0xFF) >= 0x20 && line.size() < Text::capacity) {
            char c = static_cast<char>(k & 0xFF);
            line.push_back(c);
            console_write(std::string_view(&c, 1));
        }
    }
}

void delay_ms(std::uint16_t milliseconds) {
    if (host::headless_screen::on()) {
        host::headless_screen::record_delay(milliseconds);
        return;
    }
    host::curses_view::show();
    timespec left{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) host::curses_view::check_signal();
}

}  // namespace platform
