/*
 * Asks the platform layer for a path's attributes to tell files from directories, and does the
 * text work on paths and numbers. Functions that change a text take it by value and return the
 * altered copy, so the caller's own text stays as it was. Nothing is kept between calls.
 */
#include "shared/path_helpers.h"

#include "platform/platform.h"

namespace {
constexpr std::uint8_t attribute_volume_label = 0x08;
constexpr std::uint8_t attribute_directory = 0x10;
}  // namespace

bool file_exists(const Text& path) {
    std::uint8_t attributes = 0;
    if (!platform::file_attributes(path, attributes)) return false;
    // Directories and volume labels have attributes too, so a successful lookup alone does not
    // prove a file.
    return (attributes & (attribute_directory | attribute_volume_label)) == 0;
}

bool directory_exists(const Text& path) {
    Text probe = path;
    while (!probe.empty() && probe.back() == '\\') probe.truncate(probe.size() - 1);
    // With the trailing backslashes gone first, "C:\TW\" and "C:\TW" both probe "C:\TW\.", and the
    // root "C:\" probes "C:\.".
    probe.append("\\.");
    std::uint8_t attributes = 0;
    if (!platform::file_attributes(probe, attributes)) return false;
    return (attributes & attribute_directory) != 0;
}

void delete_if_exists(const Text& path) {
    if (file_exists(path)) platform::delete_file(path);
}

Text add_backslash(Text text) {
    if (text.back() != '\\') text.push_back('\\');  // back() of an empty text is NUL
    return text;
}

Text strip_backslash(Text text) {
    if (!text.empty() && text.back() == '\\') text.truncate(text.size() - 1);
    return text;
}

// Searches from the end and keeps the backslash it finds: "C:\TW\A.TXT" gives "C:\TW\", to which a
// file name can be appended directly.
Text directory_of(const Text& path) {
    for (std::size_t i = path.size(); i > 0; --i)
        if (path[i - 1] == '\\') return path.part(0, i);
    return Text();
}

Text upcase_text(Text text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 32);
    return text;
}

std::uint8_t count_char(const Text& text, char c) {
    // Eight bits are enough, since a Text holds at most 255 bytes.
    std::uint8_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == c) ++count;
    return count;
}

Text int_to_text(std::int32_t n) {
    // Work on the magnitude as unsigned so that the most negative value has one.
    std::uint32_t magnitude = n < 0 ? 0u - static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(n);
    char digits[10];
    int count = 0;
    // Digits come out lowest first and are pushed in reverse below. Testing after the first pass
    // makes 0 give "0" rather than an empty text.
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    Text text;
    if (n < 0) text.push_back('-');
    while (count > 0) text.push_back(digits[--count]);
    return text;
}

std::int32_t text_to_int(const Text& text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::uint32_t base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    }
    // A lone sign or "$" ends here as 0, like a blank text.
    if (i == text.size()) return 0;
    std::uint32_t value = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        std::uint32_t digit;
        if (c >= '0' && c <= '9') digit = static_cast<std::uint32_t>(c - '0');
        else if (base == 16 && c >= 'A' && c <= 'F') digit = static_cast<std::uint32_t>(c - 'A' + 10);
        else if (base == 16 && c >= 'a' && c <= 'f') digit = static_cast<std::uint32_t>(c - 'a' + 10);
        else return 0;
        // "$1F" goes 1, then 1 * 16 + 15 = 31. Unsigned arithmetic makes overflow wrap, so
        // "$FFFFFFFF" returns -1.
        value = value * base + digit;
    }
    return static_cast<std::int32_t>(negative ? 0u - value : value);
}
