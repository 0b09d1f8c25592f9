/*
 * Makes a one-line title from the version resource of a PE program. read_version_title gets the
 * layout, find_version_resource goes down the resource tree to the data's place in the file, and
 * the bytes are loaded into one buffer. From there read_version_strings works in memory alone,
 * walking nested nodes that node_at keeps inside their parents.
 */
#include <string_view>

#include "shared/byte_order.h"
#include "tagwrite/header_reader.h"
#include "tagwrite/programs/exe_layout.h"
#include "tagwrite/programs/windows_programs.h"
#include "tagwrite/text_fields.h"

namespace {

using namespace std::string_view_literals;

constexpr std::uint32_t version_type = 16;     // RT_VERSION
constexpr std::uint16_t largest_resource = 16384;  // a version resource is a few hundred bytes
// Bounds the walk through one directory, named and numbered entries together, when a damaged
// header gives huge counts.
constexpr std::uint16_t entries_read = 256;
constexpr std::uint32_t subdirectory = 0x80000000u;

// One level of the resource tree: the entry with the given number, or the first
// entry when any is given; its offset from the tree's start (subdirectory bit kept).
bool resource_entry(platform::File file, std::uint64_t tree, std::uint32_t at, bool any, std::uint32_t id,
                    std::uint32_t& target) {
    std::uint8_t h[16];
    if (!read_at(file, tree + at, h, sizeof h)) return false;
    std::uint32_t named = le16(h + 12), numbered = le16(h + 14);
    std::uint32_t count = named + numbered < entries_read ? named + numbered : entries_read;
    // Named entries stand before the numbered ones, so a search by number skips them: with 3 named
    // and 5 numbered it looks at entries 3 to 7.
    for (std::uint32_t i = any ? 0 : named; i < count; ++i) {
        if (!read_at(file, tree + at + 16 + i * 8, h, 8)) return false;
        if (any || le32(h) == id) {
            target = le32(h + 4);
            return true;
        }
    }
    return false;
}

// Where the version resource's bytes lie: type 16, its first name, its first language.
bool find_version_resource(platform::File file, const ExeLayout& layout, std::uint64_t& at, std::uint32_t& size) {
    std::uint64_t tree = 0;
    if (!offset_of_address(layout, layout.resource_address, 16, tree)) return false;
    std::uint32_t next = 0;
    // The first two levels must lead to subdirectories and the third to a data entry, hence the
    // changing test of the top bit. That bit is masked off before next serves as an offset from
    // the tree's start.
    if (!resource_entry(file, tree, 0, false, version_type, next) || !(next & subdirectory) ||
        !resource_entry(file, tree, next & ~subdirectory, true, 0, next) || !(next & subdirectory) ||
        !resource_entry(file, tree, next & ~subdirectory, true, 0, next) || (next & subdirectory))
        return false;
    std::uint8_t data[8];  // the data entry: the bytes' address and size
    // The data entry holds a relative virtual address, not an offset from the tree, so it goes
    // through the sections again. size must be set before offset_of_address uses it as the length.
    return read_at(file, tree + next, data, sizeof data) && (size = le32(data + 4)) != 0 &&
           offset_of_address(layout, le32(data), size, at);
}

// A node of the version information: its length, the length of its value, the
// value's type (1: text), a UTF-16 key; then, each on a 4-byte boundary, the
// value and the children.
struct Node {
    std::uint32_t start = 0, end = 0;
    std::uint32_t key = 0, value = 0, children = 0;
};

// Rounds up to a multiple of 4, counted from the resource's first byte: 30 becomes 32, and 32
// stays.
constexpr std::uint32_t aligned(std::uint32_t at) { return (at + 3) & ~3u; }

// False ends the caller's loop over siblings. A length of at least 6 makes each step move forward,
// and the first test keeps parent_end - at from wrapping when alignment has carried at past the
// parent's end.
bool node_at(const std::uint8_t* bytes, std::uint32_t size, std::uint32_t at, std::uint32_t parent_end, Node& node) {
    if (at + 6 > parent_end) return false;
    std::uint16_t length = le16(bytes + at), value_length = le16(bytes + at + 2), type = le16(bytes + at + 4);
    if (length < 6 || length > parent_end - at || parent_end > size) return false;
    node = {at, at + length, at + 6};
    std::uint32_t key_end = node.key;
    while (key_end + 2 <= node.end && le16(bytes + key_end) != 0) key_end += 2;
    node.value = aligned(key_end + 2);
    // A text value's length counts 16-bit characters, other values' lengths count bytes. A node at
    // 0 with the key "FileVersion" has its key's end at 28 and its value at 32; 8 characters of
    // text then put the children at 48.
    std::uint32_t value_bytes = type == 1 ? value_length * 2u : value_length;
    node.children = aligned(node.value + value_bytes);
    // A missing key terminator or an overlong value would point behind the node. Pulling both
    // offsets back to its end keeps end - value from wrapping and leaves an empty range instead.
    if (node.value > node.end) node.value = node.end;
    if (node.children > node.end) node.children = node.end;
    return true;
}

// The closing zero is compared too, so a longer key that merely begins with this one does not
// match. "ProductName" thus needs 24 bytes within the node, checked before any is read.
bool key_is(const std::uint8_t* bytes, const Node& node, std::string_view key) {
    if (node.key + (key.size() + 1) * 2 > node.end) return false;
    for (std::size_t i = 0; i <= key.size(); ++i)
        if (le16(bytes + node.key + i * 2) != (i < key.size() ? static_cast<std::uint8_t>(key[i]) : 0)) return false;
    return true;
}

struct VersionStrings {
    Text product_name, file_description, product_version, file_version;
};

// Ties a key to the member that receives its value; a further string needs a member in
// VersionStrings and a row in string_names.
struct StringName {
    std::string_view key;
    Text VersionStrings::*field;
};
constexpr StringName string_names[] = {
    {"ProductName"sv, &VersionStrings::product_name}, {"FileDescription"sv, &VersionStrings::file_description},
    {"ProductVersion"sv, &VersionStrings::product_version}, {"FileVersion"sv, &VersionStrings::file_version},
};

// The strings of one string table.
VersionStrings read_string_table(const std::uint8_t* bytes, std::uint32_t size, const Node& table) {
    VersionStrings strings;
    Node entry;
    // A damaged entry stops the walk but keeps the strings found so far; of two entries with the
    // same key the later one wins. The value handed on runs to the entry's end, not to its
    // declared length.
    for (std::uint32_t at = table.children; node_at(bytes, size, at, table.end, entry); at = aligned(entry.end))
        for (const StringName& name : string_names)
            if (key_is(bytes, entry, name.key))
                strings.*name.field = field_text(bytes + entry.value, entry.end - entry.value, Encoding::utf16_le);
    return strings;
}

// The first string table that names the program.
VersionStrings read_version_strings(const std::uint8_t* bytes, std::uint32_t size) {
    Node root, block, table;
    if (!node_at(bytes, size, 0, size, root) || !key_is(bytes, root, "VS_VERSION_INFO"sv)) return {};
    for (std::uint32_t at = root.children; node_at(bytes, size, at, root.end, block); at = aligned(block.end)) {
        if (!key_is(bytes, block, "StringFileInfo"sv)) continue;
        for (std::uint32_t in = block.children; node_at(bytes, size, in, block.end, table); in = aligned(table.end)) {
            VersionStrings strings = read_string_table(bytes, size, table);
            // A table that holds only version numbers is passed over, and its numbers are dropped
            // with it.
            if (!strings.product_name.empty() || !strings.file_description.empty()) return strings;
        }
    }
    return {};
}

}  // namespace

Text read_version_title(const Text& path) {
    platform::File file = platform::open_read(path);
    if (file == platform::no_file) return Text();
    ExeLayout layout;
    std::uint64_t at = 0;
    std::uint32_t size = 0;
    std::uint8_t bytes[largest_resource];
    VersionStrings strings;
    if (read_exe_layout(file, layout) && layout.portable && find_version_resource(file, layout, at, size)) {
        // The cap keeps the read inside the buffer and the size within 16 bits. A root node that
        // claims more than the bytes kept is refused by node_at, which leaves the strings empty.
        if (size > sizeof bytes) size = sizeof bytes;
        if (read_at(file, at, bytes, static_cast<std::uint16_t>(size))) strings = read_version_strings(bytes, size);
    }
    platform::file_close(file);
    const Text& product = strings.product_name.empty() ? strings.file_description : strings.product_name;
    if (product.empty()) return Text();
    const Text& version = strings.product_version.empty() ? strings.file_version : strings.product_version;
    // Without a ProductName, product is the file description itself, so this test also keeps it
    // from appearing twice.
    Text description = strings.file_description == product ? Text() : strings.file_description;
    return joined(joined(product, " "sv, version), " - "sv, description);
}
