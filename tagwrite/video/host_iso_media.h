#pragma once
// The ISO base media file (MP4, M4V, MOV and M4A): a tree of boxes whose movie
// box holds the length and a track box per stream. Host only.

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "platform/platform.h"
#include "shared/text.h"

// [WxH S.Ssec]: the first video track's sample size and the movie header's
// duration / time scale; [WxH] when the header leaves the duration open. Empty
// when the file is no box tree or holds no video track.
Text describe_mp4(const Text& path);

// [S.Ssec@RATEHz]: the movie's length and the first sound track's rate; empty
// when the file is no box tree or holds no sound track.
Text describe_m4a(const Text& path);

// ---- The box tree, for the readers of what else such a file holds ------------------

struct Box {
    std::uint64_t content = 0;  // first byte behind the header
    std::uint64_t end = 0;      // first byte behind the box
};

// Box headers read in all before giving up: top-level boxes before the movie box
// and the track boxes in it are few; a damaged tree must not walk for ever.
struct BoxWalk {
    platform::File file;
    std::uint16_t budget = 256;
};

// The box at position inside a parent that ends at parent_end; false when its
// header cannot be read or it claims more than its parent holds.
bool box_at(BoxWalk& walk, std::uint64_t position, std::uint64_t parent_end, std::uint8_t type[4], Box& box);
// The first child of the given type among the boxes from..end.
bool find_child(BoxWalk& walk, std::uint64_t from, std::uint64_t end, std::string_view wanted, Box& found);
// A path of boxes, one type after the other, each inside the one before.
bool find_path(BoxWalk& walk, Box parent, std::initializer_list<std::string_view> path, Box& found);
// The movie box of a file that begins as a box tree of this family.
bool find_movie(BoxWalk& walk, Box& moov);
