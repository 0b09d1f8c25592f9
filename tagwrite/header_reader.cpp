/*
 * Reads fixed-size headers whole or reports failure; the other two readers go through read_exact,
 * which loops because one platform read may deliver only part of the request.
 */
#include "tagwrite/header_reader.h"

bool read_exact(platform::File file, std::uint8_t* bytes, std::uint16_t count) {
    std::uint16_t done = 0;
    while (done < count) {
        std::int32_t got = platform::file_read(file, bytes + done, static_cast<std::uint16_t>(count - done));
        // The seam never reports more than asked, but a count from outside is not trusted.
        if (got <= 0 || got > count - done) return false;
        done = static_cast<std::uint16_t>(done + got);
    }
    return true;
}

// The handle is closed before the result is returned, so a short file leaves nothing open.
bool read_file_start(const Text& path, std::uint8_t* bytes, std::uint16_t count) {
    platform::File file = platform::open_read(path);
    if (file == platform::no_file) return false;
    bool complete = read_exact(file, bytes, count);
    platform::file_close(file);
    return complete;
}

bool read_at(platform::File file, platform::FileOffset position, std::uint8_t* bytes, std::uint16_t count) {
    return platform::file_seek(file, position) && read_exact(file, bytes, count);
}

// The caller must supply at least expected.size() bytes. The cast keeps values from 0x80 up
// comparable where char is signed.
bool bytes_equal(const std::uint8_t* bytes, std::string_view expected) {
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (bytes[i] != static_cast<std::uint8_t>(expected[i])) return false;
    return true;
}
