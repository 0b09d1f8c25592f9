// The key protocol as a state machine, driven without any process: which keys
// export, import, move on, end the walk, and which are protocol errors.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/filemgr/key_protocol.h"

namespace {

constexpr std::uint16_t alt_b = 0x3000, down = 0x5000, enter = 0x1C0D, y = 0x1559, alt_f3 = 0x6A00, alt_f4 = 0x6B00;
const std::vector<std::uint16_t> pass_one{alt_b, enter, alt_f3};
// Without Enter after Y: the script for a file that was exported as the placeholder.
const std::vector<std::uint16_t> import_placeholder{alt_b, down, down, down, enter, y, down, alt_f3};
// With Enter after Y: the script for a file that had a description.
const std::vector<std::uint16_t> import_described{alt_b, down, down, down, enter, y, enter, down, alt_f3};
const std::vector<std::uint16_t> nothing_new{down, alt_f3};

// The file manager's files: what each exports, and a log of what the keys did.
struct FakeFiles : filemgr::KeyActions {
    // Both lists are indexed by file number and must be equally long; an empty description means
    // the file has none.
    std::vector<std::string> names, descriptions;
    std::vector<std::string> log;
    bool buffer_writable = true;

    std::string export_text(std::size_t file) override {
        return descriptions[file].empty() ? filemgr::placeholder(names[file]) : descriptions[file];
    }
    // Logs the export before reporting the result, so a refused write is logged too. The reason is
    // filled in even on success and counts only when false is returned.
    bool write_buffer(std::size_t file, const std::string& text, std::string& why) override {
        log.push_back("export " + names[file] + " '" + text + "'");
        why = "buffer not writable";
        return buffer_writable;
    }
    // Gives the file a description, so a later export of it would write "new" in place of the
    // placeholder.
    bool import_buffer(std::size_t file, std::string&) override {
        log.push_back("import " + names[file]);
        descriptions[file] = "new";
        return true;
    }
    void keep_description(std::size_t file) override { log.push_back("keep " + names[file]); }
};

// What a sequence of runs led to: one outcome for each run obeyed, the last being the failure if
// there was one.
struct Driven {
    std::vector<filemgr::KeyOutcome> outcomes;
    std::vector<std::string> log;
    std::size_t cursor;
};

// Feeds the key scripts, one per TAGWRITE run, to a single protocol object, so the current file
// and the pass carry over from run to run.
Driven drive(std::vector<std::string> names, std::vector<std::string> descriptions, const std::vector<std::vector<std::uint16_t>>& runs) {
    FakeFiles files;
    files.names = names;
    files.descriptions = descriptions;
    filemgr::KeyProtocol protocol(names, 3);
    Driven result;
    for (const auto& keys : runs) {
        result.outcomes.push_back(protocol.obey(keys, files));
        // A refused script ends the sequence. Tests therefore check the number of outcomes, or
        // look at the last one for the error.
        if (!result.outcomes.back().ok) break;
    }
    result.log = files.log;
    result.cursor = protocol.cursor();
    return result;
}

}  // namespace

// A has no description and B has one, so the walk covers both import scripts. The export run stays
// on its file; the import run moves on.
TEST(KeyProtocol, TwoPassesPerFileWalkTheAreaToItsEnd) {
    Driven run = drive({"A.ZIP", "B.GIF"}, {"", "old"},
                    {pass_one, import_placeholder, pass_one, import_described});
    ASSERT_EQ(run.outcomes.size(), 4u);
    for (const auto& outcome : run.outcomes) EXPECT_TRUE(outcome.ok) << outcome.error;
    EXPECT_TRUE(run.outcomes[0].more);
    EXPECT_FALSE(run.outcomes[0].moved);
    EXPECT_TRUE(run.outcomes[1].moved);
    EXPECT_TRUE(run.outcomes[3].ended);  // Down on the last file ends the walk
    // The placeholder is the name filled up to 13 characters: A.ZIP and eight spaces.
    EXPECT_EQ(run.log, (std::vector<std::string>{"export A.ZIP 'A.ZIP        '", "import A.ZIP", "export B.GIF 'old'", "import B.GIF"}));
}

TEST(KeyProtocol, ADescriptionThatLooksLikeThePlaceholderIsKeptAndTheWalkGoesOn) {
    // "A description" is 13 characters that begin with the name A: TAGWRITE takes
    // it for the placeholder and leaves the import without the extra Enter.
    Driven run = drive({"A", "B.TXT"}, {"A description", ""}, {pass_one, import_placeholder, pass_one, nothing_new});
    ASSERT_EQ(run.outcomes.size(), 4u);
    for (const auto& outcome : run.outcomes) EXPECT_TRUE(outcome.ok) << outcome.error;
    // The import script leads to "keep", not "import", so the old words are not replaced. B.TXT's
    // second run only moves on and therefore logs nothing after its export.
    EXPECT_EQ(run.log, (std::vector<std::string>{"export A 'A description'", "keep A", "export B.TXT 'B.TXT        '"}));
    EXPECT_TRUE(run.outcomes[3].ended);
}

// Each case ends in a script that must be refused. Where two scripts are given, the first is a
// proper export and the second uses the import script for the other kind of file.
TEST(KeyProtocol, KeyOrdersTheFileManagerCannotObeyAreProtocolErrors) {
    struct Case {
        const char* description;  // of GAME.ZIP; empty: none
        std::vector<std::vector<std::uint16_t>> runs;
        // Only a part of the message, enough to tell the errors apart.
        const char* error;
    } cases[] = {
        {"old", {{alt_b, down, alt_f3}}, "GAME.ZIP: protocol error: unexpected Alt-B as the first key; TAGWRITE left Alt-B, Down, Alt-F3"},
        {"", {{alt_b, enter}}, "no hotkey Alt-F3 at the end, so the file manager would wait for the sysop; TAGWRITE left Alt-B, Enter"},
        {"old", {pass_one, import_placeholder}, "the file had a description, so the import needs Enter after Y"},
        {"", {pass_one, import_described}, "the file had no description (the placeholder was exported), so the import takes no Enter after Y"},
        {"", {{alt_f3, down}}, "keys follow the hotkey Alt-F3"},
        {"", {{alt_f4}}, "unexpected Alt-F4 as the first key"},
        {"", {{down, 0x1E61, alt_f3}}, "unexpected 1E61h after Down"},
    };
    for (const Case& c : cases) {
        // NEXT.ZIP gives the file manager a file to move to, so GAME.ZIP is not the last one.
        Driven run = drive({"GAME.ZIP", "NEXT.ZIP"}, {c.description, ""}, c.runs);
        ASSERT_FALSE(run.outcomes.back().ok) << c.error;
        EXPECT_NE(run.outcomes.back().error.find(c.error), std::string::npos) << run.outcomes.back().error;
    }
}

TEST(KeyProtocol, ABufferThatCannotBeWrittenStopsWithTheReason) {
    FakeFiles files;
    files.names = {"A.ZIP"};
    files.descriptions = {""};
    files.buffer_writable = false;
    // Set up by hand because drive() makes its own FakeFiles, whose buffer can be written.
    filemgr::KeyProtocol protocol(files.names, 3);
    filemgr::KeyOutcome outcome = protocol.obey(pass_one, files);
    EXPECT_FALSE(outcome.ok);
    // The protocol puts the file's name before the reason that write_buffer gave.
    EXPECT_EQ(outcome.error, "A.ZIP: buffer not writable");
}
