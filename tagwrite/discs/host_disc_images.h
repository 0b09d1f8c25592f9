#pragma once
// Disc images: the ISO 9660 primary volume descriptor's volume identifier, as
// the row's title behind "ISO Image: ". Host only.

#include "shared/text.h"

// The label, trailing blanks cut; empty when the image has no primary volume
// descriptor among its first descriptors or its label is blank.
Text read_iso_label(const Text& path);
