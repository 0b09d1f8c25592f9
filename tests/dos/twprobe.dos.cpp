// TWPROBE.EXE: the DOS tests' hands inside DOSBox. One command per run:
//   RING file        writes the unread keys of the BIOS ring (hex words) to file and
//                    empties the ring
//   PUSH w1 w2 ...   places key words (hex) into the BIOS ring
//   SHIFT b          sets the shift-flag byte 0040:0017 (hex)
//   SCREEN file      writes the 4000 bytes of text screen memory to file
//   PAINT a          gives every cell of the screen the attribute a (hex)
//   COPY from to     copies a file (nothing when from is missing)
//   APPEND [archivers [editor]]  appends a newly created settings block to
//                    TAGWRITE.EXE beside this program, with the archivers folder
//                    and the editor given
//   MEMORY file      writes the largest free memory block in paragraphs
//   CWD file         writes the current drive and folder
//   RUNTIME file     checks the runtime routines g++ calls; writes "ok" or what failed
//   TICKS file       writes the BIOS tick count (18.2 a second), in decimal

#include "platform/dos/dos_machine.h"
#include "platform/platform.h"
#include "shared/config_block.h"
#include "shared/path_helpers.h"

namespace {

constexpr std::uint16_t head = 0x1A, tail = 0x1C, ring_start = 0x80, ring_end = 0x82, shift_flags = 0x17;

void write_text(const Text& path, const Text& content) {
    platform::File file = platform::create_file(path);
    platform::file_write(file, content.data(), static_cast<std::uint16_t>(content.size()));
    platform::file_close(file);
}

Text hex_word(std::uint16_t value) {
    Text text;
    for (int shift = 12; shift >= 0; shift -= 4) text.push_back("0123456789ABCDEF"[(value >> shift) & 15]);
    return text;
}

std::uint16_t parse_hex(const Text& text) {
    std::uint16_t value = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        std::uint16_t digit = c >= '0' && c <= '9' ? c - '0' : (c >= 'A' && c <= 'F' ? c - 'A' + 10 : (c >= 'a' && c <= 'f' ? c - 'a' + 10 : 0));
        value = static_cast<std::uint16_t>(value << 4 | digit);
    }
    return value;
}

void ring(const Text& path) {
    Text out;
    platform::InterruptGuard quiet;
    std::uint16_t at = platform::bda_read_word(head), end = platform::bda_read_word(tail);
    std::uint16_t first = platform::bda_read_word(ring_start), last = platform::bda_read_word(ring_end);
    for (int guard = 0; at != end && guard < 32; ++guard) {
        if (!out.empty()) out.push_back(' ');
        out.append(hex_word(platform::bda_read_word(at)));
        at = static_cast<std::uint16_t>(at + 2);
        if (at >= last) at = first;
    }
    platform::bda_write_word(head, end);
    write_text(path, out);
}

void push(int from) {
    platform::InterruptGuard quiet;
    std::uint16_t first = platform::bda_read_word(ring_start), last = platform::bda_read_word(ring_end);
    for (int n = from; !platform::argument(n).empty(); ++n) {
        std::uint16_t at = platform::bda_read_word(tail);
        platform::bda_write_word(at, parse_hex(platform::argument(n)));
        at = static_cast<std::uint16_t>(at + 2);
        if (at >= last) at = first;
        platform::bda_write_word(tail, at);
    }
}

void copy(const Text& from, const Text& to) {
    platform::File in = platform::open_read(from);
    if (in == platform::no_file) return;
    platform::File out = platform::create_file(to);
    static std::uint8_t chunk[2048];
    for (std::int32_t got; (got = platform::file_read(in, chunk, sizeof chunk)) > 0;)
        platform::file_write(out, chunk, static_cast<std::uint16_t>(got));
    platform::file_close(in);
    platform::file_close(out);
}

std::uint16_t screen_segment() { return platform::bda_read_word(0x63) == 0x3D4 ? 0xB800 : 0xB000; }

void paint(std::uint8_t attribute) {
    static std::uint8_t cells[platform::screen_bytes];
    platform::screen_save(screen_segment(), cells);
    for (int i = 1; i < platform::screen_bytes; i += 2) cells[i] = attribute;
    platform::screen_restore(screen_segment(), cells);
}

void screen(const Text& path) {
    static std::uint8_t cells[platform::screen_bytes];
    platform::screen_save(screen_segment(), cells);
    platform::File file = platform::create_file(path);
    platform::file_write(file, cells, platform::screen_bytes);
    platform::file_close(file);
}

void append(const Text& archivers, const Text& editor) {
    ConfigBlock block = creation_config_block();
    set_config_text(block.archivers_path, archivers);
    set_config_text(block.editor_name, editor);
    append_config_block(block);
}

std::uint16_t largest_free_block() {
    dos::Registers r;
    r.ax = 0x4800;
    r.bx = 0xFFFF;
    dos::int21(r);
    return r.bx;
}

extern "C" {
void* memmove(void*, const void*, std::size_t);
int memcmp(const void*, const void*, std::size_t);
void* memchr(const void*, int, std::size_t);
std::size_t strlen(const char*);
}

// Operands the compiler cannot see through, so that the routines really run.
template <typename T>
T opaque(T value) {
    asm volatile("" : "+m"(value));
    return value;
}

Text runtime_check() {
    char bytes[16] = "0123456789";
    memmove(bytes + 2, bytes, 8);  // overlapping, destination behind
    if (memcmp(bytes, "0101234567", 10) != 0) return "memmove forwards overlap";
    memmove(bytes, bytes + 2, 8);
    if (memcmp(bytes, "0123456767", 10) != 0) return "memmove backwards overlap";
    if (memcmp("abc", "abd", 3) >= 0 || memcmp("abd", "abc", 3) <= 0) return "memcmp order";
    if (memchr(bytes, '4', 10) != bytes + 4 || memchr(bytes, 'x', 10) != nullptr) return "memchr";
    if (strlen(opaque<const char*>("twelve chars")) != 12) return "strlen";
    std::uint64_t big = opaque<std::uint64_t>(0x123456789ABCDEF0ull);
    if (big / opaque<std::uint64_t>(1000000007ull) != 1311768458ull) return "64-bit unsigned division";
    if (big % opaque<std::uint64_t>(1000000007ull) != 281411114ull) return "64-bit remainder";
    std::int64_t negative = opaque<std::int64_t>(-1000000000000ll);
    if (negative / opaque<std::int64_t>(7) != -142857142857ll || negative % opaque<std::int64_t>(7) != -1) return "64-bit signed division";
    return "ok";
}

}  // namespace

int main(int argc, char** argv) {
    platform::init(argc, argv);
    init_own_program_path();
    Text command = platform::argument(1);
    if (command == "RING") ring(platform::argument(2));
    else if (command == "PUSH") push(2);
    else if (command == "SHIFT") platform::bda_write_byte(shift_flags, static_cast<std::uint8_t>(parse_hex(platform::argument(2))));
    else if (command == "SCREEN") screen(platform::argument(2));
    else if (command == "PAINT") paint(static_cast<std::uint8_t>(parse_hex(platform::argument(2))));
    else if (command == "COPY") copy(platform::argument(2), platform::argument(3));
    else if (command == "APPEND") append(platform::argument(2), platform::argument(3));
    else if (command == "RUNTIME") write_text(platform::argument(2), runtime_check());
    else if (command == "CWD") write_text(platform::argument(2), platform::current_directory());
    else if (command == "MEMORY") write_text(platform::argument(2), hex_word(largest_free_block()));
    else if (command == "TICKS") write_text(platform::argument(2), int_to_text(static_cast<int>(platform::bda_read_word(0x6C))));
    platform::end_program(0);
}
