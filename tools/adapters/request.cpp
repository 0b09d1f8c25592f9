#include "tools/adapters/request.h"

#include <sys/stat.h>
#include <unistd.h>

#include "tools/adapters/member_names.h"

namespace adapters {
namespace {

bool has_command_word(Kind kind) { return kind != Kind::pkunzip && kind != Kind::pkunpak; }

// Hyper's commands are switches ("-x"); the other archivers' are words.
bool extracts(Kind kind, const std::string& command) {
    if (kind == Kind::hyper) return command == "-X";
    return command == "E" || command == "X";
}

}  // namespace

Request parse_request(Kind kind, const std::vector<std::string>& arguments) {
    Request request;
    std::size_t next = 0;
    if (has_command_word(kind)) {
        if (arguments.empty()) return request;
        std::string command = upper(arguments[0]);
        if (!extracts(kind, command)) return request;
        next = 1;
    }
    bool any_name = false;
    for (; next < arguments.size(); ++next) {
        const std::string& word = arguments[next];
        // Switches begin with "-"; the DOS "/" is not taken, as it begins every
        // Linux path.
        if (word.empty() || word[0] == '-') continue;
        if (request.archive.empty()) {
            request.archive = word;
            continue;
        }
        any_name = true;
        std::string name = upper(word);
        if (name == file_id_name) request.want_file_id = true;
        if (name == desc_name) request.want_desc = true;
    }
    // No names at all means every file, as with the DOS archivers; of those only
    // the two descriptions are ever taken.
    if (!any_name) request.want_file_id = request.want_desc = true;
    request.valid = !request.archive.empty();
    return request;
}

std::vector<std::string_view> wanted_names(const Request& request) {
    std::vector<std::string_view> names;
    if (!request.valid) return names;
    if (request.want_file_id) names.push_back(file_id_name);
    if (request.want_desc) names.push_back(desc_name);
    return names;
}

bool archive_file(const Request& request, std::string& path) {
    path = request.archive;
    if (path.empty()) return false;
    if (path[0] != '/') {
        char here[4096];
        if (!getcwd(here, sizeof here)) return false;
        path = std::string(here) + "/" + path;
    }
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace adapters
