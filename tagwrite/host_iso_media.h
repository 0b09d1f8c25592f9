#pragma once
// The ISO base media file (MP4, M4V, MOV and M4A): a tree of boxes whose movie
// box holds the length and a track box per stream. Host only.

#include "shared/text.h"

// [WxH S.Ssec]: the first video track's sample size and the movie header's
// duration / time scale; [WxH] when the header leaves the duration open. Empty
// when the file is no box tree or holds no video track.
Text describe_mp4(const Text& path);

// [S.Ssec@RATEHz]: the movie's length and the first sound track's rate; empty
// when the file is no box tree or holds no sound track.
Text describe_m4a(const Text& path);
