// TAGWRITE run as the file manager runs it: a real process, RA's folder, a BIOS
// data area file, and the keys read back from its ring.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shared/config_block.h"
#include "tests/support/test_support.h"

using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

namespace {

using test_support::boot_state_bda;
using Keys = std::vector<std::uint16_t>;

// Every run is a new process, so what one pass leaves for the next lies in files: the marker, the
// description buffer and the data area. The tests set these up, run the program once or twice, and
// read them back.
class TagwriteRun : public ::testing::Test, protected test_support::TagwriteInstall {
protected:
    // The target only has to exist under a picture's name; its content is no GIF.
    void SetUp() override { write_file(area + "/PIC.GIF", "not really a picture"); }

    // The configuration is a block appended to the program file itself. A test that leaves this
    // call out runs an unconfigured program.
    void configure() { append_block(program); }
    static void append_block(const std::string& path) { test_support::append_config_block_to(path); }

    // This overload lets a test choose the RA value, for an empty one or a different spelling of
    // the folder.
    test_support::RunResult tagwrite(const std::vector<std::string>& arguments, const std::string& ra_value) {
        return test_support::run(program, arguments, {"RA=" + ra_value, "TAGWRIGHT_BDA=" + bda});
    }
    // The overload above hides the inherited function of the same name, so it is passed on by
    // hand.
    test_support::RunResult tagwrite(const std::vector<std::string>& arguments) {
        return TagwriteInstall::tagwrite(arguments);
    }
    test_support::RunResult for_pic() { return tagwrite({area + "/PIC.GIF", "3"}); }

    void set_bda_byte(int offset, char value) {
        // This local area is the content of the data area file and hides the fixture's area, which
        // is a folder. The whole file is read and written back, so its length stays the same.
        std::string area = read_file(bda);
        area[offset] = value;
        write_file(bda, area);
    }
};

// Alt-B, Enter, and Alt-F3 for the hotkey number 3 that for_pic passes.
const Keys pass_one_keys{0x3000, 0x1C0D, 0x6A00};

TEST_F(TagwriteRun, PassOneAsksForTheDescriptionAndLeavesTheMarker) {
    configure();
    write_file(buffer, "stale description");
    auto result = for_pic();
    EXPECT_EQ(result.exit_code, 0);
    // A buffer left over from an earlier file must go, or the second pass would take its text for
    // this file's description.
    EXPECT_FALSE(test_support::exists(buffer));
    ASSERT_TRUE(test_support::exists(marker));
    EXPECT_EQ(read_file(marker), "");
    std::string area = read_file(bda);
    // The length is given because the bytes hold NULs. Each key is stored low byte first, so 3000h
    // appears as 00 30.
    EXPECT_EQ(area.substr(0x1E, 6), std::string("\x00\x30\x0D\x1C\x00\x6A", 6));
    EXPECT_EQ(area[0x1C], 0x24);
    EXPECT_EQ(waiting_keys(), pass_one_keys);
}

TEST_F(TagwriteRun, PassTwoWithThePlaceholderEmptiesTheBufferAndMovesOn) {
    configure();
    for_pic();
    // Takes away the first pass's keys, so that what is read below comes from the second pass
    // alone.
    empty_ring();
    write_file(buffer, "PIC.GIF      \r\n");
    auto result = for_pic();
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_FALSE(test_support::exists(marker));
    EXPECT_EQ(read_file(buffer), "");
    // Down moves to the next file and Alt-F3 starts the program again for it.
    EXPECT_EQ(waiting_keys(), (Keys{0x5000, 0x6A00}));
}

// The counterpart of the placeholder case: a text that someone wrote is kept byte for byte, and
// the keys move on all the same.
TEST_F(TagwriteRun, PassTwoWithAnExistingDescriptionLeavesTheBufferAlone) {
    configure();
    for_pic();
    empty_ring();
    write_file(buffer, "A fine picture\r\nof a cat\r\n");
    for_pic();
    EXPECT_EQ(read_file(buffer), "A fine picture\r\nof a cat\r\n");
    EXPECT_EQ(waiting_keys(), (Keys{0x5000, 0x6A00}));
}

// The marker alone does not make a second pass. Without a buffer there is no description to judge,
// so the run asks for it again.
TEST_F(TagwriteRun, MarkerWithoutBufferFallsBackToPassOne) {
    configure();
    write_file(marker, "");
    EXPECT_EQ(for_pic().exit_code, 0);
    EXPECT_TRUE(test_support::exists(marker));
    EXPECT_EQ(waiting_keys(), pass_one_keys);
}

TEST_F(TagwriteRun, RingWrapsAndWaitingKeysStayInFront) {
    configure();
    std::string area = read_file(bda);
    area[0x1A] = 0x3A;  // one key typed by the sysop is waiting in slot 3A
    area[0x3A] = 0x20;
    area[0x3B] = 0x39;
    // The tail stands on the last slot, so Alt-B goes to 3Ch, Enter to 1Eh and Alt-F3 to 20h,
    // which leaves the tail at 22h.
    area[0x1C] = 0x3C;
    write_file(bda, area);
    for_pic();
    area = read_file(bda);
    EXPECT_EQ(area.substr(0x3C, 2), std::string("\x00\x30", 2));
    EXPECT_EQ(area.substr(0x1E, 4), std::string("\x0D\x1C\x00\x6A", 4));
    EXPECT_EQ(area[0x1C], 0x22);
    EXPECT_EQ(waiting_keys(), (Keys{0x3920, 0x3000, 0x1C0D, 0x6A00}));
}

TEST_F(TagwriteRun, HotkeyNumberChoosesTheAltFunctionKey) {
    configure();
    tagwrite({area + "/PIC.GIF", "5"});
    EXPECT_EQ(waiting_keys(), (Keys{0x3000, 0x1C0D, 0x6C00}));
}

TEST_F(TagwriteRun, CtrlAltResetsWithoutLookingAtArgumentsOrBlock) {
    write_file(buffer, "x");
    write_file(marker, "");
    // 0Ch is Ctrl (04h) and Alt (08h) together.
    set_bda_byte(0x17, 0x0C);
    std::string bda_before = read_file(bda);
    auto result = tagwrite({});  // no arguments and no block: neither is looked at
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_FALSE(test_support::exists(buffer));
    EXPECT_FALSE(test_support::exists(marker));
    // A reset pushes no keys, so the file manager is not driven any further.
    EXPECT_EQ(read_file(bda), bda_before);
    EXPECT_EQ(result.output, "");

    set_bda_byte(0x17, 0x0F);  // Ctrl+Alt+Shift is a reset too
    write_file(marker, "");
    tagwrite({});
    EXPECT_FALSE(test_support::exists(marker));
}

// Each failure must stop before anything is touched: the buffer keeps its text, no marker appears
// and the data area stays as it was.
TEST_F(TagwriteRun, StartupFailuresShowTheFatalScreenAndChangeNothing) {
    const std::string title = "The Tagwright 1.00 for RA 2\n";
    std::string separator;
    for (int i = 0; i < 77; ++i) separator += "\u2500";
    const std::string ra_text =
        "For TAGWRIGHT to work, you must have your RA environment set\n  Ex. SET RA=C:\\RA";
    const std::string no_block = "Please run TWCONFIG.EXE to configure Tagwright!!!";
    const std::string bad = "Incorrect Parameters.  Read documentation for details";
    struct Case {
        bool configured;
        std::string ra_value;
        std::vector<std::string> arguments;
        std::string message;
    };
    const std::string pic = area + "/PIC.GIF";
    // Hotkey numbers run from 1 to 5. 256 is refused because its low eight bits are 0, and 3x
    // because something follows the digit.
    const Case cases[] = {
        {true, "", {pic, "3"}, ra_text},         {false, ra, {pic, "3"}, no_block}, {true, ra, {pic, "0"}, bad},
        {true, ra, {pic, "6"}, bad},             {true, ra, {pic, "x"}, bad},       {true, ra, {pic}, bad},
        {true, ra, {}, bad},                     {true, ra, {pic, "3x"}, bad},      {true, ra, {pic, "256"}, bad},
    };
    write_file(buffer, "kept");
    std::string bda_before = read_file(bda);
    for (const Case& c : cases) {
        // The block becomes part of the program file, so each case starts from a fresh copy that
        // is configured or not.
        TempDir fresh;
        std::string exe = fresh / "TAGWRITE.EXE";
        std::filesystem::copy_file(test_support::bin_dir() + "/TAGWRITE.EXE", exe);
        if (c.configured) append_block(exe);
        // The line feed on standard input is the Enter that the screen waits for.
        auto result = test_support::run(exe, c.arguments, {"RA=" + c.ra_value, "TAGWRIGHT_BDA=" + bda}, "\n");
        // The fatal screen still ends with exit code 0, so the output is what tells a failure from
        // a normal run.
        EXPECT_EQ(result.exit_code, 0) << c.message;
        EXPECT_EQ(result.output, title + separator + "\n\u25A0 " + c.message + "\n\u25A0 Press <ENTER> to exit.\n")
            << c.ra_value << " " << c.arguments.size();
        EXPECT_EQ(read_file(buffer), "kept");
        EXPECT_FALSE(test_support::exists(marker));
        EXPECT_EQ(read_file(bda), bda_before);
    }
    // End of input counts as Enter.
    auto result = test_support::run(program, {pic, "3"}, {"RA=" + ra, "TAGWRIGHT_BDA=" + bda}, "");
    // The fixture's own program was never configured here, so this run reaches the fatal screen
    // too, this time with nothing to read.
    EXPECT_EQ(result.exit_code, 0);
}

TEST_F(TagwriteRun, HotkeyNumberKeepsItsLowEightBitsAfterLeadingBlanks) {
    configure();
    tagwrite({area + "/PIC.GIF", "  5"});
    EXPECT_EQ(waiting_keys(), (Keys{0x3000, 0x1C0D, 0x6C00}));
    empty_ring();
    // Starts the second number from the first pass again.
    std::filesystem::remove(marker);
    tagwrite({area + "/PIC.GIF", "258"});  // 258 is 102h: Alt-F2
    EXPECT_EQ(waiting_keys(), (Keys{0x3000, 0x1C0D, 0x6900}));
}

TEST_F(TagwriteRun, RaWithOrWithoutTrailingSlashNamesTheSameFolder) {
    configure();
    // The marker is looked for at the path without the extra slash, so both spellings have to lead
    // to one place.
    tagwrite({area + "/PIC.GIF", "3"}, ra + "/");
    EXPECT_TRUE(test_support::exists(marker));
}

TEST_F(TagwriteRun, CtrlShiftRunsTheConfigurationProgramFirst) {
    // A stand-in for TWCONFIG.EXE that saves a block, the way TWCONFIG does on a first run.
    write_file(dir / "block.bin", test_support::config_block_bytes(creation_config_block()));
    // The script logs each call, writes the program and the block to a new file and renames that
    // over the old one. Linux refuses to write to a program file while it is running, whereas a
    // rename leaves the running copy alone.
    write_file(dir / "bin/TWCONFIG.EXE",
               "#!/bin/sh\necho ran >> \"" + dir.path() + "/twconfig.log\"\n"
               "cat \"" + program + "\" \"" + dir.path() + "/block.bin\" > \"" + program + ".new\"\n"
               "chmod 755 \"" + program + ".new\"\nmv \"" + program + ".new\" \"" + program + "\"\n");
    // Without the execute bit the script could not be started as a program.
    chmod((dir / "bin/TWCONFIG.EXE").c_str(), 0755);
    set_bda_byte(0x17, 0x06);  // Ctrl and left Shift
    auto result = for_pic();
    EXPECT_EQ(result.exit_code, 0);
    // One line in the log means that the program ran exactly once.
    EXPECT_EQ(read_file(dir / "twconfig.log"), "ran\n");
    EXPECT_EQ(waiting_keys(), pass_one_keys);  // it went on with the block just written

    // Without a saved block the "run TWCONFIG" screen follows.
    TagwriteRun::TearDown();
    // The script has put a block into the program, so a clean copy has to replace it before the
    // refusal can be tested.
    std::filesystem::copy_file(test_support::bin_dir() + "/TAGWRITE.EXE", program,
                               std::filesystem::copy_options::overwrite_existing);
    write_file(dir / "bin/TWCONFIG.EXE", "#!/bin/sh\nexit 0\n");
    std::filesystem::remove(marker);
    auto refused = test_support::run(program, {area + "/PIC.GIF", "3"}, {"RA=" + ra, "TAGWRIGHT_BDA=" + bda}, "\n");
    EXPECT_NE(refused.output.find("Please run TWCONFIG.EXE to configure Tagwright!!!"), std::string::npos);
    EXPECT_FALSE(test_support::exists(marker));
}

// A run without a data area file makes one, and its keys land as in an empty ring.
TEST_F(TagwriteRun, MissingAreaFileIsCreatedInBootState) {
    configure();
    std::filesystem::remove(bda);
    auto result = test_support::run(program, {area + "/PIC.GIF", "3"}, {"RA=" + ra, "TAGWRIGHT_BDA=" + bda});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(waiting_keys(), pass_one_keys);
    EXPECT_EQ(read_file(bda).size(), 256u);
}

// Only a missing file or one of exactly 256 bytes is a BIOS data area. Anything
// else the variable names by mistake is refused with a message and left as it is.
TEST_F(TagwriteRun, WhatIsNoBiosDataAreaIsRefusedAndLeftAlone) {
    configure();
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case files[] = {
        {"short", boot_state_bda().substr(0, 0x18)},
        {"long", boot_state_bda() + "x"},
        {"a text file", "Dear sysop,\nthese are my notes.\n"},
        {"empty", ""},
    };
    for (const Case& c : files) {
        write_file(bda, c.bytes);
        auto result = for_pic();
        // Exit code 1 sets this refusal apart from the fatal screens, which end with 0.
        EXPECT_EQ(result.exit_code, 1) << c.what;
        EXPECT_NE(result.output.find("TAGWRIGHT_BDA"), std::string::npos) << c.what << ": " << result.output;
        EXPECT_EQ(read_file(bda), c.bytes) << c.what;
        EXPECT_FALSE(test_support::exists(marker)) << c.what;
    }
    std::filesystem::remove(bda);
    // Opening a FIFO to read waits for a writer, and there is none here. The run therefore gets a
    // time limit, and the check on timed_out shows that the program did not open it and hang.
    ASSERT_EQ(mkfifo(bda.c_str(), 0644), 0);
    auto fifo = test_support::run(program, {area + "/PIC.GIF", "3"}, {"RA=" + ra, "TAGWRIGHT_BDA=" + bda}, "",
                                  "", 20);
    EXPECT_FALSE(fifo.timed_out);
    EXPECT_EQ(fifo.exit_code, 1);
    std::filesystem::remove(bda);
    std::filesystem::create_directories(bda);
    EXPECT_EQ(for_pic().exit_code, 1);
}

// A companion that is no plain file is no companion: a FIFO must not block the
// run, a link to /dev/zero must not feed it forever, a folder is not read.
TEST_F(TagwriteRun, ACompanionThatIsNoPlainFileIsPassedOver) {
    configure();
    // GAME.ADS below shares this file's stem, which makes it the companion.
    write_file(area + "/GAME.LHA", std::string(64, '\0'));
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing. They return
        // void, which ASSERT_EQ requires.
        void (*make)(const std::string& path);
    };
    const Case cases[] = {
        {"FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); }},
        {"link to /dev/zero", [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); }},
        {"folder", [](const std::string& path) { std::filesystem::create_directories(path); }},
    };
    std::vector<std::string> game{area + "/GAME.LHA", "3"}, environment{"RA=" + ra, "TAGWRIGHT_BDA=" + bda};
    for (const Case& c : cases) {
        std::string companion = area + "/GAME.ADS";
        // Clears what the case before left under the same name; remove_all also copes with a
        // folder and removes a link without following it.
        std::filesystem::remove_all(companion);
        c.make(companion);
        // Puts the ring back to its boot state, since the case before left two keys waiting.
        write_file(bda, boot_state_bda());
        ASSERT_EQ(tagwrite(game).exit_code, 0);  // the first run asks for the description
        empty_ring();
        write_file(buffer, "GAME.LHA     \r\n");  // the placeholder: the second run describes
        // The time limit turns a blocked or endless read into a failed check instead of a test
        // that never ends.
        auto result = test_support::run(program, game, environment, "", "", 20);
        EXPECT_FALSE(result.timed_out) << c.what;
        EXPECT_EQ(result.exit_code, 0) << c.what << ": " << result.output;
        // The run has to move on to the next file just as it does without a companion.
        EXPECT_EQ(waiting_keys(), (Keys{0x5000, 0x6A00})) << c.what;
        // The program must not have put a plain file in its place either. The check follows links,
        // and /dev/zero is a device, so the link case passes as well.
        EXPECT_FALSE(std::filesystem::is_regular_file(companion)) << c.what;
    }
}

}  // namespace
