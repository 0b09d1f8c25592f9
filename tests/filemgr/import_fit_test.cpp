// What filemgr takes from TAGWRITE for an entry whose lines TAGWRITE reads cut at
// 255 characters: nothing of the sysop's text is lost.

#include <gtest/gtest.h>

#include <string>

#include "tools/filemgr/import_fit.h"

using filemgr::AreaFile;
using filemgr::Description;

namespace {

// The blank at the end counts, so the tag is 14 characters. In front of a 242-character line it
// makes 256, one more than the 255 that get through, and a single character of the line is lost.
const std::string tag = "[640x480x256] ";
const std::string long_line = "Start " + std::string(300, 'x') + " End";  // 310 characters

}  // namespace

TEST(ImportFit, ACutEntryKeepsEveryByteOrIsKeptAsItStands) {
    // as_imported checks just the false result; the other three also check file.now against the
    // exported text, with or without the tag. kept_and_reported differs from unchanged by
    // kept_whole alone.
    enum class Outcome { as_imported, unchanged, tag_in_front, kept_and_reported };
    struct Case {
        const char* what;
        Description exported, imported;
        bool entry_cut;
        Outcome outcome;
    } cases[] = {
        {"a tag in front of a long line", {long_line}, {(tag + long_line).substr(0, 255)}, true, Outcome::tag_in_front},
        {"a long line given back cut", {long_line, "second"}, {long_line.substr(0, 255), "second"}, true, Outcome::unchanged},
        {"a listing's cut line", {long_line}, {long_line.substr(0, 242)}, true, Outcome::unchanged},
        {"an archive's description for a long line", {long_line}, {"From the archive"}, true, Outcome::kept_and_reported},
        {"a tag that pushes a short line past 255", {std::string(242, 'y')}, {(tag + std::string(242, 'y')).substr(0, 255)}, false,
         Outcome::tag_in_front},
        {"a tag in front of a short line", {"Nice picture"}, {tag + "Nice picture"}, false, Outcome::as_imported},
        {"an archive's description for a short line", {"Old"}, {"New"}, false, Outcome::as_imported},
        {"the same description", {long_line}, {long_line}, true, Outcome::as_imported},
    };
    for (const Case& c : cases) {
        AreaFile file;
        file.entry_cut = c.entry_cut;
        file.now = c.imported;
        // The call finds the import in file.now and settles it there in place, comparing it with
        // what was exported.
        bool settled = filemgr::settle_cut_import(file, c.exported);
        switch (c.outcome) {
            case Outcome::as_imported: EXPECT_FALSE(settled) << c.what; break;
            case Outcome::unchanged:
                EXPECT_TRUE(settled && file.now == c.exported && !file.kept_whole) << c.what;
                break;
            case Outcome::tag_in_front: {
                // The expected text is built from the whole exported line, not from the cut
                // import: of 310 characters only 241 came back behind the tag, and the other 69
                // must be restored.
                Description expected = c.exported;
                expected[0] = tag + expected[0];
                EXPECT_TRUE(settled && !file.kept_whole) << c.what;
                EXPECT_EQ(file.now, expected) << c.what;
                // in_front names the tag only when the entry itself was cut. The 242-character
                // line was exported whole, so it gets its tag while in_front stays empty.
                EXPECT_EQ(file.in_front, c.entry_cut ? tag : "") << c.what;
                break;
            }
            case Outcome::kept_and_reported: EXPECT_TRUE(settled && file.now == c.exported && file.kept_whole) << c.what; break;
        }
    }
}
