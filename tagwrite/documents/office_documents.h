#pragma once
// E-books (EPUB) and office documents (OpenDocument, Office Open XML): ZIP files
// whose metadata names a title and its creator. Host only.

#include "shared/text.h"

// "E-Book: TITLE by CREATOR" for an EPUB, "Document: TITLE by CREATOR" for the
// others (chosen by the extension), the creator left out with its "by" when there
// is none; title is set to the part behind the lead, which a description that
// exists takes in brackets. Empty when the file holds no title or is no such document.
Text describe_office_document(const Text& path, Text& title);
