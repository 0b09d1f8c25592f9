// One file's description for an upload processor: filemgr --describe against
// what a walk writes, its JSON read by a real JSON parser, and uploads meant to
// harm it.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/filemgr/listing_file.h"
#include "tools/filemgr/witness.h"

using test_support::RunResult;
using test_support::TempDir;
using test_support::read_file;
using test_support::write_file;

namespace {

// The smallest header that says 640x480 in 256 colours, with no picture behind it. The sizes are
// little-endian words: 80h 02h is 0280h = 640, and E0h 01h is 01E0h = 480. The low three bits of
// F7h are 7, which gives 2^(7+1) = 256 colours. The length 13 has to be given, because the text
// holds zero bytes at which a plain string would end.
std::string gif_640x480x256() {
    return std::string("GIF89a\x80\x02\xE0\x01\xF7\x00\x00", 13) + std::string(16, '\0');
}

// Goes through a shell because "command -v" is built into the shell and is no program of its own.
bool have(const char* tool) { return test_support::run("/bin/sh", {"-c", std::string("command -v ") + tool}).exit_code == 0; }

// Splits at line feeds. A line feed at the very end adds no empty line, so "a\nb\n" gives a and b,
// and empty output gives no lines at all, which equals an empty description.
std::vector<std::string> lines_of(const std::string& output) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < output.size()) {
        std::size_t end = output.find('\n', at);
        // A last line without a line feed still counts; at then becomes size + 1, which ends the
        // loop.
        if (end == std::string::npos) end = output.size();
        lines.push_back(output.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// Gives each test a folder of its own with a configured copy of TAGWRITE.EXE and an empty TMPDIR,
// so that whatever a call leaves behind shows up in left_in_tmp().
class Describe : public ::testing::Test {
protected:
    TempDir root;
    // Both paths are built from root, which therefore has to stay declared before them.
    std::string tagwrite = root / "TAGWRITE.EXE", tmp = root / "tmp";

    void SetUp() override {
        // twsetup is run on this copy, so the settings don't go into the built program that other
        // tests use.
        std::filesystem::copy_file(test_support::bin_dir() + "/TAGWRITE.EXE", tagwrite);
        chmod(tagwrite.c_str(), 0755);
        std::filesystem::create_directory(tmp);
        // Drive T is no real folder here: environment() maps it to the folder of the built
        // programs, where the archivers are to be found. Runs that leave out that environment
        // don't get the mapping.
        RunResult set = test_support::run(test_support::bin_dir() + "/twsetup", {"--archivers", "T:\\", tagwrite});
        ASSERT_EQ(set.exit_code, 0) << set.output;
    }

    // Settings in the form NAME=value. RA and TAGWRIGHT_BDA are left blank so that values from the
    // tester's own shell don't reach the programs.
    std::vector<std::string> environment() const {
        return {"RA=", "TAGWRIGHT_BDA=", "TAGWRIGHT_DRIVE_T=" + test_support::bin_dir(), "TMPDIR=" + tmp};
    }

    // The fixed options go in front, so a "--" or a file name among the caller's arguments can't
    // swallow them. An empty program means the configured copy.
    RunResult describe(std::vector<std::string> arguments, const std::string& program = "") {
        arguments.insert(arguments.begin(), {"--describe", "--tagwrite", program.empty() ? tagwrite : program});
        return test_support::run(test_support::bin_dir() + "/filemgr", arguments, environment());
    }

    // Without --describe filemgr works through the whole area and writes its FILES.BBS, so hand it
    // a copy when the original is still needed.
    RunResult walk(const std::string& area) {
        return test_support::run(test_support::bin_dir() + "/filemgr", {"--tagwrite", tagwrite, area}, environment());
    }

    // Starts filemgr --describe with these arguments in the background, its
    // output thrown away; the child's process id.
    pid_t start_describe(const std::vector<std::string>& arguments) const {
        // Output still buffered at the fork would exist in both processes, and the child's freopen
        // would write it out a second time.
        std::fflush(stdout);
        pid_t child = fork();
        if (child == 0) {
            for (const std::string& setting : environment()) {
                std::size_t equals = setting.find('=');
                // Nothing after the equals sign means that the variable is removed: in "RA=" the
                // sign stands at 2 and the size is 3, so RA is unset.
                if (equals + 1 == setting.size()) unsetenv(setting.substr(0, equals).c_str());
                else setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
            }
            // _exit leaves without running the test program's exit handlers or flushing its
            // buffers in the child.
            if (!freopen("/dev/null", "wb", stdout) || !freopen("/dev/null", "wb", stderr)) _exit(126);
            std::string program = test_support::bin_dir() + "/filemgr";
            // The pointers borrow from program and arguments, which both live until execv; the
            // list must end with a null pointer.
            std::vector<const char*> argv{program.c_str(), "--describe"};
            for (const std::string& argument : arguments) argv.push_back(argument.c_str());
            argv.push_back(nullptr);
            execv(program.c_str(), const_cast<char* const*>(argv.data()));
            // Reached only when execv fails, since a successful call doesn't return.
            _exit(127);
        }
        // The caller has to waitpid for this child, both to learn its exit status and to leave no
        // zombie.
        return child;
    }

    // Waits up to 20 s until TMPDIR holds count folders.
    bool wait_for_folders(std::size_t count) const {
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Stops as soon as there are enough folders, so the 20 seconds are spent only when
        // something is wrong.
        while (left_in_tmp().size() < count && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Asks for the exact number: a folder too many fails just as one too few does.
        return left_in_tmp().size() == count;
    }

    // What the programs left in TMPDIR.
    std::vector<std::string> left_in_tmp() const { return test_support::names_in(tmp); }
};

// Every file's description as the walked FILES.BBS holds it, read back by the
// stand-in's own listing rules.
std::vector<filemgr::Description> walked_descriptions(const std::string& area, const std::vector<std::string>& names) {
    std::string tail;
    std::vector<filemgr::Description> descriptions;
    std::set<std::string> on_disk(names.begin(), names.end());
    filemgr::parse_listing(filemgr::split_lines(read_file(area + "/FILES.BBS"), tail), tail, names, descriptions, nullptr,
                           &on_disk);
    // The caller reads these by position: entry i belongs to names[i], and an empty entry means no
    // description.
    return descriptions;
}

// Mixes names that are hard to pass on or to list: blanks, a UTF-8 letter and a leading dash. Some
// files are described by FILES.BBS, while the ZIP and the sunset picture have no line there and
// must be described by their contents.
void make_long_name_area(const std::string& area) {
    std::filesystem::create_directory(area);
    std::string diz = area + "/FILE_ID.DIZ";
    write_file(diz, "CAFE DEL MAR demo\r\nA sunny tune\r\n");
    // Packing from inside the area stores the member without a path. The loose FILE_ID.DIZ is then
    // removed so that it doesn't count as a file of the area.
    test_support::run("/bin/sh", {"-c", "cd '" + area + "' && zip -q 'Caf\xC3\xA9 del Mar.zip' FILE_ID.DIZ && rm FILE_ID.DIZ"});
    write_file(area + "/sunset photo.gif", gif_640x480x256());
    write_file(area + "/release notes.txt", "notes\r\n");
    write_file(area + "/-rf.txt", "dash\r\n");
    write_file(area + "/old.gif", gif_640x480x256());
    write_file(area + "/FILES.BBS",
               "; Files area\r\n"
               "\"release notes.txt\" The release notes\r\n"
               "old.gif      A picture of old\r\n"
               "-rf.txt      Not an option\r\n");
}

}  // namespace

TEST_F(Describe, PrintsForEveryFileWhatAWalkWritesForIt) {
    for (const char* tool : {"zip", "arj", "arc", "jlha", "convert", "sox", "unzip", "nomarch", "lhasa"})
        if (!have(tool)) GTEST_SKIP() << tool << " is missing; tools/setup.sh installs it";
    std::string sample = root / "sample", long_names = root / "long";
    ASSERT_EQ(test_support::run(test_support::bin_dir() + "/make_sample_area", {sample}).exit_code, 0);
    make_long_name_area(long_names);
    for (const std::string& area : {sample, long_names}) {
        // The walk changes its FILES.BBS, so it gets a copy; the single calls below read the
        // untouched original and must reach the same result on their own.
        std::string walked = area + "-walked";
        std::filesystem::copy(area, walked);
        RunResult walked_run = walk(walked);
        ASSERT_EQ(walked_run.exit_code, 0) << walked_run.output;
        std::vector<std::string> names;
        for (const std::string& name : test_support::names_in(area))
            if (name != "FILES.BBS") names.push_back(name);
        std::vector<filemgr::Description> expected = walked_descriptions(walked, names);
        std::string before = read_file(area + "/FILES.BBS");
        for (std::size_t i = 0; i < names.size(); ++i) {
            RunResult one = describe({"--listing", area + "/FILES.BBS", area + "/" + names[i]});
            // Exit code 1 stands for a file without a description, which is an ordinary outcome
            // here and not a failure of the run.
            EXPECT_EQ(one.exit_code, expected[i].empty() ? 1 : 0) << names[i] << "\n" << one.output;
            EXPECT_EQ(lines_of(one.output), expected[i]) << names[i];
        }
        EXPECT_EQ(read_file(area + "/FILES.BBS"), before);
    }
    // Without --listing no FILES.BBS is read: a file described only there has none.
    RunResult unlisted = describe({sample + "/NEWUSER.DOC"});
    EXPECT_EQ(unlisted.exit_code, 1) << unlisted.output;
    EXPECT_EQ(unlisted.output, "");
    // The message is evaluated only when the check fails, and then the list has a first entry; the
    // same form is used in the tests below.
    EXPECT_TRUE(left_in_tmp().empty()) << left_in_tmp().front();
}

TEST_F(Describe, JsonIsValidForNamesWithBlanksQuotesUtf8AndControlBytes) {
    if (!have("python3")) GTEST_SKIP() << "python3 is missing";
    std::string area = root / "area";
    std::filesystem::create_directory(area);
    std::vector<std::string> names{"with blank.gif", "say \"hi\".gif", "Caf\xC3\xA9.gif", "tab\tname.gif", "bad\xFF.gif", "plain.txt"};
    std::vector<std::string> arguments{"--format", "json"};
    for (const std::string& name : names) {
        // Every file gets the same picture bytes, plain.txt too, so a difference in the results
        // comes from the name alone.
        write_file(area + "/" + name, gif_640x480x256());
        arguments.push_back(area + "/" + name);
    }
    RunResult json = describe(arguments);
    EXPECT_EQ(json.exit_code, 1) << json.output;  // some names cannot be given to TAGWRITE
    std::string out = root / "out.json";
    // The captured output can hold messages ahead of the JSON, so the text is cut at the first
    // opening bracket.
    write_file(out, json.output.substr(json.output.find('[')));
    // Each object as "name|source|lines" on a line of its own, read by Python's parser.
    RunResult read = test_support::run(
        "python3", {"-c",
                    "import json,sys\n"
                    "for o in json.load(open(sys.argv[1], encoding='utf-8')):\n"
                    "    print(repr(o['name']) + '|' + o['source'] + '|' + '/'.join(o['lines']))\n",
                    out});
    ASSERT_EQ(read.exit_code, 0) << read.output << json.output;
    EXPECT_EQ(read.output,
              "'with blank.gif'|picture|[640x480x256]\n"
              "'say \"hi\".gif'|none|\n"
              "'Café.gif'|picture|[640x480x256]\n"
              "'tab\\tname.gif'|none|\n"
              "'bad\xEF\xBF\xBD.gif'|none|\n"  // a stray byte reads as U+FFFD
              "'plain.txt'|none|\n");
}

TEST_F(Describe, HostileUploadsEndWithOneOrTwoAndLeaveNothingBehind) {
    std::string area = root / "area";
    std::filesystem::create_directory(area);
    write_file(area + "/FILES.BBS", "GAME.ZIP     Kept as it is\r\n");
    std::string outside = root / "secret";
    write_file(outside, "not for the description\r\n");
    // A ZIP whose FILE_ID.DIZ is a link to a file outside.
    if (have("zip")) {
        // The link itself is packed, not the text it points to; unpacking it and following it
        // would bring the outside file into the description.
        symlink(outside.c_str(), (root / "FILE_ID.DIZ").c_str());
        test_support::run("/bin/sh", {"-c", "cd '" + root.path() + "' && zip -q --symlinks '" + area + "/link.zip' FILE_ID.DIZ"});
    }
    // Opening a pipe that has no writer for reading normally blocks, so this name must be turned
    // down by its file type.
    mkfifo((area + "/pipe.gif").c_str(), 0600);
    std::string sparse = area + "/huge.zip";
    write_file(sparse, "PK\x03\x04");
    // 4LL << 30 is 4294967296 bytes, one more than 32 bits can hold. The file is sparse and takes
    // up hardly any disk space.
    ASSERT_EQ(truncate(sparse.c_str(), 4LL << 30), 0);
    write_file(area + "/-rf.gif", gif_640x480x256());
    // A name that would break a line of FILES.BBS or of the output.
    write_file(area + "/two\nlines.gif", gif_640x480x256());
    std::string listing_before = read_file(area + "/FILES.BBS");
    std::set<std::string> names_before;
    for (const std::string& name : test_support::names_in(area)) names_before.insert(name);

    // said is a piece of the expected output; an empty one is found in any output and so checks
    // nothing.
    struct Case {
        std::vector<std::string> arguments;
        int exit_code;
        const char* said;
    } cases[] = {
        {{area + "/link.zip"}, 1, ""},
        {{area + "/pipe.gif"}, 2, "is not a regular file"},
        {{area + "/huge.zip"}, 1, ""},
        {{area + "/missing.zip"}, 2, "No such file or directory"},
        {{area}, 2, "is not a regular file"},
        {{"-rf.gif"}, 2, "unknown option"},
        {{"--", area + "/-rf.gif"}, 0, ""},
        {{area + "/two\nlines.gif"}, 1, "two\\x0Alines.gif holds a control character"},
    };
    for (const Case& c : cases) {
        RunResult run = describe(c.arguments);
        EXPECT_EQ(run.exit_code, c.exit_code) << c.arguments.back() << "\n" << run.output;
        EXPECT_NE(run.output.find(c.said), std::string::npos) << c.arguments.back() << "\n" << run.output;
        // The text of the outside file must not turn up for any of the uploads, not just for the
        // link.
        EXPECT_EQ(run.output.find("not for the description"), std::string::npos) << run.output;
        EXPECT_TRUE(left_in_tmp().empty()) << c.arguments.back() << ": " << left_in_tmp().front();
    }
    EXPECT_EQ(read_file(area + "/FILES.BBS"), listing_before);
    std::set<std::string> names_after;
    for (const std::string& name : test_support::names_in(area)) names_after.insert(name);
    // Compared as sets, so the order of the folder listing doesn't matter: no call may add, rename
    // or remove a file beside the uploads.
    EXPECT_EQ(names_after, names_before);
}

TEST_F(Describe, ItsPrivateFolderGoesAtTheTimeLimitAndOnSigterm) {
    std::string slow = root / "slow/TAGWRITE.EXE";
    std::filesystem::create_directory(root / "slow");
    // A shell script stands in for TAGWRITE and sleeps far beyond the one second allowed below.
    write_file(slow, "#!/bin/sh\nsleep 30\n");
    chmod(slow.c_str(), 0755);
    std::string file = root / "PIC.GIF";
    write_file(file, gif_640x480x256());

    RunResult limited = describe({"--time-limit", "1", file}, slow);
    EXPECT_EQ(limited.exit_code, 1) << limited.output;
    EXPECT_NE(limited.output.find("did not end within 1 seconds"), std::string::npos) << limited.output;
    EXPECT_TRUE(left_in_tmp().empty()) << left_in_tmp().front();

    pid_t child = start_describe({"--tagwrite", slow, file});
    // Before the folder exists there would be nothing to clean up, and the signal would prove
    // nothing.
    EXPECT_TRUE(wait_for_folders(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    // WIFEXITED demands that filemgr caught the signal and ended by itself; a process killed by
    // SIGTERM would not pass, whatever it had left behind.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << status;
    EXPECT_TRUE(left_in_tmp().empty()) << left_in_tmp().front();
}

// A call that starts while another runs neither takes nor sweeps away the other's
// folder, and each removes only its own.
TEST_F(Describe, TwoCallsAtOnceKeepAFolderEachAndLeaveNone) {
    std::string slow = root / "slow/TAGWRITE.EXE";
    std::filesystem::create_directory(root / "slow");
    // Three seconds keep the first call running while the second one and the quick one start.
    write_file(slow, "#!/bin/sh\nsleep 3\n");
    chmod(slow.c_str(), 0755);
    std::string file = root / "PIC.GIF";
    write_file(file, gif_640x480x256());

    pid_t first = start_describe({"--tagwrite", slow, file});
    ASSERT_TRUE(wait_for_folders(1));
    // Noted while only the first call runs, so that its folder can be recognised by name later.
    std::vector<std::string> first_folder = left_in_tmp();
    pid_t second = start_describe({"--tagwrite", slow, file});
    EXPECT_TRUE(wait_for_folders(2)) << "the second call took the first one's folder";
    // A quick call in between: described, and both running calls keep their folders.
    RunResult quick = describe({file});
    EXPECT_EQ(quick.exit_code, 0) << quick.output;
    EXPECT_EQ(lines_of(quick.output), std::vector<std::string>{"[640x480x256]"}) << quick.output;
    std::vector<std::string> during = left_in_tmp();
    // Two, not three: the quick call has already removed its own folder.
    EXPECT_EQ(during.size(), 2u);
    EXPECT_NE(std::find(during.begin(), during.end(), first_folder.front()), during.end());
    // Both children must have ended before TMPDIR is looked at, or their folders would rightly
    // still be there.
    for (pid_t child : {first, second}) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;  // the stand-in leaves no keys
    }
    EXPECT_TRUE(left_in_tmp().empty()) << left_in_tmp().front();
}

// Lines of code page 437 come out as FILES.BBS holds them, or in UTF-8 with
// --utf8 and always in JSON.
TEST_F(Describe, Utf8AndJsonGiveCodePage437LinesInUtf8) {
    for (const char* tool : {"zip", "python3"})
        if (!have(tool)) GTEST_SKIP() << tool << " is missing; tools/setup.sh installs it";
    std::string area = root / "area";
    std::filesystem::create_directory(area);
    // The literal is split before the 5 because a hex escape takes in every hex digit that
    // follows, and \x9B5 would be one number too large for a char.
    write_file(root / "FILE_ID.DIZ", "\xB0\xB1\xB2 Caf\x82 \x9B" "5\r\nline two\r\n");
    test_support::run("/bin/sh", {"-c", "cd '" + root.path() + "' && zip -q '" + area + "/art.zip' FILE_ID.DIZ"});
    std::string zip = area + "/art.zip", gif = area + "/pic.gif";
    write_file(gif, gif_640x480x256());

    RunResult raw = describe({zip});
    EXPECT_EQ(raw.exit_code, 0);
    // The code page 437 bytes pass through unchanged; only the CR LF line ends become LF.
    EXPECT_EQ(raw.output, "\xB0\xB1\xB2 Caf\x82 \x9B" "5\nline two\n");
    RunResult utf8 = describe({"--utf8", zip, gif});
    EXPECT_EQ(utf8.exit_code, 0);
    // With more than one file each description is headed by the file's name and its lines are
    // indented by two blanks, unlike the single file above. Byte 82h becomes C3 A9 and 9Bh becomes
    // C2 A2.
    EXPECT_EQ(utf8.output, "art.zip\n  \xE2\x96\x91\xE2\x96\x92\xE2\x96\x93 Caf\xC3\xA9 \xC2\xA2" "5\n  line two\n"
                           "pic.gif\n  [640x480x256]\n");
    RunResult json = describe({"--format", "json", zip});
    EXPECT_EQ(json.exit_code, 0);
    std::string out = root / "out.json";
    write_file(out, json.output);
    RunResult read = test_support::run(
        "python3", {"-c",
                    "import json,sys\n"
                    "for o in json.load(open(sys.argv[1], encoding='utf-8')):\n"
                    "    print(o['name'] + '|' + o['source'] + '|' + '/'.join(o['lines']))\n",
                    out});
    EXPECT_EQ(read.output, "art.zip|archive|\xE2\x96\x91\xE2\x96\x92\xE2\x96\x93 Caf\xC3\xA9 \xC2\xA2" "5/line two\n")
        << json.output;
}

// The README and the manual page name every source a JSON object can hold.
TEST(DescribeDocs, NameEverySource) {
    std::vector<std::string> sources = filemgr::every_source();
    // Files without a description carry "none" as their source in the JSON, so the documents have
    // to name it as well.
    sources.push_back("none");
    for (const char* doc : {"/README.md", "/docs/tagwright.1.in"}) {
        std::string text = read_file(std::string(TAGWRIGHT_SOURCE) + doc);
        // The list stands in parentheses, archive first, its items split by ", ".
        std::size_t open = text.find("(archive,");
        ASSERT_NE(open, std::string::npos) << doc;
        // Takes what stands between the parentheses: for "(archive, picture)" at 0 the closing one
        // is at 17, so 16 characters from position 1 are kept.
        std::string list = text.substr(open + 1, text.find(')', open) - open - 1);
        std::set<std::string> named;
        // The last item has no comma after it; its end is then the size of the list, and at moves
        // one past that and ends the loop.
        for (std::size_t at = 0; at <= list.size();) {
            std::size_t comma = std::min(list.find(',', at), list.size());
            std::string item = list.substr(at, comma - at);
            // The list may be wrapped in the document, so a line feed inside an item counts as a
            // blank, and leading blanks are then dropped.
            for (char& ch : item)
                if (ch == '\n') ch = ' ';
            item.erase(0, item.find_first_not_of(' '));
            named.insert(item);
            at = comma + 1;
        }
        // Equal sets catch both a source the document leaves out and one it names that the program
        // doesn't have.
        EXPECT_EQ(named, std::set<std::string>(sources.begin(), sources.end())) << doc;
    }
}
