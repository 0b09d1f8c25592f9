#pragma once
// Software packages: a Debian package's control file (inside control.tar.gz, .xz
// or .zst) and an RPM package's header. Each gives the package's own description
// as package_description builds it; empty when the file is no such package or
// names no package. Host only.

#include <string>

#include "shared/text.h"

std::string describe_deb(const Text& path);
std::string describe_rpm(const Text& path);
// By the extension, DEB or RPM, when the first bytes are an ar archive or an RPM lead.
std::string describe_package(const Text& path);

// Writes a package's description into the description buffer in place of what
// the file had, as an archive's FILE_ID.DIZ is imported; an empty one changes nothing.
void import_package_description(const std::string& description);
