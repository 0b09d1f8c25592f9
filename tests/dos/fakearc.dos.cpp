// FAKEARC.EXE: stands in for a DOS archiver in the DOS tests (copied under an
// archiver's name). It leaves FAKE.DIZ from its own folder as FILE_ID.DIZ in the
// current folder, as an archiver extracting it would, and writes ARC.LOG beside
// itself: its command tail, the current folder, the largest free memory block and
// the memory its parent keeps, both in paragraphs, and how many bytes of its
// parent's 8 KB stack were used so far (the start-up code fills it with A5h; 0
// when the parent is swapped out and its stack is not in memory), and how many
// files lie in the folder TEMP names (where a swap file goes), and whether the
// parent's Ctrl-Break and critical error handlers (as DOS copied them into this
// program's PSP) lie in the parent's memory block ("inside") or not ("outside").
// Then it overwrites all free memory, as a large program would use it; with a
// file DELSWAP beside it, it also deletes every file in the folder TEMP names;
// with DAMAGE, it changes one byte in the middle of each; with RESIDENT, it ends
// staying resident (INT 21h AH=31h) in the memory its parent gave up.

#include "platform/dos/dos_machine.h"
#include "platform/platform.h"
#include "shared/path_helpers.h"

namespace {

std::uint16_t largest_free_block() {
    dos::Registers r;
    r.ax = 0x4800;
    r.bx = 0xFFFF;
    dos::int21(r);
    return r.bx;
}

// Every memory block the parent program owns (its program and environment), each
// with its 1-paragraph header, found by walking DOS's chain of memory blocks.
std::uint16_t parent_paragraphs() {
    std::uint16_t parent = dos::far_peek_word(dos::psp_segment, 0x16);
    dos::Registers r;
    r.ax = 0x5200;
    std::uint16_t list_segment, list_offset;
    // INT 21h/52h answers in ES:BX; the first block's segment lies at ES:BX-2.
    asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %0\n\tpopw %%es"
                 : "=r"(list_segment), "=b"(list_offset)
                 : "a"(r.ax)
                 : "memory", "cc");
    std::uint16_t block = dos::far_peek_word(list_segment, static_cast<std::uint16_t>(list_offset - 2));
    std::uint16_t total = 0;
    for (int guard = 0; guard < 1000; ++guard) {
        std::uint8_t kind = dos::far_peek(block, 0);
        std::uint16_t owner = dos::far_peek_word(block, 1), size = dos::far_peek_word(block, 3);
        if (owner == parent) total = static_cast<std::uint16_t>(total + size + 1);
        if (kind != 'M') break;
        block = static_cast<std::uint16_t>(block + size + 1);
    }
    return total;
}

// The parent's program block ends with its stack.
std::uint16_t parent_stack_used() {
    constexpr std::uint16_t stack_bytes = 8192;
    std::uint16_t parent = dos::far_peek_word(dos::psp_segment, 0x16);
    std::uint16_t paragraphs = dos::far_peek_word(static_cast<std::uint16_t>(parent - 1), 3);
    if (paragraphs < 2 * stack_bytes / 16) return 0;  // swapped out: only its resident part is there
    std::uint16_t top = static_cast<std::uint16_t>(paragraphs * 16);
    std::uint16_t at = static_cast<std::uint16_t>(top - stack_bytes);
    while (at < top && dos::far_peek(parent, at) == 0xA5) ++at;
    return static_cast<std::uint16_t>(stack_bytes - (at - (top - stack_bytes)));
}

Text decimal(std::uint16_t n) { return int_to_text(n); }

// INT 23h at PSP:0Eh, INT 24h at PSP:12h, each as offset and segment.
Text parent_handlers() {
    std::uint16_t parent = dos::far_peek_word(dos::psp_segment, 0x16);
    std::uint32_t start = static_cast<std::uint32_t>(parent) * 16;
    std::uint32_t end = start + static_cast<std::uint32_t>(dos::far_peek_word(static_cast<std::uint16_t>(parent - 1), 3)) * 16;
    for (std::uint16_t at : {std::uint16_t(0x0E), std::uint16_t(0x12)}) {
        std::uint32_t handler = static_cast<std::uint32_t>(dos::far_peek_word(dos::psp_segment, static_cast<std::uint16_t>(at + 2))) * 16 +
                                dos::far_peek_word(dos::psp_segment, at);
        if (handler < start || handler >= end) return "outside";
    }
    return "inside";
}

// Calls back for every file in folder (with its backslash); how many there were.
template <typename Visit>
std::uint16_t each_file(const Text& folder, Visit visit) {
    static std::uint8_t dta[43];
    dos::Registers r;
    r.ax = 0x1A00;
    r.dx = dos::near_offset(dta);
    dos::int21(r);
    Text pattern = folder + "*.*";
    char asciz[80];
    if (pattern.size() >= sizeof asciz) return 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) asciz[i] = pattern[i];
    asciz[pattern.size()] = 0;
    std::uint16_t count = 0;
    r.ax = 0x4E00;
    r.cx = 0;
    r.dx = dos::near_offset(asciz);
    for (bool more = !dos::int21(r); more; more = !dos::int21(r)) {
        Text name;
        for (int i = 0x1E; i < 43 && dta[i]; ++i) name.push_back(static_cast<char>(dta[i]));
        visit(folder + name);
        ++count;
        r.ax = 0x4F00;
    }
    return count;
}

Text temp_folder() {
    Text folder = platform::environment("TEMP");
    if (!folder.empty() && folder[folder.size() - 1] != '\\') folder.push_back('\\');
    return folder;
}

// Fills every free paragraph with CCh, block by block of 32 KB.
void overwrite_free_memory() {
    dos::Registers r;
    r.ax = 0x4800;
    r.bx = 0xFFFF;
    dos::int21(r);
    std::uint16_t paragraphs = r.bx;
    r.ax = 0x4800;
    if (paragraphs == 0 || dos::int21(r)) return;
    std::uint16_t block = r.ax, segment = block;
    while (paragraphs > 0) {
        std::uint16_t n = paragraphs > 0x800 ? 0x800 : paragraphs;
        std::uint32_t at = 0, count = static_cast<std::uint32_t>(n) * 16;
        asm volatile("pushw %%es\n\tmovw %w2, %%es\n\trep stosb %%al, %%es:(%%edi)\n\tpopw %%es"
                     : "+D"(at), "+c"(count)
                     : "r"(segment), "a"(0xCC)
                     : "memory");
        segment = static_cast<std::uint16_t>(segment + n);
        paragraphs = static_cast<std::uint16_t>(paragraphs - n);
    }
    r.ax = 0x4900;
    asm volatile("pushw %%es\n\tmovw %w1, %%es\n\tint $0x21\n\tpopw %%es" : "+a"(r.ax) : "r"(block) : "memory", "cc");
}

}  // namespace

int main(int argc, char** argv) {
    platform::init(argc, argv);
    Text own_folder = directory_of(platform::program_path());
    Text tail;
    std::uint8_t length = dos::far_peek(dos::psp_segment, 0x80);
    for (std::uint8_t i = 0; i < length && i < 127; ++i) tail.push_back(static_cast<char>(dos::far_peek(dos::psp_segment, static_cast<std::uint16_t>(0x81 + i))));

    // Line by line: one long expression of Text temporaries would not fit the
    // 4 KB stack.
    Text log;
    auto line = [&log](const char* name, const Text& value) {
        log.append(name);
        log.push_back('=');
        log.append(value);
        log.append("\r\n");
    };
    line("tail", tail);
    line("cwd", platform::current_directory());
    line("free", decimal(largest_free_block()));
    line("parent", decimal(parent_paragraphs()));
    line("stack", decimal(parent_stack_used()));
    line("swapfiles", decimal(temp_folder().empty() ? 0 : each_file(temp_folder(), [](const Text&) {})));
    line("handlers", parent_handlers());
    platform::File out = platform::create_file(own_folder + "ARC.LOG");
    platform::file_write(out, log.data(), static_cast<std::uint16_t>(log.size()));
    platform::file_close(out);

    if (!temp_folder().empty() && platform::is_regular_file(own_folder + "DELSWAP"))
        each_file(temp_folder(), [](const Text& path) { platform::delete_file(path); });
    if (!temp_folder().empty() && platform::is_regular_file(own_folder + "DAMAGE"))
        each_file(temp_folder(), [](const Text& path) {
            std::uint8_t byte = 0x5A;
            platform::rewrite_file_bytes(path, 20000, &byte, 1);
        });
    overwrite_free_memory();

    platform::File in = platform::open_read(own_folder + "FAKE.DIZ");
    if (in != platform::no_file) {
        platform::File diz = platform::create_file("FILE_ID.DIZ");
        static std::uint8_t chunk[1024];
        for (std::int32_t got; (got = platform::file_read(in, chunk, sizeof chunk)) > 0;)
            platform::file_write(diz, chunk, static_cast<std::uint16_t>(got));
        platform::file_close(diz);
        platform::file_close(in);
    }
    if (platform::is_regular_file(own_folder + "RESIDENT")) {
        dos::Registers r;
        r.ax = 0x3100;
        r.dx = dos::far_peek_word(static_cast<std::uint16_t>(dos::psp_segment - 1), 3);  // its whole block
        dos::int21(r);
    }
    platform::end_program(0);
}
