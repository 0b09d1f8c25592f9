#pragma once
// Sound tags such as [12.0sec@22050Hz] and module titles, read from file headers.

#include "shared/text.h"

// The tag, or the empty text when the file is not recognised.
Text describe_wav(const Text& path);
Text describe_voc(const Text& path);
// The first characters of the file up to 20, a CR or a Ctrl-Z; may hold NULs.
Text read_mod_title(const Text& path);
// A known module signature at 1080 ("M.K.", "FLT4", "8CHN", ...) or a plausible
// 15-sample layout; a packed or mislabelled file is neither.
bool looks_like_module(const Text& path);
