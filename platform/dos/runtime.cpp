// The few routines that g++ calls on its own (copies of records, fills, 64-bit
// division) and the program entry after the start-up code: there is no C library.

#include <cstddef>
#include <cstdint>

#include "platform/dos/dos_machine.h"
#include "platform/platform.h"

extern "C" {

// Written with string instructions: a plain loop could be turned back into a
// call of the very routine being defined.
void* memcpy(void* to, const void* from, std::size_t count) {
    void* d = to;
    asm volatile("rep movsb" : "+D"(d), "+S"(from), "+c"(count) : : "memory");
    return to;
}

void* memset(void* to, int value, std::size_t count) {
    void* d = to;
    asm volatile("rep stosb" : "+D"(d), "+c"(count) : "a"(value) : "memory");
    return to;
}

void* memmove(void* to, const void* from, std::size_t count) {
    if (to <= from || static_cast<const char*>(from) + count <= static_cast<char*>(to)) return memcpy(to, from, count);
    // Overlap with the destination behind: copy backwards.
    char* d = static_cast<char*>(to) + count - 1;
    const char* s = static_cast<const char*>(from) + count - 1;
    asm volatile("std\n\trep movsb\n\tcld" : "+D"(d), "+S"(s), "+c"(count) : : "memory");
    return to;
}

int memcmp(const void* a, const void* b, std::size_t count) {
    const volatile unsigned char* x = static_cast<const unsigned char*>(a);
    const volatile unsigned char* y = static_cast<const unsigned char*>(b);
    for (std::size_t i = 0; i < count; ++i)
        if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
    return 0;
}

std::size_t strlen(const char* s) {
    const volatile char* p = s;
    std::size_t n = 0;
    while (p[n] != 0) ++n;
    return n;
}

void* memchr(const void* s, int c, std::size_t count) {
    const volatile unsigned char* p = static_cast<const unsigned char*>(s);
    for (std::size_t i = 0; i < count; ++i)
        if (p[i] == static_cast<unsigned char>(c)) return const_cast<unsigned char*>(p + i);
    return nullptr;
}

// 64-bit division by shifting and subtracting (the 386 divides 32 bits only).
static std::uint64_t divide_unsigned(std::uint64_t n, std::uint64_t d, std::uint64_t* remainder) {
    std::uint64_t q = 0, r = 0;
    if (d == 0) {  // as the hardware would trap; give something defined instead
        if (remainder) *remainder = n;
        return ~std::uint64_t(0);
    }
    for (int bit = 63; bit >= 0; --bit) {
        r = (r << 1) | ((n >> bit) & 1);
        if (r >= d) {
            r -= d;
            q |= std::uint64_t(1) << bit;
        }
    }
    if (remainder) *remainder = r;
    return q;
}

std::uint64_t __udivdi3(std::uint64_t n, std::uint64_t d) { return divide_unsigned(n, d, nullptr); }

std::uint64_t __umoddi3(std::uint64_t n, std::uint64_t d) {
    std::uint64_t r;
    divide_unsigned(n, d, &r);
    return r;
}

std::uint64_t __udivmoddi4(std::uint64_t n, std::uint64_t d, std::uint64_t* r) { return divide_unsigned(n, d, r); }

std::int64_t __divdi3(std::int64_t n, std::int64_t d) {
    bool negative = (n < 0) != (d < 0);
    std::uint64_t un = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    std::uint64_t ud = d < 0 ? 0 - static_cast<std::uint64_t>(d) : static_cast<std::uint64_t>(d);
    std::uint64_t q = divide_unsigned(un, ud, nullptr);
    return static_cast<std::int64_t>(negative ? 0 - q : q);
}

std::int64_t __moddi3(std::int64_t n, std::int64_t d) {
    std::uint64_t un = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    std::uint64_t ud = d < 0 ? 0 - static_cast<std::uint64_t>(d) : static_cast<std::uint64_t>(d);
    std::uint64_t r;
    divide_unsigned(un, ud, &r);
    return static_cast<std::int64_t>(n < 0 ? 0 - r : r);  // the remainder takes the dividend's sign
}

// The 386 has no byte-swap instruction.
std::uint32_t __bswapsi2(std::uint32_t x) {
    return (x >> 24) | ((x >> 8) & 0xFF00u) | ((x << 8) & 0xFF0000u) | (x << 24);
}

// Static objects with destructors register them here; a DOS program ends
// without running them (nothing of the project needs it).
void* __dso_handle = nullptr;
int __cxa_atexit(void (*)(void*), void*, void*) { return 0; }
void __cxa_pure_virtual() { platform::end_program(255); }

using Constructor = void (*)();
extern Constructor dos_init_array_start[];
extern Constructor dos_init_array_end[];
extern char dos_stack_bottom[];

int main(int argc, char** argv);

// The command tail at PSP:0080h split at blanks and tabs; argv[0] is the program's
// own path from behind the environment block.
[[noreturn]] void dos_start() {
    static char tail[128];
    static char own_path[128];
    static char* argv[66];
    std::uint8_t length = dos::far_peek(dos::psp_segment, 0x80);
    if (length > 126) length = 126;
    dos::far_copy_in(reinterpret_cast<std::uint8_t*>(tail), dos::psp_segment, 0x81, length);
    dos::copy_program_path(own_path, sizeof own_path);
    int argc = 1;
    argv[0] = own_path;
    for (std::uint8_t i = 0; i < length;) {
        while (i < length && (tail[i] == ' ' || tail[i] == '\t' || tail[i] == '\r')) tail[i++] = 0;
        if (i >= length) break;
        if (argc < 65) argv[argc++] = tail + i;
        while (i < length && tail[i] != ' ' && tail[i] != '\t' && tail[i] != '\r') ++i;
    }
    argv[argc] = nullptr;
    for (Constructor* c = dos_init_array_start; c != dos_init_array_end; ++c) (*c)();
    int code = main(argc, argv);
    platform::end_program(static_cast<std::uint8_t>(code));
}

}  // extern "C"
