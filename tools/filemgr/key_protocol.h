#pragma once
// The file manager's side of the key protocol: it obeys the keys one run of
// TAGWRITE left, moving a cursor over the area's files and exporting and
// importing descriptions through the description buffer. It starts no process:
// what the keys do to files goes through KeyActions, so a test can drive it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace filemgr {

// The placeholder exported for a file without a description: its name followed
// by blanks, 13 characters in all.
std::string placeholder(const std::string& name);

class KeyActions {
public:
    virtual ~KeyActions() = default;
    // What Alt-B, Enter exports for the file: its description (lines joined by
    // CR LF), or the placeholder.
    virtual std::string export_text(std::size_t file) = 0;
    // Writes the description buffer; false, with why, when it cannot.
    virtual bool write_buffer(std::size_t file, const std::string& text, std::string& why) = 0;
    // Takes the buffer as the file's description; false, with why, when it cannot.
    virtual bool import_buffer(std::size_t file, std::string& why) = 0;
    // TAGWRITE took the file's real description for the placeholder: the file
    // keeps its description.
    virtual void keep_description(std::size_t file) = 0;
};

struct KeyOutcome {
    bool ok = true;
    bool more = false;   // TAGWRITE is to run again (the hotkey ended the keys)
    bool moved = false;  // the cursor went on to another file
    bool ended = false;  // Down was pressed on the last file
    std::string error;   // why not ok: names the file and the keys
};

class KeyProtocol {
public:
    KeyProtocol(std::vector<std::string> names, int hotkey_number);
    KeyOutcome obey(const std::vector<std::uint16_t>& keys, KeyActions& actions);
    std::size_t cursor() const { return cursor_; }

private:
    std::vector<std::string> names_;
    std::uint16_t hotkey_;
    std::size_t cursor_ = 0;
    std::string exported_;  // what was exported for the file under the cursor
    bool has_exported_ = false;
};

}  // namespace filemgr
