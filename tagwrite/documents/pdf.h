#pragma once
// PDF documents: the title and author of the document information dictionary
// (else of the XMP packet) and the page count of the page tree's root, through
// cross-reference tables or streams and objects in object streams. Host only.

#include "shared/text.h"

// "PDF Document: TITLE by AUTHOR (N pages)", an empty part left out with its
// "by" or brackets, "(1 page)" for one; "PDF Document (N pages)" without a
// title. title is set to what a description that exists takes in brackets
// ("TITLE by AUTHOR (N pages)", or "N pages"). An encrypted PDF gives its page
// count only, and only when it opens without a password. Empty when the file is
// no PDF this reads, or tells neither title nor pages.
Text describe_pdf(const Text& path, Text& title);
