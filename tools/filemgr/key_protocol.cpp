/*
 * Plays the file manager for the keys that one TAGWRITE run left. obey reads them in order: export
 * fills the buffer, import takes it back, the next-file key moves the cursor, and the hotkey must
 * come last to ask for another run. Cursor and exported text outlive the call, so an import may
 * rely on an export from an earlier run for the same file. Any other key, or a missing hotkey,
 * ends in an error that lists all the keys.
 */
#include "tools/filemgr/key_protocol.h"

#include <algorithm>
#include <utility>

#include "shared/file_manager_contract.h"
#include "tools/filemgr/bios_keys.h"
#include "tools/filemgr/display.h"

namespace filemgr {
namespace {

using contract::export_keys, contract::import_keys, contract::next_file_key, contract::replace_key;

std::string first_line(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

}  // namespace

std::string placeholder(const std::string& name) {
    std::string text = name;
    text.resize(contract::placeholder_length_for(name.size()), ' ');
    return text;
}

// hotkey_number is used directly as an index, so it must be valid for hotkey_keys.
KeyProtocol::KeyProtocol(std::vector<std::string> names, int hotkey_number)
    : names_(std::move(names)), hotkey_(contract::hotkey_keys[hotkey_number]) {}

KeyOutcome KeyProtocol::obey(const std::vector<std::uint16_t>& keys, KeyActions& actions) {
    KeyOutcome outcome;
    // Taken before any key moves the cursor, so a protocol error names the file this run began
    // with.
    const std::string run_for = cursor_ < names_.size() ? names_[cursor_] : std::string("?");
    auto fail = [&](const std::string& what) {
        outcome.ok = false;
        outcome.error = show_host(run_for) + ": protocol error: " + what + "; TAGWRITE left " + key_list(keys);
        return outcome;
    };
    // Zero past the end lets the sequence tests and the look for Enter read ahead without bounds
    // checks.
    auto at = [&keys](std::size_t i) { return i < keys.size() ? keys[i] : std::uint16_t(0); };
    auto starts = [&](std::size_t i, const auto& sequence) {
        for (std::size_t k = 0; k < std::size(sequence); ++k)
            if (at(i + k) != sequence[k]) return false;
        return true;
    };
    // The loop indexes names_ by the cursor, which stays in range only if there is at least one
    // name.
    if (names_.empty()) return fail("there is no file to work on");
    for (std::size_t i = 0; i < keys.size();) {
        const std::string& name = names_[cursor_];
        std::uint16_t key = keys[i];
        if (starts(i, export_keys)) {
            exported_ = actions.export_text(cursor_);
            has_exported_ = true;
            std::string why;
            if (!actions.write_buffer(cursor_, exported_, why)) {
                outcome.ok = false;
                outcome.error = show_host(name) + ": " + why;
                return outcome;
            }
            i += std::size(export_keys);
        } else if (starts(i, import_keys)) {
            // Without an export for this file, the text it would have given is fetched, since the
            // replace question depends on it.
            std::string shown = has_exported_ ? exported_ : actions.export_text(cursor_);
            // The file manager asks once more before it replaces a description;
            // TAGWRITE answers that question by its own reading of the first line.
            bool had_description = shown != placeholder(name);
            // The two readings can differ: a description whose first line looks like the
            // placeholder but has more lines below is real here, yet TAGWRITE sees none and sends
            // no Enter.
            bool tagwrite_saw_one = !contract::is_placeholder(first_line(shown), name);
            i += std::size(import_keys);
            if (had_description && tagwrite_saw_one) {
                if (at(i) != replace_key) return fail("the file had a description, so the import needs Enter after Y");
                ++i;
            } else if (at(i) == replace_key) {
                return fail(had_description ? "TAGWRITE takes the file's description for the placeholder, so the import takes no Enter after Y"
                                            : "the file had no description (the placeholder was exported), so the import takes no Enter after Y");
            }
            if (had_description && !tagwrite_saw_one) {
                // The import keys are already passed, so the keys after them are still obeyed;
                // only the buffer is not taken.
                actions.keep_description(cursor_);
                continue;
            }
            std::string why;
            if (!actions.import_buffer(cursor_, why)) {
                outcome.ok = false;
                outcome.error = show_host(name) + ": " + why;
                return outcome;
            }
        } else if (key == next_file_key) {
            ++i;
            // The cursor stays on the last file and ok stays true: this is a normal end, not an
            // error.
            if (cursor_ + 1 >= names_.size()) {
                outcome.ended = true;  // the keys after it would call TAGWRITE for the last file again
                return outcome;
            }
            ++cursor_;
            outcome.moved = true;
            // Otherwise the next file's import would be judged by the previous file's text.
            has_exported_ = false;
            exported_.clear();
        } else if (key == hotkey_ && i + 1 == keys.size()) {
            outcome.more = true;
            return outcome;
        } else if (key == hotkey_) {
            return fail("keys follow the hotkey " + key_name(hotkey_));
        } else {
            return fail("unexpected " + key_name(key) + (i ? " after " + key_name(keys[i - 1]) : std::string(" as the first key")));
        }
    }
    // An empty key list ends here too.
    return fail("no hotkey " + key_name(hotkey_) + " at the end, so the file manager would wait for the sysop");
}

}  // namespace filemgr
