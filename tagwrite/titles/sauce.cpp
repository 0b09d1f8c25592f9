/*
 * Turns the record in a file's last 128 bytes into one line of text. The record is read whole and
 * the file closed before anything is decoded. Title, author and group are cut out and cleaned
 * first, because the joining words depend on which of them are left; the size comes last.
 */
#include "tagwrite/titles/sauce.h"

#include <string_view>

#include "platform/platform.h"
#include "shared/byte_order.h"
#include "shared/path_helpers.h"
#include "tagwrite/header_reader.h"
#include "tagwrite/merges.h"

namespace {

using namespace std::string_view_literals;

constexpr std::uint8_t record_size = 128;
constexpr std::uint8_t title_at = 7, title_length = 35;
constexpr std::uint8_t author_at = 42, author_length = 20;
constexpr std::uint8_t group_at = 62, group_length = 20;
constexpr std::uint8_t data_type_at = 94, file_type_at = 95, width_at = 96, height_at = 98;
constexpr std::uint8_t character_data = 1, xbin_data = 6, ripscript_file = 3;

// A field up to its first NUL, cleaned as a title before the fields are joined:
// control bytes that end it would leave blanks before " by ".
Text field(const std::uint8_t* record, std::uint8_t at, std::uint8_t length) {
    // The length bound matters as much as the NUL: a field filled to its last byte has none.
    Text text;
    for (std::uint8_t i = 0; i < length && record[at + i] != 0; ++i) text.push_back(static_cast<char>(record[at + i]));
    return cleaned_title(text);
}

}  // namespace

Text describe_sauce(const Text& path) {
    platform::File file = platform::open_read(path);
    if (file == platform::no_file) return Text();
    std::uint8_t r[record_size];
    platform::FileOffset size = platform::file_size(file);
    // The size is tested first, as a shorter file would put the offset before its start.
    bool ok = size >= record_size && read_at(file, size - record_size, r, record_size) &&
              bytes_equal(r, "SAUCE00"sv);
    platform::file_close(file);
    if (!ok) return Text();

    Text title = field(r, title_at, title_length), author = field(r, author_at, author_length);
    Text group = field(r, group_at, group_length);
    // Tests the cleaned fields, so one that cleaning empties counts as missing.
    if (title.empty() && author.empty() && group.empty()) return Text();
    Text text = title;
    // The leading blank is left out when nothing stands before it: author ANN and group CREW
    // without a title give "by ANN (CREW)".
    if (!author.empty()) text.append(text.empty() ? "by "sv : " by "sv).append(author);
    if (!group.empty()) text.append(text.empty() ? "("sv : " ("sv).append(group).append(")"sv);
    // Character art states its size in characters; a RIPscrip file's are pixels.
    std::uint8_t type = r[data_type_at];
    // The file type counts only under character_data; an xbin_data record qualifies whatever its
    // file type.
    bool character_art = (type == character_data && r[file_type_at] != ripscript_file) || type == xbin_data;
    std::uint16_t width = le16(r + width_at), height = le16(r + height_at);
    if (character_art && width != 0 && height != 0)
        text.append(" ["sv).append(int_to_text(width)).append("x"sv).append(int_to_text(height)).append("]"sv);
    return text;
}
