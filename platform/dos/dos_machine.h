#pragma once
// The machine as the DOS layer reaches it: software interrupts with their
// registers, and bytes of other segments (BIOS data area, screen memory,
// environment block) through the FS segment register, which the compiled code
// never uses itself. DS = ES = SS = the PSP's segment everywhere else.

#include <cstdint>

namespace dos {

// The registers an interrupt service takes and gives back.
struct Registers {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
};

// Calls INT 21h, 10h, 16h, 2Fh (multiplex) or 67h (EMS); true when the service
// set the carry flag (failed).
bool int21(Registers& r);
bool int10(Registers& r);
bool int16(Registers& r);
bool int2f(Registers& r);
bool int67(Registers& r);

// A near address of this segment as the 16-bit offset DOS takes.
inline std::uint16_t near_offset(const void* p) {
    return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(p));
}

inline std::uint8_t far_peek(std::uint16_t segment, std::uint16_t offset) {
    std::uint8_t value;
    std::uint32_t address = offset;
    asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%2), %0" : "=q"(value) : "r"(segment), "r"(address) : "memory");
    return value;
}

inline void far_poke(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
    std::uint32_t address = offset;
    asm volatile("movw %w0, %%fs\n\tmovb %2, %%fs:(%1)" : : "r"(segment), "r"(address), "q"(value) : "memory");
}

inline std::uint16_t far_peek_word(std::uint16_t segment, std::uint16_t offset) {
    std::uint16_t value;
    std::uint32_t address = offset;
    asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%2), %0" : "=r"(value) : "r"(segment), "r"(address) : "memory");
    return value;
}

inline void far_poke_word(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) {
    std::uint32_t address = offset;
    asm volatile("movw %w0, %%fs\n\tmovw %2, %%fs:(%1)" : : "r"(segment), "r"(address), "r"(value) : "memory");
}

// Copies count bytes between this segment and another one.
void far_copy_in(std::uint8_t* to, std::uint16_t segment, std::uint16_t offset, std::uint16_t count);
void far_copy_out(std::uint16_t segment, std::uint16_t offset, const std::uint8_t* from, std::uint16_t count);

constexpr std::uint16_t bios_data_segment = 0x40;

// The PSP's segment (= this program's segment), set by the start-up code.
extern "C" std::uint16_t psp_segment;

// The program's own full path from behind the environment block, as ASCIZ cut to
// size - 1 bytes (empty before DOS 3).
void copy_program_path(char* out, std::uint16_t size);

// Sets up the text console from the BIOS's state; called once by platform::init.
void init_console();

}  // namespace dos
