#pragma once
// Files that describe themselves, built byte by byte from the formats' public
// layouts: ID3 tags on MPEG audio frames, a PE program with a version resource,
// a TrueType or OpenType font with a name table. Shared by the describer tests
// and the dispatcher tests of their rows.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/tagwrite/describer_fixtures.h"

namespace self_described {

using describer_fixtures::Bytes;
using namespace std::string_literals;

inline std::string syncsafe(std::uint32_t n) {
    return {static_cast<char>(n >> 21 & 0x7F), static_cast<char>(n >> 14 & 0x7F), static_cast<char>(n >> 7 & 0x7F),
            static_cast<char>(n & 0x7F)};
}
inline std::string be32(std::uint32_t n) {
    return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8), static_cast<char>(n)};
}
inline std::string be16(unsigned n) { return {static_cast<char>(n >> 8), static_cast<char>(n)}; }

// ---- ID3 ------------------------------------------------------------------------------

// A frame of version 3 (plain size) or 4 (syncsafe), flags given.
inline std::string frame(int version, const std::string& id, const std::string& content, unsigned flags = 0) {
    std::uint32_t n = static_cast<std::uint32_t>(content.size());
    return id + (version == 4 ? syncsafe(n) : be32(n)) + static_cast<char>(flags >> 8) + static_cast<char>(flags) + content;
}
inline std::string frame22(const std::string& id, const std::string& content) {
    std::uint32_t n = static_cast<std::uint32_t>(content.size());
    return id + std::string{static_cast<char>(n >> 16), static_cast<char>(n >> 8), static_cast<char>(n)} + content;
}
inline std::string id3(int version, unsigned flags, const std::string& body) {
    return "ID3"s + static_cast<char>(version) + '\0' + static_cast<char>(flags) +
           syncsafe(static_cast<std::uint32_t>(body.size())) + body;
}
// Two MPEG-1 layer III frames of 417 bytes (128 kbit/s, 44100 Hz): 0.0261 seconds.
inline std::string mpeg_frames() {
    std::string one = "\xFF\xFB\x90\x64"s + std::string(413, '\0');
    return one + one;
}
inline std::string id3v1(const std::string& title, const std::string& artist, const std::string& album,
                         const std::string& year) {
    auto field = [](const std::string& s, std::size_t n) { return s.substr(0, n) + std::string(n - std::min(n, s.size()), '\0'); };
    return "TAG" + field(title, 30) + field(artist, 30) + field(album, 30) + field(year, 4) + std::string(31, '\0');
}
// An MP3 with an ID3v2.4 tag of UTF-8 text frames.
inline std::string tagged_mp3(const std::string& title, const std::string& artist, const std::string& album,
                              const std::string& date) {
    std::string body;
    for (const auto& [id, text] : {std::pair{"TIT2", title}, {"TPE1", artist}, {"TALB", album}, {"TDRC", date}})
        if (!text.empty()) body += frame(4, id, "\x03" + text);
    return id3(4, 0, body) + mpeg_frames();
}
// What describe_mp3 makes of mpeg_frames().
inline const std::string mpeg_frames_tag = "[0.1sec@44100Hz]";

// ---- PE programs ----------------------------------------------------------------------

// A node of the version information: length, value length, type, UTF-16 key,
// the value and the children, each on a 4-byte boundary.
inline std::string version_node(const std::string& key, const std::string& value, bool text,
                                const std::string& children = "") {
    Bytes b;
    b.u16(0).u16(static_cast<unsigned>(text ? value.size() / 2 : value.size())).u16(text ? 1 : 0);
    for (char c : key) b.u16(static_cast<unsigned char>(c));
    b.u16(0);
    while (b.bytes.size() % 4) b.u8(0);
    b.text(value);
    while (b.bytes.size() % 4) b.u8(0);
    b.text(children);
    std::uint16_t length = static_cast<std::uint16_t>(b.bytes.size());
    b.bytes[0] = static_cast<char>(length);
    b.bytes[1] = static_cast<char>(length >> 8);
    while (b.bytes.size() % 4) b.u8(0);
    return b.bytes;
}
inline std::string utf16le(const std::string& ascii) {
    Bytes b;
    for (char c : ascii) b.u16(static_cast<unsigned char>(c));
    return b.u16(0).bytes;
}
// VS_VERSION_INFO with one string table of the given name and value pairs.
inline std::string version_info(const std::vector<std::pair<std::string, std::string>>& strings) {
    std::string table;
    for (const auto& [name, value] : strings) table += version_node(name, utf16le(value), true);
    std::string fixed = Bytes().u32(0xFEEF04BD).zeros(48).bytes;
    return version_node("VS_VERSION_INFO", fixed, false,
                        version_node("StringFileInfo", "", true, version_node("040904B0", "", true, table)));
}
// A PE32 image: one section, .rsrc, holding the resource tree type 16 / name 1 /
// language 409h and the version information; then whatever follows it.
inline std::string pe_program(const std::vector<std::pair<std::string, std::string>>& strings,
                              const std::string& behind = "") {
    constexpr std::uint32_t section_at = 0x200, address = 0x1000;
    std::string info = strings.empty() ? "" : version_info(strings);
    Bytes tree;
    if (!info.empty()) {
        tree.u32(0).u32(0).u16(0).u16(0).u16(0).u16(1).u32(16).u32(0x80000018u);     // types: 16
        tree.u32(0).u32(0).u16(0).u16(0).u16(0).u16(1).u32(1).u32(0x80000030u);      // names: 1
        tree.u32(0).u32(0).u16(0).u16(0).u16(0).u16(1).u32(0x409).u32(0x48);         // languages: 409h
        tree.u32(address + 0x58).u32(static_cast<std::uint32_t>(info.size())).u32(0).u32(0);  // the data entry
        tree.text(info);
    }
    while (tree.bytes.size() % 0x200 || tree.bytes.empty()) tree.u8(0);
    std::uint32_t raw = static_cast<std::uint32_t>(tree.bytes.size());
    Bytes b;
    b.text("MZ").fill_to(0x3C).u32(0x40).text("PE"s + '\0' + '\0');
    b.u16(0x14C).u16(1).u32(0).u32(0).u32(0).u16(0xE0).u16(0x102);  // COFF: i386, one section
    b.u16(0x10B).fill_to(0x40 + 24 + 92).u32(16);                     // PE32, 16 directories
    b.u32(0).u32(0).u32(0).u32(0).u32(info.empty() ? 0 : address).u32(raw);  // export, import, resource
    b.fill_to(0x40 + 24 + 0xE0);
    b.text(".rsrc").fill_to(0x40 + 24 + 0xE0 + 8).u32(raw).u32(address).u32(raw).u32(section_at).zeros(16);
    b.fill_to(section_at).text(tree.bytes);
    return b.bytes + behind;
}
// ---- Fonts ----------------------------------------------------------------------------

inline std::string utf16be(const std::string& ascii) {
    std::string out;
    for (char c : ascii) out += be16(static_cast<unsigned char>(c));
    return out;
}
// A name record: platform, encoding, language, name ID and its text.
struct Name {
    unsigned platform, encoding, language, id;
    std::string text;  // as stored
};
// An sfnt of the given version with an outline table (glyf or "CFF ") and a name table.
inline std::string font(const std::string& version, const std::string& outlines, const std::vector<Name>& names) {
    std::string records, strings;
    for (const Name& n : names) {
        records += be16(n.platform) + be16(n.encoding) + be16(n.language) + be16(n.id) +
                   be16(static_cast<unsigned>(n.text.size())) + be16(static_cast<unsigned>(strings.size()));
        strings += n.text;
    }
    std::string name_table = be16(0) + be16(static_cast<unsigned>(names.size())) +
                             be16(static_cast<unsigned>(6 + records.size())) + records + strings;
    std::uint32_t directory = 12 + 2 * 16;
    std::string out = version + be16(2) + be16(32) + be16(1) + be16(0);
    out += outlines + be32(0) + be32(directory) + be32(4);
    out += "name" + be32(0) + be32(directory + 4) + be32(static_cast<std::uint32_t>(name_table.size()));
    return out + std::string(4, '\0') + name_table;
}
inline std::string truetype(const std::string& full_name, const std::string& version) {
    return font("\x00\x01\x00\x00"s, "glyf",
                {{3, 1, 0x409, 4, utf16be(full_name)}, {3, 1, 0x409, 5, utf16be(version)}});
}

}  // namespace self_described
