#pragma once
// What TAGWRITE's command tail asks an adapter for.

#include <string>
#include <string_view>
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

// The descriptions asked for, FILE_ID.DIZ first. Nothing but these two is ever
// taken: a tail naming only other members would have the archive unpacked for
// nothing.
std::vector<std::string_view> wanted_names(const Request& request);

// The archive as an absolute path, when it is a regular file: a folder or a pipe
// would only confuse or block the reading.
bool archive_file(const Request& request, std::string& path);

}  // namespace adapters
