// An RPM package: the lead, the signature header, then the header that holds the
// package's Name, Version, Summary and Description. Only the index of that header
// and the four strings are read.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "tagwrite/header_reader.h"
#include "tagwrite/packages/package_description.h"
#include "tagwrite/packages/packages.h"

namespace {

constexpr std::uint16_t lead_size = 96, header_intro = 16, index_entry = 16;
constexpr std::uint32_t most_entries = 4096;            // a real header has a hundred or two
constexpr std::uint32_t largest_store = 256u << 20;     // what the index may point into
constexpr std::uint16_t longest_string = 8192;          // a description's first paragraph fits
constexpr std::uint32_t tag_name = 1000, tag_version = 1001, tag_summary = 1004, tag_description = 1005;
constexpr std::uint32_t type_string = 6, type_string_array = 8, type_i18n_string = 9;

std::uint32_t be32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 | p[2] << 8 | p[3];
}

struct Header {
    std::uint32_t entries = 0, store = 0;
};

bool header_at(platform::File file, platform::FileOffset at, Header& header) {
    std::uint8_t intro[header_intro];
    if (!read_at(file, at, intro, header_intro) || !bytes_equal(intro, "\x8E\xAD\xE8\x01")) return false;
    header.entries = be32(intro + 8);
    header.store = be32(intro + 12);
    return header.entries <= most_entries && header.store <= largest_store;
}

// The string a tag holds (the first of an array or of a translated string),
// looked up in the header's index.
std::string tag_string(platform::File file, platform::FileOffset store, const Header& header, const std::string& index,
                       std::uint32_t tag) {
    const auto* entries = reinterpret_cast<const std::uint8_t*>(index.data());
    for (std::uint32_t i = 0; i < header.entries; ++i) {
        const std::uint8_t* entry = entries + static_cast<std::size_t>(i) * index_entry;
        if (be32(entry) != tag) continue;
        std::uint32_t type = be32(entry + 4), offset = be32(entry + 8);
        if ((type != type_string && type != type_string_array && type != type_i18n_string) || offset >= header.store)
            return {};
        std::uint32_t room = header.store - offset;
        auto count = static_cast<std::uint16_t>(room < longest_string ? room : longest_string);
        std::string bytes(count, '\0');
        if (!read_at(file, store + offset, reinterpret_cast<std::uint8_t*>(bytes.data()), count)) return {};
        std::size_t end = bytes.find('\0');
        if (end != std::string::npos) bytes.resize(end);
        return bytes;
    }
    return {};
}

bool read_index(platform::File file, platform::FileOffset at, const Header& header, std::string& index) {
    index.assign(static_cast<std::size_t>(header.entries) * index_entry, '\0');
    for (std::size_t done = 0; done < index.size();) {
        auto count = static_cast<std::uint16_t>(index.size() - done < 0x8000 ? index.size() - done : 0x8000);
        if (!read_at(file, at + done, reinterpret_cast<std::uint8_t*>(index.data()) + done, count)) return false;
        done += count;
    }
    return true;
}

}  // namespace

std::string describe_rpm(const Text& path) {
    platform::File file = platform::open_read(path);
    if (file == platform::no_file) return {};
    std::string description;
    std::uint8_t lead[lead_size];
    Header signature, header;
    if (read_exact(file, lead, lead_size) && bytes_equal(lead, "\xED\xAB\xEE\xDB") &&
        header_at(file, lead_size, signature)) {
        // The signature's store is padded to a multiple of eight.
        std::uint64_t signature_size = header_intro + static_cast<std::uint64_t>(signature.entries) * index_entry +
                                       (signature.store + 7u) / 8u * 8u;
        platform::FileOffset at = lead_size + signature_size;
        std::string index;
        if (header_at(file, at, header) && read_index(file, at + header_intro, header, index)) {
            platform::FileOffset store = at + header_intro + index.size();
            std::string name = tag_string(file, store, header, index, tag_name);
            std::string version = tag_string(file, store, header, index, tag_version);
            std::string summary = tag_string(file, store, header, index, tag_summary);
            std::string text = tag_string(file, store, header, index, tag_description);
            description = package_description({name, version, summary, first_paragraph(text)});
        }
    }
    platform::file_close(file);
    return description;
}

namespace {

// Whether the name ends in "." and the extension, in any letter case.
bool has_extension(const Text& path, std::string_view extension) {
    std::string_view name = path.view();
    if (name.size() <= extension.size() || name[name.size() - extension.size() - 1] != '.') return false;
    for (std::size_t i = 0; i < extension.size(); ++i)
        if ((name[name.size() - extension.size() + i] | 0x20) != (extension[i] | 0x20)) return false;
    return true;
}

}  // namespace

std::string describe_package(const Text& path) {
    std::uint8_t start[8];
    if (!read_file_start(path, start, sizeof start)) return {};
    // The extension names the kind, the first bytes confirm it: a package under
    // the other kind's name is not what its name says.
    if (has_extension(path, "deb") && bytes_equal(start, "!<arch>\n")) return describe_deb(path);
    if (has_extension(path, "rpm") && bytes_equal(start, "\xED\xAB\xEE\xDB")) return describe_rpm(path);
    return {};
}
