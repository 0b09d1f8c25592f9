/*
 * Tells which stretch of an MZ program's file belongs to the program itself and, for a PE image,
 * records its sections and resource directory. read_exe_layout checks the MZ header, then lets the
 * signature it points to choose between the PE section table and the DOS page count.
 * offset_of_address works only from the filled layout, so a successful read_exe_layout must come
 * first.
 */
#include "tagwrite/programs/exe_layout.h"

#include <string_view>

#include "shared/byte_order.h"
#include "tagwrite/header_reader.h"

namespace {

using namespace std::string_view_literals;

constexpr std::uint8_t mz_header = 64, new_header_at = 0x3C;
constexpr std::uint16_t page = 512;
constexpr std::uint16_t pe32 = 0x10B, pe32_plus = 0x20B;
constexpr std::uint8_t resource_directory = 2, section_header = 40;

// The size of a DOS program's image: whole pages, the last one partly used.
std::uint64_t dos_image_size(const std::uint8_t* mz) {
    std::uint16_t last_page = le16(mz + 2), pages = le16(mz + 4);
    if (pages == 0) return 0;
    // For 3 pages with 100 bytes used in the last: 1536 - 412 = 1124. A last-page count of 0, or
    // of 512 and more, takes that page as full.
    return static_cast<std::uint64_t>(pages) * page - (last_page != 0 && last_page < page ? page - last_page : 0);
}

// The caller must have checked count against the size of layout.sections. section_count is set
// only after the last header is read, so a failed read leaves it at 0.
bool read_sections(platform::File file, std::uint64_t at, std::uint16_t count, ExeLayout& layout) {
    std::uint8_t s[section_header];
    for (std::uint16_t i = 0; i < count; ++i) {
        if (!read_at(file, at + i * section_header, s, sizeof s)) return false;
        ExeSection& section = layout.sections[i];
        section.virtual_size = le32(s + 8);
        section.virtual_address = le32(s + 12);
        section.raw_size = le32(s + 16);
        section.raw_offset = le32(s + 20);
        // A section without bytes in the file must not move the image's end, whatever its raw
        // offset says.
        if (section.raw_size != 0) {
            std::uint64_t end = static_cast<std::uint64_t>(section.raw_offset) + section.raw_size;
            if (end > layout.image_end) layout.image_end = end;
        }
    }
    layout.section_count = count;
    return true;
}

// 64 bits: the headers behind a PE header just below 4 GB are read where they stand.
bool read_pe(platform::File file, std::uint64_t at, ExeLayout& layout) {
    std::uint8_t h[24 + 112 + 8 * 3];  // signature, COFF header, optional header up to the resource directory
    if (!read_at(file, at, h, 24 + 2)) return false;
    std::uint16_t sections = le16(h + 6), optional_size = le16(h + 20), magic = le16(h + 24);
    // Where the directory count stands in the optional header; any other magic gives 0 and is
    // refused. The resource entry then lies at 92 + 4 + 16 = 112 or 108 + 4 + 16 = 128.
    std::uint16_t directories = magic == pe32 ? 92 : magic == pe32_plus ? 108 : 0;
    if (directories == 0 || sections > sizeof layout.sections / sizeof layout.sections[0] ||
        optional_size < directories + 4u || !read_at(file, at + 24, h + 24, static_cast<std::uint16_t>(directories + 4)))
        return false;
    std::uint32_t directory_count = le32(h + 24 + directories);
    std::uint16_t resource = static_cast<std::uint16_t>(directories + 4 + resource_directory * 8);
    // An image without a resource entry is still valid: address and size stay 0. Reading over the
    // start of h is harmless, as the header values were copied out before.
    if (directory_count > resource_directory && optional_size >= resource + 8u &&
        read_at(file, at + 24 + resource, h, 8)) {
        layout.resource_address = le32(h);
        layout.resource_size = le32(h + 4);
    }
    layout.portable = true;
    // The end starts behind the section table, and read_sections only ever raises it.
    layout.image_end = at + 24u + optional_size + static_cast<std::uint64_t>(sections) * section_header;
    return read_sections(file, at + 24u + optional_size, sections, layout);
}

}  // namespace

bool read_exe_layout(platform::File file, ExeLayout& layout) {
    layout = ExeLayout();
    platform::FileOffset size = platform::file_size(file);
    std::uint8_t mz[mz_header];
    if (!read_at(file, 0, mz, sizeof mz) || !bytes_equal(mz, "MZ"sv)) return false;
    std::uint32_t new_header = le32(mz + new_header_at);
    std::uint8_t signature[4];
    bool has_new = new_header >= mz_header && new_header <= size - 4 && read_at(file, new_header, signature, 4);
    if (has_new && bytes_equal(signature, "PE\0\0"sv)) {
        if (!read_pe(file, new_header, layout)) return false;
    } else if (has_new && (bytes_equal(signature, "NE"sv) || bytes_equal(signature, "LE"sv) || bytes_equal(signature, "LX"sv))) {
        return false;
    } else {
        layout.image_end = dos_image_size(mz);
    }
    // Headers may claim more than the file holds. find_self_extracting_archive subtracts image_end
    // from the file's size and relies on this cap.
    if (layout.image_end > size) layout.image_end = size;
    return true;
}

bool offset_of_address(const ExeLayout& layout, std::uint32_t address, std::uint32_t length, std::uint64_t& offset) {
    for (std::uint16_t i = 0; i < layout.section_count; ++i) {
        const ExeSection& s = layout.sections[i];
        if (address < s.virtual_address) continue;
        std::uint64_t into = address - s.virtual_address;
        // Measured against the bytes in the file, not virtual_size. With a section at address
        // 0x1000, raw offset 0x400 and raw size 0x200, 16 bytes at 0x1010 give offset 0x410.
        if (into + length > s.raw_size) continue;
        offset = s.raw_offset + into;
        return true;
    }
    return false;
}
