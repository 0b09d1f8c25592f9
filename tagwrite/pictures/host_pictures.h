#pragma once
// Picture kinds of today's host areas: WEBP and TIFF. Like the other picture
// describers each fills the width, height and colour texts and returns [WxHxC];
// the empty tag, the texts untouched, when the header does not match. Host only.

#include "shared/text.h"

// Lossy (VP8), lossless (VP8L) and extended (VP8X) files; always 16.7m colours.
Text describe_webp(const Text& path, Text& width, Text& height, Text& colours);
// The first image file directory: bits per sample times samples per pixel.
Text describe_tiff(const Text& path, Text& width, Text& height, Text& colours);
