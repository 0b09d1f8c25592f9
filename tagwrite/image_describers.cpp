/*
 * Answers each call with the empty text: no file is opened, and the three texts that a describer
 * takes by reference stay as the caller had them.
 */
#include "tagwrite/image_describers.h"

// Placeholder bodies until the describers are written: nothing is recognised.
Text format_dimension_tag(const Text&, const Text&, const Text&) { return Text(); }
Text colour_count_text(std::uint8_t) { return Text(); }
Text describe_bmp(const Text&, Text&, Text&, Text&) { return Text(); }
Text describe_gif(const Text&, Text&, Text&, Text&) { return Text(); }
Text describe_pcx(const Text&, Text&, Text&, Text&) { return Text(); }
Text describe_colorix(const Text&, Text&, Text&, Text&) { return Text(); }
Text describe_tga(const Text&, Text&, Text&, Text&) { return Text(); }
