// The running program under DOS: interrupt calls, arguments, the environment
// block and the program's path behind it, its end, and the BIOS data area.

#include "platform/dos/dos_machine.h"
#include "platform/platform.h"

namespace dos {

// Each service gets a routine of its own: the vector is part of the instruction.
// Kept out of line so that the six register loads are written once.
#define DOS_INTERRUPT(name, vector)                                                                    \
    __attribute__((noinline)) bool name(Registers& r) {                                                \
        std::uint16_t ax = r.ax, bx = r.bx, cx = r.cx, dx = r.dx, si = r.si, di = r.di;                \
        std::uint8_t carry;                                                                            \
        asm volatile("int $" #vector "\n\tsetc %6"                                                    \
                     : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "+S"(si), "+D"(di), "=m"(carry)         \
                     :                                                                                 \
                     : "memory", "cc");                                                                \
        r.ax = ax, r.bx = bx, r.cx = cx, r.dx = dx, r.si = si, r.di = di;                              \
        return carry != 0;                                                                             \
    }

DOS_INTERRUPT(int21, 0x21)
DOS_INTERRUPT(int10, 0x10)
DOS_INTERRUPT(int16, 0x16)
DOS_INTERRUPT(int2f, 0x2F)
DOS_INTERRUPT(int67, 0x67)

void far_copy_in(std::uint8_t* to, std::uint16_t segment, std::uint16_t offset, std::uint16_t count) {
    std::uint32_t from = offset, n = count;
    asm volatile("movw %w3, %%fs\n\trep movsb %%fs:(%%esi), %%es:(%%edi)"
                 : "+D"(to), "+S"(from), "+c"(n)
                 : "r"(segment)
                 : "memory");
}

void far_copy_out(std::uint16_t segment, std::uint16_t offset, const std::uint8_t* from, std::uint16_t count) {
    std::uint32_t to = offset, n = count;
    asm volatile("pushw %%es\n\tmovw %w3, %%es\n\trep movsb (%%esi), %%es:(%%edi)\n\tpopw %%es"
                 : "+D"(to), "+S"(from), "+c"(n)
                 : "r"(segment)
                 : "memory");
}

namespace {

std::uint16_t environment_segment() {
    return far_peek_word(psp_segment, 0x2C);  // the PSP names it
}

// Offset of the byte behind the environment's strings (after the empty string
// that ends them), or 0xFFFF when the block is damaged or missing.
std::uint16_t environment_end() {
    std::uint16_t segment = environment_segment();
    if (segment == 0) return 0xFFFF;
    std::uint16_t at = 0;
    // The block is at most 32 KB; a string list without its end is not trusted.
    while (at < 0x8000) {
        if (far_peek(segment, at) == 0) return static_cast<std::uint16_t>(at + 1);
        while (at < 0x8000 && far_peek(segment, at) != 0) ++at;
        ++at;
    }
    return 0xFFFF;
}

}  // namespace

void copy_program_path(char* out, std::uint16_t size) {
    std::uint16_t n = 0;
    std::uint16_t segment = environment_segment();
    std::uint16_t at = environment_end();
    Registers version;
    version.ax = 0x3000;
    int21(version);
    // DOS 3 and later put a count word (1) and then the full path behind the strings.
    if (at != 0xFFFF && (version.ax & 0xFF) >= 3 && far_peek_word(segment, at) >= 1) {
        at = static_cast<std::uint16_t>(at + 2);
        while (n + 1 < size && at < 0x8000 + 256) {
            char c = static_cast<char>(far_peek(segment, at++));
            if (c == 0) break;
            out[n++] = c;
        }
    }
    out[n] = 0;
}

}  // namespace dos

namespace platform {
namespace {

int argument_count = 0;
char** argument_values = nullptr;

Text from_asciz(const char* s) {
    Text text;
    if (s)
        for (; *s; ++s) text.push_back(*s);
    return text;
}

}  // namespace

void init(int argc, char** argv) {
    argument_count = argc;
    argument_values = argv;
    dos::init_console();
}

Text argument(int n) {
    if (n < 1 || n >= argument_count) return Text();
    return from_asciz(argument_values[n]);
}

Text program_path() { return argument_count > 0 ? from_asciz(argument_values[0]) : Text(); }

Text environment(std::string_view name) {
    Text value;
    std::uint16_t segment = dos::environment_segment();
    if (segment == 0) return value;
    std::uint16_t at = 0;
    while (at < 0x8000 && dos::far_peek(segment, at) != 0) {
        // One string NAME=value; compare its name, then skip it whole.
        std::size_t i = 0;
        while (i < name.size() && dos::far_peek(segment, static_cast<std::uint16_t>(at + i)) ==
                                      static_cast<std::uint8_t>(name[i]))
            ++i;
        std::uint16_t after_name = static_cast<std::uint16_t>(at + i);
        bool match = i == name.size() && dos::far_peek(segment, after_name) == '=';
        if (match) {
            for (std::uint16_t k = static_cast<std::uint16_t>(after_name + 1); k < 0x8000; ++k) {
                std::uint8_t c = dos::far_peek(segment, k);
                if (c == 0) break;
                value.push_back(static_cast<char>(c));
            }
            return value;
        }
        while (at < 0x8000 && dos::far_peek(segment, at) != 0) ++at;
        ++at;
    }
    return value;
}

void end_program(std::uint8_t exit_code) {
    dos::Registers r;
    r.ax = static_cast<std::uint16_t>(0x4C00 | exit_code);
    dos::int21(r);
    __builtin_unreachable();
}

std::uint8_t bda_read_byte(std::uint16_t offset) { return dos::far_peek(dos::bios_data_segment, offset & 0xFF); }

void bda_write_byte(std::uint16_t offset, std::uint8_t value) {
    dos::far_poke(dos::bios_data_segment, offset & 0xFF, value);
}

std::uint16_t bda_read_word(std::uint16_t offset) {
    return static_cast<std::uint16_t>(bda_read_byte(offset) | bda_read_byte(static_cast<std::uint16_t>(offset + 1)) << 8);
}

void bda_write_word(std::uint16_t offset, std::uint16_t value) {
    bda_write_byte(offset, static_cast<std::uint8_t>(value));
    bda_write_byte(static_cast<std::uint16_t>(offset + 1), static_cast<std::uint8_t>(value >> 8));
}

// Interrupts go off when the first guard is made and come back to the state they
// had (on, as a rule) when the last one ends; guards may nest.
namespace {
std::uint16_t guard_depth = 0;
std::uint16_t flags_before_guard = 0;
}  // namespace

InterruptGuard::InterruptGuard() {
    std::uint16_t flags;
    asm volatile("pushfw\n\tpopw %0\n\tcli" : "=r"(flags) : : "memory");
    if (guard_depth++ == 0) flags_before_guard = flags;
}

InterruptGuard::~InterruptGuard() {
    if (--guard_depth == 0) asm volatile("pushw %0\n\tpopfw" : : "r"(flags_before_guard) : "memory", "cc");
}

}  // namespace platform
