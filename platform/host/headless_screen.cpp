// The headless screen console: the test controls of screen_controls.h and the
// scripted keys and recorded delays behind them.

#include "platform/host/headless_screen.h"

#include <deque>

#include "platform/host/key_table.h"
#include "platform/host/screen_controls.h"
#include "platform/host/screen_memory.h"
#include "platform/platform.h"

namespace {

// Lets a test drive the screen console without a terminal: it queues key words, next_key hands
// them out in order, and record_delay stores delays beside the screen they showed. Both namespaces
// work on the same flag, queue and list. A test calls start first, since that drops what an
// earlier one left; nothing here clears the flag again.
bool headless = false;
std::deque<std::uint16_t> script;
std::vector<screen_test::Delay> recorded_delays;

// Coordinates count from 1 and a cell is two bytes, character then attribute: with 80 columns, x
// 3, y 2 gives (80 + 2) * 2 = 164. The range is not checked.
int cell_offset(int x, int y) { return ((y - 1) * host::screen::columns + (x - 1)) * 2; }

}  // namespace

namespace host::headless_screen {

bool on() { return headless; }

std::uint16_t next_key() {
    if (script.empty()) platform::end_program(0);
    std::uint16_t k = script.front();
    script.pop_front();
    return k;
}

void record_delay(std::uint16_t milliseconds) { recorded_delays.push_back({milliseconds, screen_test::memory()}); }

}  // namespace host::headless_screen

namespace screen_test {

void start(const std::vector<std::uint16_t>& keys) {
    headless = true;
    host::screen::reset();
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
        // The mask keeps the lead byte's payload bits: C3 A9 gives 3, then 3 << 6 | 29h = E9h.
        char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra && i + k < utf8.size(); ++k) c = c << 6 | (utf8[i + k] & 0x3F);
        i += 1 + extra;
        // Characters without a key word are dropped, so the result can be shorter than the text.
        if (std::uint16_t k = host::key_word_for_character(c)) keys.push_back(k);
    }
    return keys;
}

std::uint8_t char_at(int x, int y) { return host::screen::cells()[cell_offset(x, y)]; }
std::uint8_t attribute_at(int x, int y) { return host::screen::cells()[cell_offset(x, y) + 1]; }

// Stops at the right edge; the bytes stay in the screen's code page, not UTF-8.
std::string text_at(int x, int y, int count) {
    std::string text;
    for (int i = 0; i < count && x + i <= host::screen::columns; ++i) text += static_cast<char>(char_at(x + i, y));
    return text;
}

std::vector<std::uint8_t> memory() {
    return std::vector<std::uint8_t>(host::screen::cells(), host::screen::cells() + platform::screen_bytes);
}
std::uint16_t cursor_type() { return host::screen::cursor_lines(); }
const std::vector<Delay>& delays() { return recorded_delays; }

}  // namespace screen_test
