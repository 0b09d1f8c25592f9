#pragma once
// How a tag or a title found in the target file joins the description that the
// file already has, and reaches the description buffer.

#include <string_view>
#include "shared/text.h"

using PictureDescriber = Text (*)(const Text&, Text&, Text&, Text&);
using SoundDescriber = Text (*)(const Text&);
// A title and the lead that names the kind of file it came from ("OpenType Font: ").
struct LeadAndTitle {
    const char* lead = "";
    Text title;
};
using TitleWithLead = LeadAndTitle (*)(const Text&);

// The lines after the first line of an existing description, which a merge keeps
// behind its merged line. begin_merge sets them aside (before any archiver can
// overwrite the buffer) in a file in RA's folder, as they can be any length; each
// merge of the run takes them, and end_merge removes what was set aside.
struct KeptLines {
    bool present = false;  // there are bytes after the first line's end
    bool lost = false;     // they could not be set aside, so no merge may rewrite the buffer
};
KeptLines begin_merge();
void end_merge(const KeptLines& kept);

// [WxHxC] in front of the description, unless it names all three already.
void merge_picture(const KeptLines& kept, PictureDescriber describe);
// The sound tag in front of the description, unless it holds the tag already.
void merge_sound(const KeptLines& kept, SoundDescriber describe);

// merge_sound, and then, when read_credit is given and the description has no
// text behind the tag, a blank and what read_credit gives (a song's artist and
// title) behind the tag. Host-only: no DOS area holds such songs.
void merge_song(const KeptLines& kept, SoundDescriber describe, SoundDescriber read_credit);

// A title as the file stores it, made fit for a description: control bytes
// (0 to 31 and 127) become blanks, trailing blanks go.
Text cleaned_title(Text title);
// Without a description: lead + title and CR LF. With one: the description
// unchanged when it holds the title, else "first line (title)".
void merge_title(const KeptLines& kept, std::string_view lead, const Text& title);
