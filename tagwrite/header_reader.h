#pragma once
// Reading the few fixed header bytes that the picture and sound describers need.
// A short read counts as failure: bytes that were not read have no value.

#include <cstdint>
#include "platform/platform.h"
#include <string_view>
#include "shared/text.h"

// Reads exactly count bytes from the current position; false when fewer came.
bool read_exact(platform::File file, std::uint8_t* bytes, std::uint16_t count);

// Opens path read-only, reads its first count bytes and closes it again; false
// when the file cannot be opened or holds fewer bytes.
bool read_file_start(const Text& path, std::uint8_t* bytes, std::uint16_t count);

// Moves to position and reads exactly count bytes; false when fewer came.
bool read_at(platform::File file, platform::FileOffset position, std::uint8_t* bytes, std::uint16_t count);

// The first bytes equal expected, byte for byte.
bool bytes_equal(const std::uint8_t* bytes, std::string_view expected);
