// Starting a child program. The program's image above its small resident part
// (swap.S) goes to XMS when an XMS driver is there, else to EMS, else to a file
// in the folder TEMP names (RA's folder when TEMP is not set); while the child
// runs, the program keeps only its PSP, the resident part and its environment.
// When no swap can be made the child runs beside the whole program, as before.

#include "platform/dos/dos_machine.h"
#include "platform/platform.h"

namespace {

enum SwapKind : std::uint8_t { no_swap = 0, to_xms = 1, to_ems = 2, to_file = 3 };

// EXEC's parameter block: environment (0 = a copy of ours), command tail and the
// two FCBs, each as offset and segment.
struct [[gnu::packed]] ExecBlock {
    std::uint16_t environment;
    std::uint16_t tail_offset, tail_segment;
    std::uint16_t fcb1_offset, fcb1_segment;
    std::uint16_t fcb2_offset, fcb2_segment;
};

constexpr std::uint16_t swap_file_size = 80, exec_program_size = 80, exec_tail_size = 128;

}  // namespace

// The resident part's data (swap.S). EXEC reads path, block, tail and FCB while
// it loads the child into memory the rest of the program has given up, so they
// must lie in the resident part too.
extern "C" {
extern std::uint8_t swap_kind;
extern std::uint16_t swap_handle;
extern std::uint16_t swap_xms_entry[2];
extern std::uint16_t swap_ems_frame;
extern std::uint8_t swap_header[16];
extern char swap_file[swap_file_size];
extern char exec_program[exec_program_size];
extern std::uint8_t exec_tail[exec_tail_size];
extern ExecBlock exec_block;
extern std::uint8_t exec_fcb[16];
__attribute__((regparm(0))) std::uint16_t dos_swap_exec();
// Values the linker script gives: the size of the swapped image in KB and in
// 16 KB pages.
extern char dos_swap_kilobytes[], dos_swap_pages[];
}

namespace {

std::uint16_t linker_value(const char* symbol) {
    return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(symbol));
}

// Calls the XMS driver with AH = function; AX comes back (1 = done).
std::uint16_t xms_call(std::uint16_t ax, std::uint16_t& dx) {
    asm volatile("lcallw *%[entry]" : "+a"(ax), "+d"(dx) : [entry] "m"(swap_xms_entry) : "bx", "memory", "cc");
    return ax;
}

bool reserve_xms() {
    dos::Registers r;
    r.ax = 0x4300;
    dos::int2f(r);
    if ((r.ax & 0xFF) != 0x80) return false;
    std::uint16_t segment, offset;
    asm volatile("pushw %%es\n\tint $0x2F\n\tmovw %%es, %0\n\tpopw %%es"
                 : "=r"(segment), "=b"(offset)
                 : "a"(static_cast<std::uint16_t>(0x4310))
                 : "memory", "cc");
    swap_xms_entry[0] = offset;
    swap_xms_entry[1] = segment;
    std::uint16_t dx = linker_value(dos_swap_kilobytes);
    if (xms_call(0x0900, dx) != 1) return false;
    swap_handle = dx;
    return true;
}

// An EMS driver names itself "EMMXXXX0" at offset 0Ah of its interrupt's segment.
bool ems_driver_present() {
    std::uint16_t segment = dos::far_peek_word(0, 0x67 * 4 + 2);
    const char* name = "EMMXXXX0";
    for (std::uint16_t i = 0; i < 8; ++i)
        if (dos::far_peek(segment, static_cast<std::uint16_t>(0x0A + i)) != static_cast<std::uint8_t>(name[i]))
            return false;
    return true;
}

// EMS answers in AH: 0 when done.
bool ems(dos::Registers& r) {
    dos::int67(r);
    return (r.ax >> 8) == 0;
}

bool reserve_ems() {
    if (!ems_driver_present()) return false;
    dos::Registers r;
    r.ax = 0x4000;
    if (!ems(r)) return false;
    r.ax = 0x4100;
    if (!ems(r)) return false;
    swap_ems_frame = r.bx;
    r.ax = 0x4300;
    r.bx = linker_value(dos_swap_pages);
    if (!ems(r)) return false;
    swap_handle = r.dx;
    return true;
}

// A new file with a name DOS makes up (AH=5Ah fails rather than reuse a name),
// so a swap file left behind by a crash is never opened as this run's.
bool create_swap_file() {
    Text folder = platform::environment("TEMP");
    if (folder.empty()) folder = platform::environment("RA");
    if (folder.empty()) return false;
    if (folder[folder.size() - 1] != '\\') folder.push_back('\\');
    constexpr std::size_t name_room = 13;  // "12345678.123" and the 0 DOS adds
    if (folder.size() + name_room > swap_file_size) return false;
    for (std::size_t i = 0; i < folder.size(); ++i) swap_file[i] = folder[i];
    swap_file[folder.size()] = 0;
    dos::Registers r;
    r.ax = 0x5A00;
    r.cx = 0;
    r.dx = dos::near_offset(swap_file);
    if (dos::int21(r)) return false;
    swap_handle = r.ax;
    return true;
}

// A stamp of this run in the swap's header: the BIOS tick count and the segment
// the program was loaded at.
void stamp_swap() {
    std::uint32_t stamp = dos::far_peek_word(dos::bios_data_segment, 0x6C) |
                          static_cast<std::uint32_t>(dos::far_peek_word(dos::bios_data_segment, 0x6E)) << 16;
    stamp ^= static_cast<std::uint32_t>(dos::psp_segment) << 16;
    for (int i = 0; i < 4; ++i) swap_header[4 + i] = static_cast<std::uint8_t>(stamp >> (8 * i));
}

SwapKind prepare_swap() {
    stamp_swap();
    if (reserve_xms()) return to_xms;
    if (reserve_ems()) return to_ems;
    if (create_swap_file()) return to_file;
    return no_swap;
}

// The resident part deletes the swap file itself; XMS and EMS are given back here.
void release_swap(SwapKind kind) {
    if (kind == to_xms) {
        std::uint16_t dx = swap_handle;
        xms_call(0x0A00, dx);
    } else if (kind == to_ems) {
        dos::Registers r;
        r.ax = 0x4500;
        r.dx = swap_handle;
        ems(r);
    }
}

// The tail as DOS puts it in the child's PSP: length, characters, CR.
void set_exec_tail(const Text& command_tail) {
    constexpr std::size_t limit = 126;
    std::size_t n = command_tail.size() < limit ? command_tail.size() : limit;
    exec_tail[0] = static_cast<std::uint8_t>(n);
    for (std::size_t i = 0; i < n; ++i) exec_tail[1 + i] = static_cast<std::uint8_t>(command_tail[i]);
    exec_tail[1 + n] = '\r';
}

// An unopened FCB: default drive, blank name. Programs that look at their FCBs
// see no file named.
void set_exec_block() {
    exec_fcb[0] = 0;
    for (int i = 1; i < 12; ++i) exec_fcb[i] = ' ';
    for (int i = 12; i < 16; ++i) exec_fcb[i] = 0;
    exec_block.environment = 0;
    exec_block.tail_offset = dos::near_offset(exec_tail);
    exec_block.fcb1_offset = exec_block.fcb2_offset = dos::near_offset(exec_fcb);
    exec_block.tail_segment = exec_block.fcb1_segment = exec_block.fcb2_segment = dos::psp_segment;
}

}  // namespace

namespace platform {

bool run_program(const Text& path, const Text& command_tail) {
    if (path.empty() || path.size() >= exec_program_size) return false;
    for (std::size_t i = 0; i < path.size(); ++i) exec_program[i] = path[i];
    exec_program[path.size()] = 0;
    set_exec_tail(command_tail);
    set_exec_block();
    SwapKind kind = prepare_swap();
    swap_kind = kind;
    bool ran = dos_swap_exec() == 0;
    release_swap(kind);
    return ran;
}

}  // namespace platform
