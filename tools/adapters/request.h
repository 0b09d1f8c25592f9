#pragma once
// What TAGWRITE's command tail asks an adapter for.

#include <string>
#include <vector>

namespace adapters {

enum class Kind { pkunzip, pkunpak, arj, lha, rar, zoo, pak, sevenzip, unace, sqz, hyper };

struct Request {
    bool valid = false;  // a known command and an archive were given
    std::string archive;
    bool want_file_id = false;  // FILE_ID.DIZ
    bool want_desc = false;     // DESC.SDI
};

// Reads the arguments that follow the program name.
Request parse_request(Kind kind, const std::vector<std::string>& arguments);

}  // namespace adapters
