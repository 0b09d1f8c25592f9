#pragma once
// Sound kinds that came after WAV and VOC: MPEG audio (MP3), Ogg Vorbis and Opus,
// FLAC, AIFF and Sun/NeXT .snd. Each reads a bounded number of header bytes and
// returns the tag [S.Tsec@RHz] (tenths rounded half up), or [RHz] when the file
// tells its rate but not its length; the empty text when the header does not match.

#include "shared/text.h"

Text describe_mp3(const Text& path);
Text describe_ogg(const Text& path);
Text describe_flac(const Text& path);
Text describe_aiff(const Text& path);
Text describe_au(const Text& path);
