#pragma once
// TrueType and OpenType fonts and collections of them: the full name and version
// string from the name table. Host-only.

#include "tagwrite/merges.h"

// "TrueType Font: " or "OpenType Font: " (by the outlines: glyf or CFF) with
// "FULLNAME, VERSIONSTRING"; a collection "TrueType Collection: " with "FULLNAME
// (N fonts)" of its first font. No title without a full name.
LeadAndTitle read_font_title(const Text& path);
