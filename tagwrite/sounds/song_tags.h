#pragma once
// The artist and title that a song file carries: ID3v2 (2.2, 2.3, 2.4) or else
// ID3v1 in MPEG audio, the Vorbis comment of Ogg Vorbis, Opus and FLAC, and the
// iTunes item list of an M4A file. The container is told by the file's own first
// bytes. Host-only.

#include "shared/text.h"

// "ARTIST - TITLE (ALBUM, YEAR)", an empty part left out with its " - ", comma
// or brackets; empty when the file has no title. Reads a bounded number of
// bytes whatever the file's size.
Text read_song_credit(const Text& path);
