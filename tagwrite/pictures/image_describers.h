#pragma once
// Picture tags such as [640x480x256], read from a few fixed header bytes. A
// describer that does not recognise the file returns the empty tag and leaves the
// three texts as the caller had them.

#include <cstdint>
#include "shared/text.h"

Text format_dimension_tag(const Text& width, const Text& height, const Text& colours);
Text colour_count_text(std::uint8_t bits_per_pixel);

Text describe_bmp(const Text& path, Text& width, Text& height, Text& colours);
Text describe_gif(const Text& path, Text& width, Text& height, Text& colours);
Text describe_pcx(const Text& path, Text& width, Text& height, Text& colours);
Text describe_colorix(const Text& path, Text& width, Text& height, Text& colours);
Text describe_tga(const Text& path, Text& width, Text& height, Text& colours);
