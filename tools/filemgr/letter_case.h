#pragma once
// Names in capitals, as DOS compares them: ASCII letters only, every other byte
// (UTF-8 included) as it is.

#include <string>

namespace filemgr {

inline std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

}  // namespace filemgr
