#pragma once
// The SAUCE record that text-art files (ANSI, ASCII, ICE, Avatar, PCBoard, XBin,
// ArtWorx, iCE Draw, TundraDraw, RIPscrip, NFO) carry in their last 128 bytes.

#include "shared/text.h"

// "<title> by <author> (<group>) [80x25]", each part only when the record holds
// it; the size only for character art that states it. A record without title,
// author and group tells nothing about the art: the empty text, as for a file
// without a record.
Text describe_sauce(const Text& path);
