#pragma once
// Picture kinds that came after the first five: PNG, JPEG, IFF ILBM/PBM and
// Autodesk FLI/FLC. Each reads only header bytes and, like the old picture
// describers, fills the width, height and colour texts and returns the tag
// [WxHxC]; the empty tag, with the texts untouched, when the header does not match.

#include "shared/text.h"

Text describe_png(const Text& path, Text& width, Text& height, Text& colours);
Text describe_jpeg(const Text& path, Text& width, Text& height, Text& colours);
Text describe_ilbm(const Text& path, Text& width, Text& height, Text& colours);
Text describe_flic(const Text& path, Text& width, Text& height, Text& colours);
