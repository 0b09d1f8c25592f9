#include "tools/tagwright/program_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "shared/byte_order.h"

namespace tagwright {
namespace {

// Where the fields that place bytes in the file stand, in the two ELF classes.
struct ElfLayout {
    std::size_t header_size;
    std::size_t phoff, shoff, phentsize, phnum, shentsize, shnum;  // in the file header
    std::size_t p_offset, p_filesz;                                // in a program header
    std::size_t sh_type, sh_offset, sh_size;                       // in a section header
    std::size_t word;                                              // size of an offset field
};
constexpr ElfLayout elf32 = {52, 28, 32, 42, 44, 46, 48, 4, 16, 4, 16, 20, 4};
constexpr ElfLayout elf64 = {64, 32, 40, 54, 56, 58, 60, 8, 32, 4, 24, 32, 8};
constexpr std::uint32_t section_without_bytes = 8;  // SHT_NOBITS: .bss and the like

std::uint64_t offset_field(const ElfLayout& layout, const std::uint8_t* bytes) {
    return layout.word == 8 ? le64(bytes) : le32(bytes);
}

// Reads size bytes at offset, all of them or nothing.
bool read_at(int fd, std::uint64_t offset, std::size_t size, std::vector<std::uint8_t>& bytes) {
    bytes.assign(size, 0);
    std::size_t got = 0;
    while (got < size) {
        ssize_t n = pread(fd, bytes.data() + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// The end of a table of count entries at offset, or of one span; false when it
// overflows (headers no linker writes).
bool span_end(std::uint64_t offset, std::uint64_t size, std::uint64_t& end) {
    if (size > UINT64_MAX - offset) return false;
    end = offset + size;
    return true;
}

// Where the ELF program in fd ends: the furthest byte that its file header, its
// program and section header tables, its segments and its sections (but those
// that hold no bytes) name. Tables past limit are not read: the file is cut short.
ProgramFile::State elf_end(int fd, std::uint64_t limit, std::uint64_t& end) {
    std::vector<std::uint8_t> header;
    static constexpr std::uint8_t magic[4] = {0x7F, 'E', 'L', 'F'};
    if (limit < 16 || !read_at(fd, 0, 16, header) || std::memcmp(header.data(), magic, 4) != 0 || header[5] != 1)
        return ProgramFile::State::not_a_program;  // only little-endian ELF runs here
    const ElfLayout* layout = header[4] == 1 ? &elf32 : header[4] == 2 ? &elf64 : nullptr;
    if (!layout) return ProgramFile::State::not_a_program;
    end = layout->header_size;
    if (limit < end) return ProgramFile::State::cut_short;
    if (!read_at(fd, 0, layout->header_size, header)) return ProgramFile::State::not_a_program;

    struct Table {
        std::uint64_t offset;
        std::uint16_t entry_size, count;
        bool sections;
    };
    const Table tables[] = {
        {offset_field(*layout, &header[layout->phoff]), le16(&header[layout->phentsize]), le16(&header[layout->phnum]), false},
        {offset_field(*layout, &header[layout->shoff]), le16(&header[layout->shentsize]), le16(&header[layout->shnum]), true},
    };
    for (const Table& table : tables) {
        if (table.count == 0) continue;
        std::uint64_t table_end = 0;
        std::uint64_t size = std::uint64_t{table.entry_size} * table.count;
        if (!span_end(table.offset, size, table_end)) return ProgramFile::State::not_a_program;
        end = std::max(end, table_end);
        if (table_end > limit) return ProgramFile::State::cut_short;
        std::size_t needed = table.sections ? layout->sh_size + layout->word : layout->p_filesz + layout->word;
        if (table.entry_size < needed) return ProgramFile::State::not_a_program;
        std::vector<std::uint8_t> entries;
        if (!read_at(fd, table.offset, static_cast<std::size_t>(size), entries)) return ProgramFile::State::cut_short;
        for (std::uint16_t i = 0; i < table.count; ++i) {
            const std::uint8_t* entry = &entries[std::size_t{i} * table.entry_size];
            std::uint64_t offset = offset_field(*layout, entry + (table.sections ? layout->sh_offset : layout->p_offset));
            std::uint64_t bytes = offset_field(*layout, entry + (table.sections ? layout->sh_size : layout->p_filesz));
            if (table.sections && le32(entry + layout->sh_type) == section_without_bytes) continue;
            std::uint64_t entry_end = 0;
            if (!span_end(offset, bytes, entry_end)) return ProgramFile::State::not_a_program;
            end = std::max(end, entry_end);
        }
    }
    if (end > limit) return ProgramFile::State::cut_short;
    return end < limit ? ProgramFile::State::extra_bytes : ProgramFile::State::whole;
}

// Whether the file of size ends in a settings block, read into file.block.
bool read_block(int fd, std::uint64_t size, ProgramFile& file) {
    std::vector<std::uint8_t> bytes;
    if (size < config_block_size || !read_at(fd, size - config_block_size, config_block_size, bytes)) return false;
    if (std::memcmp(bytes.data(), config_marker, config_marker_size) != 0) return false;
    decode_config_block(bytes.data() + config_marker_size, file.block);
    return true;
}

std::string size_text(std::uint64_t bytes) { return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes"); }

}  // namespace

ProgramFile read_program_file(const std::string& path) {
    ProgramFile file;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        file.state = errno == ENOENT ? ProgramFile::State::missing : ProgramFile::State::unreadable;
        file.error = std::strerror(errno);
        return file;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        file.state = ProgramFile::State::unreadable;
        file.error = "not a regular file";
    } else {
        std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
        file.has_block = read_block(fd, size, file);
        file.program_size = file.has_block ? size - config_block_size : size;
        file.state = elf_end(fd, file.program_size, file.program_end);
    }
    close(fd);
    return file;
}

std::string program_problem(const std::string& path, const ProgramFile& file) {
    const std::string fix = "; remove it and run tagwright setup to make a new one";
    switch (file.state) {
    case ProgramFile::State::whole: return "";
    case ProgramFile::State::missing: return path + " is missing";
    case ProgramFile::State::unreadable: return "cannot read " + path + ": " + file.error;
    case ProgramFile::State::not_a_program: return path + " is not a TAGWRITE.EXE for this machine" + fix;
    case ProgramFile::State::cut_short:
        return path + " is cut short: its program needs " + size_text(file.program_end) + ", the file holds " +
               size_text(file.program_size) + (file.has_block ? " before its settings" : "") +
               " (a set-up that ran out of space?)" + fix;
    case ProgramFile::State::extra_bytes:
        return path + " holds " + size_text(file.program_size - file.program_end) +
               " behind its program that are no settings block" + fix;
    }
    return "";
}

}  // namespace tagwright
