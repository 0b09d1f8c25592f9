#pragma once
// How a tag or a title found in the target file joins the description that the
// file already has, and reaches the description buffer.

#include <string_view>
#include "shared/text.h"

using PictureDescriber = Text (*)(const Text&, Text&, Text&, Text&);
using SoundDescriber = Text (*)(const Text&);

// Around any merge: the lines behind an existing first line are set aside first
// and follow the merged line; end_merge removes what was set aside.
void begin_merge();
void end_merge();

// [WxHxC] in front of the description, unless it names all three already.
void merge_picture(PictureDescriber describe);
// The sound tag in front of the description, unless it holds the tag already.
void merge_sound(SoundDescriber describe);

// A title as the file stores it, made fit for a description: control bytes
// (0 to 31 and 127) become blanks, trailing blanks go.
Text cleaned_title(Text title);
// Without a description: lead + title and CR LF. With one: the description
// unchanged when it holds the title, else "first line (title)".
void merge_title(std::string_view lead, const Text& title);
