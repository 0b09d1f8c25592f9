/*
 * Runs the import of description files out of archives against scripted archivers that leave
 * chosen files in RA's folder. A test sets a target, starts the archiver through the code under
 * test, and then looks at four results: the buffer's bytes, the text shown, the log of started
 * commands and run.description_written. That flag and the configuration live in the shared run
 * state, so a test that imports twice resets the flag in between. Copying text and using companion
 * files are tested on their own as well.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/platform.h"
#include "tagwrite/archive_import.h"
#include "tests/tagwrite/describe_area.h"

namespace {

using describe_area::Area;
using test_support::dos;
using test_support::exists;
using test_support::read_file;
using test_support::write_file;
using Lines = std::vector<std::string>;

class Import : public Area {
protected:
    // Creates the file and makes it the current target in a folder of the test's choice;
    // run_target_archiver later takes the path from there rather than as an argument.
    void target_in(const std::string& folder, const std::string& name) {
        write_file(folder + "/" + name, "data");
        split_target_path(dos(folder + "/" + name));
    }

    std::string archive_run(const std::string& program, const std::string& arguments) {
        // Capturing must be ended by the matching call below before it can start again, so nothing
        // may return in between.
        testing::internal::CaptureStdout();
        run_archiver(Text(program), Text(arguments));
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(Import, CopyTextFileInBothModes) {
    // Both modes write CR LF between lines and drop the last line end, so "one\ntwo" grows by one
    // byte. They differ at Ctrl-Z: a companion ends there only where a line begins and keeps it
    // inside a line. A line over 255 characters loses its rest; it does not continue on the next
    // line.
    struct Case {
        const char* what;
        std::string source;
        bool lf_only;
        std::string copy;
    } cases[] = {
        {"CR LF at the end is dropped", "one\r\ntwo\r\n", false, "one\r\ntwo"},
        {"CR LF CR LF at the end leaves one", "one\r\ntwo\r\n\r\n", false, "one\r\ntwo\r\n"},
        {"Ctrl-Z is not copied", "one\r\ntwo\x1a", false, "one\r\ntwo"},
        {"lines ending in LF alone", "one\ntwo\nthree\n", false, "one\r\ntwo\r\nthree"},
        {"lone CR lines become CR LF", "one\rtwo", false, "one\r\ntwo"},
        {"long lines cut at 255", std::string(300, 'a') + "\r\nb", false, std::string(255, 'a') + "\r\nb"},
        {"empty source, empty copy", "", false, ""},
        {"companion with CR LF keeps no CR", "one\r\ntwo\r\n", true, "one\r\ntwo"},
        {"companion without final LF", "one\ntwo", true, "one\r\ntwo"},
        {"companion keeps Ctrl-Z inside a line", "one\x1a\ntwo", true, "one\x1a\r\ntwo"},
        {"companion ends at Ctrl-Z where a line begins", "one\n\x1atwo", true, "one"},
        {"companion that begins with Ctrl-Z is empty", "\x1a old\nnot this\n", true, ""},
        {"empty companion", "", true, ""},
    };
    for (const Case& c : cases) {
        write_file(dir / "source", c.source);
        // Longer than some of the expected copies, so content left over from an existing file
        // would show.
        write_file(dir / "copy", "old content");
        EXPECT_EQ(copy_text_file(false, dos(dir / "source"), dos(dir / "copy"), c.lf_only), CopyResult::copied) << c.what;
        EXPECT_EQ(read_file(dir / "copy"), c.copy) << c.what;
        EXPECT_TRUE(exists(dir / "source")) << c.what;
    }
    // The first argument true deletes the source after copying. The source is empty at this point
    // and still counts as copied; only the missing source in the last call gives nothing_read.
    EXPECT_EQ(copy_text_file(true, dos(dir / "source"), dos(dir / "copy"), false), CopyResult::copied);
    EXPECT_FALSE(exists(dir / "source"));
    EXPECT_EQ(copy_text_file(false, dos(dir / "source"), dos(dir / "copy"), false), CopyResult::nothing_read);
}

TEST_F(Import, FileIdDizIsPreferredAndDescSdiWaitsForTheNextRun) {
    // With both files present only FILE_ID.DIZ is imported and deleted. DESC.SDI stays in RA's
    // folder until the next archiver run clears it.
    archiver("ARJ.EXE", {{"FILE_ID.DIZ", "the diz"}, {"DESC.SDI", "the sdi"}});
    target("A.ARJ", "data");
    std::string shown = archive_run("ARJ.EXE", "e " + target_dos_path());
    EXPECT_EQ(buffer_bytes(), "the diz");
    EXPECT_NE(shown.find("Found FILE_ID.DIZ in file "), std::string::npos);
    EXPECT_FALSE(exists(ra + "/FILE_ID.DIZ"));
    EXPECT_TRUE(exists(ra + "/DESC.SDI"));

    archiver("ARJ.EXE");  // leaves nothing this time
    // Reset by hand so that a true afterwards could only come from the second run. If the leftover
    // DESC.SDI were not cleared before the start, it would be imported as this run's description.
    run.description_written = false;
    archive_run("ARJ.EXE", "e " + target_dos_path());
    EXPECT_FALSE(exists(ra + "/DESC.SDI"));
    EXPECT_FALSE(run.description_written);
    // The part behind the "|" is the folder the archiver ran in: RA's folder, where the unpacked
    // files are looked for.
    EXPECT_EQ(started(), (Lines{"ARJ.EXE e " + files + "/A.ARJ file_id.diz desc.sdi|" + ra,
                                "ARJ.EXE e " + files + "/A.ARJ file_id.diz desc.sdi|" + ra}));
}

TEST_F(Import, DescSdiAloneIsImported) {
    archiver("ZOO.EXE", {{"desc.sdi", "only the sdi\n"}});  // any letter case, as DOS
    target("A.ZOO", "data");
    std::string shown = archive_run("ZOO.EXE", "e " + target_dos_path());
    EXPECT_EQ(buffer_bytes(), "only the sdi");
    EXPECT_NE(shown.find("Found DESC.SDI in file "), std::string::npos);
    EXPECT_TRUE(run.description_written);
}

// A description file without text (blanks, line ends, a Ctrl-Z and whatever
// follows it) is no description: the next one is taken, and with none the
// buffer keeps the file's old description for the listing lookup to follow.
TEST_F(Import, DescriptionFileWithoutTextCountsAsNotFound) {
    // Ctrl-Z ends the text, so words behind it don't count. Blanks and line ends alone are no
    // text, but a single "." is, and then the blank lines before it are kept in the copy. A tab
    // counts as text, unlike a blank.
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> left;
        std::string buffer;  // "" when nothing may be imported
        const char* found;
    } cases[] = {
        {"empty FILE_ID.DIZ, DESC.SDI with text", {{"FILE_ID.DIZ", ""}, {"DESC.SDI", "the sdi\r\n"}}, "the sdi", "DESC.SDI"},
        {"blank lines and Ctrl-Z", {{"FILE_ID.DIZ", "  \r\n\r\n \n\x1a"}}, "", nullptr},
        {"text only after the Ctrl-Z", {{"FILE_ID.DIZ", "\r\n\x1aNOT TEXT"}}, "", nullptr},
        {"both without text", {{"FILE_ID.DIZ", "\r\n"}, {"DESC.SDI", " "}}, "", nullptr},
        {"one character after blank lines", {{"FILE_ID.DIZ", "\r\n \r\n.\x1a"}}, "\r\n \r\n.", "FILE_ID.DIZ"},
        {"a tab is text", {{"FILE_ID.DIZ", "\t"}}, "\t", "FILE_ID.DIZ"},
    };
    target("A.ARJ", "data");
    for (const Case& c : cases) {
        archiver("ARJ.EXE", c.left);
        // Old content in the buffer shows the difference between importing nothing and importing
        // an empty text.
        write_file(buffer, "Old description\r\n");
        run.description_written = false;
        std::string shown = archive_run("ARJ.EXE", "e " + target_dos_path());
        if (c.found) {
            EXPECT_EQ(buffer_bytes(), c.buffer) << c.what;
            EXPECT_NE(shown.find(std::string("Found ") + c.found + " in file "), std::string::npos) << c.what;
        } else {
            EXPECT_EQ(buffer_bytes(), "Old description\r\n") << c.what;
            EXPECT_EQ(shown.find("Found"), std::string::npos) << c.what;
        }
        EXPECT_EQ(run.description_written, c.found != nullptr) << c.what;
        // The file is deleted even when it had no text, so it can't be taken for the next
        // archive's description.
        EXPECT_FALSE(exists(ra + "/FILE_ID.DIZ")) << c.what;
    }
}

TEST_F(Import, ArchiveWithoutDescriptionShowsOnlyTheStartLine) {
    archiver("PAK.EXE");
    target("A.PAK", "data");
    write_file(buffer, "untouched");
    std::string shown = archive_run("PAK.EXE", "e " + target_dos_path());
    // rfind with position 0 can only match at the very start, so this checks that the output
    // begins with the start line.
    EXPECT_EQ(shown.rfind("Executing: ", 0), 0u);
    EXPECT_EQ(shown.find("Found"), std::string::npos);
    EXPECT_EQ(buffer_bytes(), "untouched");
    EXPECT_FALSE(run.description_written);
}

TEST_F(Import, MissingArchiverStartsNothingButClearsStaleFiles) {
    // Files from an earlier run would describe another archive. They have to go even though no
    // archiver can be started, and nothing is shown, not even the start line.
    write_file(ra + "/FILE_ID.DIZ", "stale");
    write_file(ra + "/DESC.SDI", "stale");
    target("A.ZIP", "data");
    std::string shown = archive_run("PKUNZIP.EXE", target_dos_path());
    EXPECT_EQ(shown, "");
    EXPECT_FALSE(exists(ra + "/FILE_ID.DIZ"));
    EXPECT_FALSE(exists(ra + "/DESC.SDI"));
    EXPECT_FALSE(run.description_written);
    // The archiver works in RA's folder, but the caller must find its current folder unchanged.
    EXPECT_EQ(std::filesystem::current_path(), start_directory);
}

TEST_F(Import, LinkedDescriptionFileIsDeletedNeverFollowed) {
    write_file(dir / "secret", "private words");
    // An archive may hold a link under the expected name. Following it would copy a file from
    // outside the archive into the description, so the link itself is deleted, its target left
    // alone, and DESC.SDI taken instead.
    std::string script = "#!/bin/sh\nln -s '" + (dir / "secret") + "' FILE_ID.DIZ\nprintf 'real one' > DESC.SDI\n";
    write_file(archivers + "/PKUNZIP.EXE", script);
    chmod((archivers + "/PKUNZIP.EXE").c_str(), 0755);
    target("A.ZIP", "data");
    archive_run("PKUNZIP.EXE", target_dos_path());
    EXPECT_EQ(buffer_bytes(), "real one");
    EXPECT_FALSE(exists(ra + "/FILE_ID.DIZ"));
    EXPECT_EQ(read_file(dir / "secret"), "private words");

    // A dangling link left by an earlier run is cleared too.
    symlink((dir / "nowhere").c_str(), (ra + "/FILE_ID.DIZ").c_str());
    // Rewriting the script keeps its executable mode. It now leaves nothing, so only the clearing
    // before the start can remove the link, and exists would still see it dangling.
    write_file(archivers + "/PKUNZIP.EXE", "#!/bin/sh\n");
    archive_run("PKUNZIP.EXE", target_dos_path());
    EXPECT_FALSE(exists(ra + "/FILE_ID.DIZ"));
}

TEST_F(Import, TailThatWouldBeCutIsNotStarted) {
    archiver("ARJ.EXE", {{"FILE_ID.DIZ", "described"}});
    // The arguments and " file_id.diz desc.sdi" (21) must fit a command tail (126
    // characters on DOS, a whole text on the host).
    std::size_t room = platform::command_tail_limit - 21;
    // "e " takes two characters, so room - 2 fills the tail exactly and room - 1 is one too many.
    // On DOS room is 126 - 21 = 105, which makes 103 and 104 x's.
    std::string fits(room - 2, 'x'), too_long(room - 1, 'x');
    archive_run("ARJ.EXE", "e " + fits);
    EXPECT_EQ(started().size(), 1u);
    EXPECT_EQ(buffer_bytes(), "described");
    run.description_written = false;
    archive_run("ARJ.EXE", "e " + too_long);
    // The log still holds only the first start: a tail that is too long is refused whole, not
    // shortened.
    EXPECT_EQ(started().size(), 1u);
    EXPECT_FALSE(run.description_written);
}

TEST_F(Import, TheTargetsPathReachesTheArchiverWholeOrNotAtAll) {
    // Records each argument in brackets, so that a split or a cut shows.
    write_file(archivers + "/ARJ.EXE", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done >> '" + log + "'\necho >> '" + log + "'\n");
    chmod((archivers + "/ARJ.EXE").c_str(), 0755);
    // A folder whose path with "e " reaches 110 characters: a DOS tail cut at 126
    // would end inside a name put there.
    std::string deep = files + "/" + std::string(108 > files.size() + 1 ? 108 - files.size() - 1 : 1, 'd');
    std::filesystem::create_directories(deep);
    // With "/" and ".arj" the path comes to exactly 255 characters. It still fits a text by
    // itself, but not with "e " and the two file names around it.
    std::string long_name(250 - deep.size(), 'n');
    struct Case {
        std::string folder, name;
        bool started;
    } cases[] = {
        {files, "Star Trader v2.1.arj", true},
        {files, std::string(150, 'L') + ".arj", true},
        {deep, long_name + ".arj", false},  // with the area's path the tail would pass a text's length
        {deep, "a name whose cut names another file.arj", true},
    };
    for (const Case& c : cases) {
        // The log is appended to, so it must go before each case for the count of starts to be
        // this case's own.
        std::filesystem::remove(log);
        target_in(c.folder, c.name);
        // The file that a DOS tail's cut at 126 characters would name exists too.
        std::string cut = (c.folder + "/" + c.name).substr(0, 126 - 2);
        // Only when the cut reaches into the name; otherwise it would name the folder. With a
        // 108-character folder the last case is cut to "a name whose cu", and an archiver given
        // that path would open the wrong file.
        if (cut.size() > c.folder.size() + 1) write_file(cut, "other");
        run_target_archiver(Text("ARJ.EXE"), "e ");
        if (!c.started) {
            EXPECT_TRUE(started().empty()) << c.name;
            continue;
        }
        ASSERT_EQ(started().size(), 1u) << c.name;
        // The path arrives as a single argument even with blanks in it: "Star Trader v2.1.arj"
        // must not become three.
        EXPECT_EQ(started()[0], "[e][" + c.folder + "/" + c.name + "][file_id.diz][desc.sdi]") << c.name;
    }
}

TEST_F(Import, CompanionWithEditorAndWithout) {
    archiver("EDIT.EXE");
    set_config_text(run.config.editor_name, dos(archivers + "/EDIT.EXE"));
    write_file(files + "/A.ADS", "");
    // Unlike a FILE_ID.DIZ without text, an empty companion does replace the old description, and
    // it counts as written.
    write_file(buffer, "old");
    use_companion_file(dos(files + "/A.ADS"), true);
    EXPECT_EQ(buffer_bytes(), "");  // an empty companion empties the buffer
    EXPECT_TRUE(run.description_written);
    // The editor gets the buffer's path and runs in the folder the test started from, not in RA's
    // folder as the archivers do.
    EXPECT_EQ(started(), Lines{"EDIT.EXE " + buffer + "|" + start_directory});

    set_config_text(run.config.editor_name, "");
    write_file(files + "/A.SDA", "sda line\r\n");
    use_companion_file(dos(files + "/A.SDA"), false);
    EXPECT_EQ(buffer_bytes(), "sda line");
    // Still the one start from before: with no editor name set, the companion is copied and
    // nothing is run.
    EXPECT_EQ(started().size(), 1u);
}

}  // namespace
