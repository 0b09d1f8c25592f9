#pragma once
// Programs for Windows and DOS: an archive that a self-extracting program
// carries behind its own image, and the version resource of a Windows program.
// Host-only.

#include <cstdint>

#include "shared/text.h"

enum class SelfExtracting : std::uint8_t { none, zip, rar, seven_zip, arj, lha };

// The kind of archive that stands behind the program's own image (a PE file's
// last section, a DOS program's last page), within the first 64 KB there; none
// for a file that is no MZ program or carries no archive.
SelfExtracting find_self_extracting_archive(const Text& path);

// "PRODUCT VERSION - FILEDESCRIPTION" from the version resource's first string
// table: ProductName, else FileDescription; ProductVersion, else FileVersion;
// the description left out when it is the product's name. Empty without a
// version resource or with neither name.
Text read_version_title(const Text& path);
