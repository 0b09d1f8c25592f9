#include "tools/filemgr/import_fit.h"

#include "shared/text.h"

namespace filemgr {
namespace {

bool is_prefix(const std::string& part, const std::string& whole) {
    return part.size() <= whole.size() && whole.compare(0, part.size(), part) == 0;
}

// Every line after the first given back as exported, or cut.
bool rest_kept(const Description& exported, const Description& imported) {
    for (std::size_t k = 1; k < imported.size(); ++k)
        if (!is_prefix(imported[k], exported[k])) return false;
    return true;
}

// The text TAGWRITE put in front of the exported first line: all of it, or as
// much as its 255 characters held. Empty when the imported line is no such thing.
std::string tag_in_front(const std::string& exported, const std::string& imported) {
    if (imported.size() > exported.size() && imported.compare(imported.size() - exported.size(), exported.size(), exported) == 0)
        return imported.substr(0, imported.size() - exported.size());
    if (imported.size() != Text::capacity) return "";
    for (std::size_t at = 1; at < imported.size(); ++at)
        if (is_prefix(imported.substr(at), exported)) return imported.substr(0, at);
    return "";
}

}  // namespace

bool settle_cut_import(AreaFile& file, const Description& exported) {
    const Description& imported = file.now;
    if (imported == exported || imported.size() != exported.size() || exported.empty()) {
        if (!file.entry_cut || imported == exported) return false;
        file.now = exported;
        file.kept_whole = true;
        return true;
    }
    bool cut = file.entry_cut;
    for (const std::string& line : exported) cut = cut || line.size() > Text::capacity;
    if (cut && rest_kept(exported, imported) && is_prefix(imported[0], exported[0])) {
        file.now = exported;  // TAGWRITE changed nothing of what it saw
        return true;
    }
    std::string tag = tag_in_front(exported[0], imported[0]);
    if (!tag.empty() && rest_kept(exported, imported)) {
        if (!cut && tag.size() + exported[0].size() == imported[0].size()) return false;  // nothing was cut
        file.now = exported;
        file.now[0] = tag + exported[0];
        if (file.entry_cut) file.in_front = tag;
        return true;
    }
    if (!cut) return false;
    file.now = exported;
    file.kept_whole = true;
    return true;
}

}  // namespace filemgr
