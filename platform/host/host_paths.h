#pragma once
// The host's DOS view of paths: "\" and "/" both separate names, a drive letter
// maps to the folder named by TAGWRIGHT_DRIVE_<letter>, and each name is found
// without regard to letter case.

#include <string>
#include <string_view>
#include "shared/text.h"

namespace host {

// The host path for a DOS path; empty when it names a drive that is not mapped.
// Each existing name is matched ignoring case (as written when it exists, else the
// first entry in byte order that equals it ignoring case); others stay as written.
std::string host_path(std::string_view dos_path);

// A host path shown as DOS shows it: under a mapped drive's folder as that drive,
// anywhere else with every "/" shown as "\".
Text dos_view(std::string_view host_path);

}  // namespace host
