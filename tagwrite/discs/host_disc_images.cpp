#include "tagwrite/discs/host_disc_images.h"

#include <string_view>

#include "platform/platform.h"
#include "tagwrite/header_reader.h"
#include "tagwrite/host_kind_helpers.h"

namespace {

using namespace std::string_view_literals;

constexpr std::uint32_t sector = 2048, first_descriptor = 16 * sector;
// A boot record and a Joliet descriptor may stand before the primary one; the
// set never runs long before its terminator.
constexpr std::uint8_t descriptor_limit = 8;
constexpr std::uint8_t primary = 1, terminator = 255;
constexpr std::uint8_t label_at = 40, label_length = 32;

}  // namespace

Text read_iso_label(const Text& path) {
    platform::File file = platform::open_read(path);
    if (file == platform::no_file) return Text();
    std::uint8_t d[label_at + label_length];  // type, "CD001", version, ..., volume identifier
    Text label;
    for (std::uint8_t n = 0; n < descriptor_limit; ++n) {
        if (!read_at(file, first_descriptor + n * sector, d, sizeof d) || !bytes_equal(d + 1, "CD001\x01"sv) ||
            d[0] == terminator)
            break;
        if (d[0] == primary) {
            label = padded_field(d + label_at, label_length);
            break;
        }
    }
    platform::file_close(file);
    return label;
}
