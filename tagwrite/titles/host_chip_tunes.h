#pragma once
// The chip tunes that boards have always carried: C64 SID, NES NSF, SNES SPC and
// VGM. Each reader tests the format's signature and returns the credit line
// "NAME by AUTHOR (EXTRA)", an empty part left out with its "by" or brackets; the
// empty text when the signature does not match or every part is empty. The merge
// cleans and places it. Host only.

#include "shared/text.h"

// PSID or RSID: name, author and released (Latin-1, shown in code page 437).
Text read_sid_title(const Text& path);
// NESM: name, artist and copyright.
Text read_nsf_title(const Text& path);
// The ID666 tag: song, artist and game. The tag's two forms differ in where the
// artist stands; the length and fade fields tell them apart.
Text read_spc_title(const Text& path);
// The GD3 tag's English track name, author and game (UTF-16 shown in code page
// 437, a character it lacks as "?").
Text read_vgm_title(const Text& path);
