/*
 * Turns lsar's JSON text into a flat list of entries in one pass over its characters. A stack of
 * frames, one per open object, holds the entry being filled and the key last read; strings and
 * numbers go through give to the innermost frame. An object becomes an entry when its brace
 * closes, so a nested object is listed before the one around it. Malformed text raises no error:
 * the scan takes what it can recognise.
 */
#include "tools/adapters/lsar_listing.h"

#include <cstdlib>

namespace adapters {

std::vector<ListedEntry> lsar_entries(const std::string& json) {
    struct Frame {
        ListedEntry entry;
        // The key still waiting for its value; an opening bracket clears it, so plain array items
        // fill no field.
        std::string key;
    };
    std::vector<ListedEntry> entries;
    std::vector<Frame> frames;
    std::size_t at = 0;
    auto read_string = [&]() {
        std::string value;
        ++at;  // the opening quote
        while (at < json.size() && json[at] != '"') {
            char c = json[at++];
            // A backslash that ends the text has nothing to escape and is kept as it is.
            if (c != '\\' || at >= json.size()) {
                value += c;
                continue;
            }
            char escaped = json[at++];
            switch (escaped) {
                case 'n': value += '\n'; break;
                case 't': value += '\t'; break;
                case 'r': value += '\r'; break;
                case 'b': value += '\b'; break;
                case 'f': value += '\f'; break;
                case 'u': {
                    unsigned code = 0;
                    for (int digit = 0; digit < 4 && at < json.size(); ++digit, ++at) {
                        char h = json[at];
                        code = code * 16 + static_cast<unsigned>(h >= 'a' ? h - 'a' + 10 : h >= 'A' ? h - 'A' + 10 : h - '0');
                    }
                    value += code > 0 && code < 0x80 ? static_cast<char>(code) : '\x01';
                    break;
                }
                default: value += escaped;
            }
        }
        ++at;  // the closing quote
        return value;
    };
    auto give = [&](const std::string* text, long long number) {
        if (frames.empty()) return;
        Frame& frame = frames.back();
        if (frame.key == "XADFileName" && text) frame.entry.name = *text;
        if (!text) {
            if (frame.key == "XADIndex") frame.entry.index = number;
            if (frame.key == "XADIsDirectory") frame.entry.directory = number != 0;
            if (frame.key == "XADIsLink") frame.entry.link = number != 0;
        }
        frame.key.clear();
    };
    while (at < json.size()) {
        char c = json[at];
        if (c == '{') {
            if (!frames.empty()) frames.back().key.clear();
            frames.push_back({});
            ++at;
        } else if (c == '}') {
            if (!frames.empty()) {
                // An object without both a name and an index, such as one that only holds others,
                // is dropped; -1 marks an index never given.
                if (!frames.back().entry.name.empty() && frames.back().entry.index >= 0)
                    entries.push_back(frames.back().entry);
                frames.pop_back();
            }
            ++at;
        } else if (c == '[') {
            if (!frames.empty()) frames.back().key.clear();
            ++at;
        } else if (c == '"') {
            std::string text = read_string();
            // Only a following colon tells a key from a value.
            std::size_t next = json.find_first_not_of(" \t\r\n", at);
            if (next != std::string::npos && json[next] == ':' && !frames.empty()) {
                frames.back().key = text;
                at = next + 1;
            } else {
                give(&text, 0);
            }
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            std::size_t end = json.find_first_not_of("-+.eE0123456789", at);
            std::string digits = json.substr(at, end == std::string::npos ? std::string::npos : end - at);
            give(nullptr, std::strtoll(digits.c_str(), nullptr, 10));
            at = end == std::string::npos ? json.size() : end;
        } else {
            ++at;
        }
    }
    return entries;
}


}  // namespace adapters
