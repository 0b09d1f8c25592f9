// The archiver adapters on real archives: what lands in the current folder, and
// what must never happen there or outside it.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/host/child_process.h"
#include "tests/adapters/archive_fixtures.h"
#include "tests/support/test_support.h"
#include "tools/adapters/adapter.h"

namespace {

using fixtures::Entry;
using fixtures::Maker;
using test_support::TempDir;

struct Adapter {
    const char* label;
    const char* program;
    const char* command;  // words before the archive in TAGWRITE's tail
    Maker maker;
    const char* extension;
};

// zip, arj, arc and 7z archives come from the Debian tools; LHA from jlha
// (lhasa only unpacks); RAR, RAR 5 and ZOO are written by hand, Debian having
// no maker for them. A PAK archive is read as ARC is, so arc makes one.
const Adapter adapters_table[] = {
    {"pkunzip", "PKUNZIP.EXE", "", Maker::zip, "ZIP"},
    {"pkunpak", "PKUNPAK.EXE", "", Maker::arc, "ARC"},
    {"arj", "ARJ.EXE", "e", Maker::arj, "ARJ"},
    {"lha", "LHA.EXE", "e", Maker::jlha, "LHA"},
    {"rar", "RAR.EXE", "x -c-", Maker::rar_bytes, "RAR"},
    {"rar5", "RAR.EXE", "x -c-", Maker::rar5_bytes, "RAR"},
    {"zoo", "ZOO.EXE", "e", Maker::zoo_bytes, "ZOO"},
    {"pak", "PAK.EXE", "e", Maker::arc, "PAK"},
    {"sevenzip", "7ZA.EXE", "e", Maker::sevenzip, "7Z"},
};

std::string adapter_name(const testing::TestParamInfo<Adapter>& info) { return info.param.label; }
void PrintTo(const Adapter& adapter, std::ostream* out) { *out << adapter.label; }

// The adapter's arguments as TAGWRITE's tail gives them.
std::vector<std::string> tail(const Adapter& adapter, const std::string& archive) {
    std::vector<std::string> argv{test_support::bin_dir() + "/" + adapter.program};
    std::istringstream words(adapter.command);
    for (std::string word; words >> word;) argv.push_back(word);
    argv.push_back(archive);
    argv.push_back("file_id.diz");
    argv.push_back("desc.sdi");
    return argv;
}

std::string long_text() {
    std::string text;
    for (int i = 0; i < 400; ++i) text += "Line " + std::to_string(i) + " of a text that packs well.\r\n";
    return text;
}

// Code page 437 box drawing and a closing Ctrl-Z, as DOS descriptions have them.
const std::string diz_crlf = "\xC9\xCD\xCD GAME v1.0 \xCD\xCD\xBB\r\n\xBA A game of skill  \xBA\r\n\xC8\xCD\xCD\xCD\xCD\xBC\r\n\x1A";
const std::string sdi_lf = "Utilities for sysops\nsecond line\n";

struct Content {
    const char* label;
    std::vector<Entry> entries;
    std::map<std::string, std::string> expected;  // what the current folder then holds
};

std::vector<Content> contents() {
    return {
        {"file_id_diz", {{"FILE_ID.DIZ", diz_crlf, ""}, {"README.TXT", long_text(), ""}}, {{"FILE_ID.DIZ", diz_crlf}}},
        {"desc_sdi_small_letters", {{"readme.txt", long_text(), ""}, {"desc.sdi", sdi_lf, ""}}, {{"DESC.SDI", sdi_lf}}},
        {"both_in_mixed_case",
         {{"File_Id.Diz", "diz", ""}, {"Desc.Sdi", "sdi", ""}, {"README.TXT", long_text(), ""}},
         {{"FILE_ID.DIZ", "diz"}, {"DESC.SDI", "sdi"}}},
        {"no_description", {{"README.TXT", long_text(), ""}, {"FILE_ID.TXT", "not it", ""}}, {}},
    };
}

class AdapterContent : public testing::TestWithParam<std::tuple<Adapter, int>> {};

TEST_P(AdapterContent, LeavesExactlyTheDescriptionsByteForByte) {
    const Adapter& adapter = std::get<0>(GetParam());
    const Content content = contents()[static_cast<std::size_t>(std::get<1>(GetParam()))];
    TempDir work;
    std::filesystem::create_directories(work / "area");
    std::filesystem::create_directories(work / "ra");
    std::filesystem::create_directories(work / "tmp");
    std::string archive =
        fixtures::make_archive(adapter.maker, work / "area", std::string("SAMPLE.") + adapter.extension, content.entries);

    fixtures::Outcome outcome = fixtures::run_in(work / "ra", tail(adapter, archive), {"TMPDIR=" + (work / "tmp")});

    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_EQ(outcome.output, "");
    std::vector<std::string> expected_names;
    for (const auto& [name, bytes] : content.expected) {
        expected_names.push_back(name);
        EXPECT_FALSE(fixtures::is_link(work / "ra/" + name));
        EXPECT_EQ(test_support::read_file(work / "ra/" + name), bytes) << name;
    }
    EXPECT_EQ(fixtures::names_in(work / "ra"), expected_names);
    EXPECT_EQ(fixtures::names_in(work / "tmp"), std::vector<std::string>()) << "private folder left behind";
}

INSTANTIATE_TEST_SUITE_P(Archives, AdapterContent,
                         testing::Combine(testing::ValuesIn(adapters_table), testing::Range(0, 4)),
                         [](const testing::TestParamInfo<std::tuple<Adapter, int>>& info) {
                             return std::string(std::get<0>(info.param).label) + "_" +
                                    contents()[static_cast<std::size_t>(std::get<1>(info.param))].label;
                         });

// Archives whose FILE_ID.DIZ is a symbolic link to a file outside; "then_file"
// adds a regular FILE_ID.DIZ behind the link, which an archiver that followed
// its own link would write through. ARC cannot hold a link.
struct LinkCase {
    const char* label;
    Adapter adapter;
    bool then_file;
};

const LinkCase link_cases[] = {
    {"zip", adapters_table[0], false},
    {"arj", adapters_table[2], false},
    {"lha", {"lha", "LHA.EXE", "e", Maker::lha_bytes, "LHA"}, false},
    {"lha_then_file", {"lha", "LHA.EXE", "e", Maker::lha_bytes, "LHA"}, true},
    {"rar", adapters_table[4], false},
    {"rar_then_file", adapters_table[4], true},
    {"sevenzip", adapters_table[8], false},
};

void PrintTo(const LinkCase& c, std::ostream* out) { *out << c.label; }

class AdapterLink : public testing::TestWithParam<LinkCase> {};

TEST_P(AdapterLink, LeavesNothingThatLeadsOutside) {
    const LinkCase& param = GetParam();
    TempDir work;
    for (const char* folder : {"area", "ra", "outside"}) std::filesystem::create_directories(work / folder);
    const std::string secret = "the sysop's own file\r\n";
    test_support::write_file(work / "outside/SECRET.TXT", secret);
    std::vector<Entry> entries{{"FILE_ID.DIZ", "", work / "outside/SECRET.TXT"},
                               {"DESC.SDI", "", work / "outside"}};
    if (param.then_file) entries.push_back({"FILE_ID.DIZ", "overwritten", ""});
    std::string archive = fixtures::make_archive(param.adapter.maker, work / "area",
                                                 std::string("LINKS.") + param.adapter.extension, entries);

    fixtures::Outcome outcome = fixtures::run_in(work / "ra", tail(param.adapter, archive));

    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_EQ(test_support::read_file(work / "outside/SECRET.TXT"), secret);
    EXPECT_EQ(fixtures::names_in(work / "outside"), std::vector<std::string>{"SECRET.TXT"});
    for (const std::string& name : fixtures::names_in(work / "ra")) {
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(work / "ra/" + name))) << name;
        EXPECT_NE(test_support::read_file(work / "ra/" + name), secret) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Archives, AdapterLink, testing::ValuesIn(link_cases),
                         [](const testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.label); });

class AdapterEach : public testing::TestWithParam<Adapter> {};

// Blanks, quotes, "&", "$", "%", back quotes and ";" in the folders and the
// archive's name. A shell that saw any of them would run "cd; touch ...", which
// leaves a marker in HOME.
TEST_P(AdapterEach, TakesNamesWithShellCharactersAsTheyAreAndRunsNoShell) {
    const Adapter& adapter = GetParam();
    TempDir work;
    const std::string area = work / "files & 'q' $HOME %PATH% $(cd;touch PWNED1) `cd;touch PWNED2`;cd;touch PWNED3";
    const std::string ra = work / "ra \"x\" & $(cd;touch PWNED4)";
    for (const std::string& folder : {area, ra, work / "home"}) std::filesystem::create_directories(folder);
    std::string archive = fixtures::make_archive(adapter.maker, area,
                                                 std::string("G&A'M$E %1 $(cd;touch PWNED5).") + adapter.extension,
                                                 {{"FILE_ID.DIZ", diz_crlf, ""}, {"README.TXT", long_text(), ""}});

    fixtures::Outcome outcome = fixtures::run_in(ra, tail(adapter, archive), {"HOME=" + (work / "home")});

    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_EQ(fixtures::names_in(ra), std::vector<std::string>{"FILE_ID.DIZ"});
    EXPECT_EQ(test_support::read_file(ra + "/FILE_ID.DIZ"), diz_crlf);
    EXPECT_EQ(fixtures::names_in(work / "home"), std::vector<std::string>());
}

// A FILE_ID.DIZ left in the current folder as a link to a file outside is
// replaced by the extracted file; the file outside keeps its bytes.
TEST_P(AdapterEach, ReplacesALinkInTheCurrentFolderInsteadOfWritingThroughIt) {
    const Adapter& adapter = GetParam();
    TempDir work;
    for (const char* folder : {"area", "ra", "outside"}) std::filesystem::create_directories(work / folder);
    test_support::write_file(work / "outside/SECRET.TXT", "keep me");
    std::filesystem::create_symlink(work / "outside/SECRET.TXT", work / "ra/FILE_ID.DIZ");
    std::string archive = fixtures::make_archive(adapter.maker, work / "area", std::string("GAME.") + adapter.extension,
                                                 {{"FILE_ID.DIZ", diz_crlf, ""}});

    fixtures::run_in(work / "ra", tail(adapter, archive));

    EXPECT_EQ(test_support::read_file(work / "outside/SECRET.TXT"), "keep me");
    EXPECT_FALSE(fixtures::is_link(work / "ra/FILE_ID.DIZ"));
    EXPECT_EQ(test_support::read_file(work / "ra/FILE_ID.DIZ"), diz_crlf);
}

// No Debian archiver on PATH: the adapter ends quietly, like a DOS archiver that
// found nothing. (A plain ZIP needs no unzip: a ZIP64 one does.)
TEST_P(AdapterEach, EndsQuietlyWithoutItsArchiver) {
    const Adapter& adapter = GetParam();
    TempDir work;
    for (const char* folder : {"area", "ra", "empty"}) std::filesystem::create_directories(work / folder);
    Maker maker = adapter.maker == Maker::zip ? Maker::zip64 : adapter.maker;
    std::string archive = fixtures::make_archive(maker, work / "area", std::string("GAME.") + adapter.extension,
                                                 {{"FILE_ID.DIZ", diz_crlf, ""}});

    fixtures::Outcome outcome = fixtures::run_in(work / "ra", tail(adapter, archive), {"PATH=" + (work / "empty")});

    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(fixtures::names_in(work / "ra"), std::vector<std::string>());
}

// A tail that names only other members asks for nothing the adapter would take:
// no archiver is started, so no archive is unpacked for nothing.
TEST_P(AdapterEach, StartsNoArchiverWhenNoDescriptionIsAskedFor) {
    const Adapter& adapter = GetParam();
    TempDir work;
    for (const char* folder : {"area", "ra", "tools"}) std::filesystem::create_directories(work / folder);
    for (const char* tool : {"unzip", "nomarch", "arj", "lhasa", "unrar-free"}) {
        test_support::write_file(work / (std::string("tools/") + tool), "#!/bin/sh\n: > '" + (work / "started") + "'\n");
        std::filesystem::permissions(work / (std::string("tools/") + tool), std::filesystem::perms::owner_all);
    }
    test_support::write_file(work / "area/GAME.X", "not read");
    std::vector<std::string> argv = tail(adapter, work / "area/GAME.X");
    argv.resize(argv.size() - 2);
    argv.push_back("readme.txt");

    fixtures::Outcome outcome = fixtures::run_in(work / "ra", argv, {"PATH=" + (work / "tools")});

    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_FALSE(std::filesystem::exists(work / "started"));
    EXPECT_EQ(fixtures::names_in(work / "ra"), std::vector<std::string>());
}

// Damaged archives (a right signature, then noise), a missing archive and a
// folder in the archive's place all end quietly with nothing extracted.
TEST_P(AdapterEach, EndsQuietlyOnADamagedOrMissingArchive) {
    const Adapter& adapter = GetParam();
    const std::map<std::string, std::string> signatures{{"pkunzip", std::string("PK\x03\x04", 4)},
                                                         {"pkunpak", "\x1A\x08"},
                                                         {"arj", "\x60\xEA"},
                                                         {"lha", std::string("\x00\x00-lh5-", 7)},
                                                         {"rar", std::string("Rar!\x1A\x07\x00", 7)},
                                                         {"rar5", std::string("Rar!\x1A\x07\x01\x00", 8)},
                                                         {"zoo", std::string("ZOO 2.10 Archive.\x1A\0\0\xDC\xA7\xC4\xFD", 24)},
                                                         {"pak", "\x1A\x0A"},
                                                         {"sevenzip", "7z\xBC\xAF\x27\x1C"}};
    TempDir work;
    for (const char* folder : {"area", "ra", "area/FOLDER.X"}) std::filesystem::create_directories(work / folder);
    std::string noise;
    for (int i = 0; i < 3000; ++i) noise += static_cast<char>((i * 7919 + 13) % 251);
    test_support::write_file(work / "area/BROKEN.X", signatures.at(adapter.label) + noise);

    for (const char* name : {"BROKEN.X", "MISSING.X", "FOLDER.X"}) {
        fixtures::Outcome outcome = fixtures::run_in(work / "ra", tail(adapter, work / "area/" + std::string(name)));
        EXPECT_EQ(outcome.exit_code, 0) << name;
        EXPECT_EQ(outcome.output, "") << name;
        EXPECT_EQ(fixtures::names_in(work / "ra"), std::vector<std::string>()) << name;
    }
}

// A FILE_ID.DIZ whose data no longer matches the archive's own check: one byte
// of the stored data is changed. Every archiver stores bytes that do not pack,
// so the bytes can be found in the archive.
TEST_P(AdapterEach, LeavesNothingOfAMemberThatFailsItsCheck) {
    const Adapter& adapter = GetParam();
    TempDir work;
    for (const char* folder : {"area", "ra"}) std::filesystem::create_directories(work / folder);
    std::string noise;
    std::uint32_t state = 12345;
    for (int i = 0; i < 4000; ++i) {
        state = state * 1103515245u + 12345u;
        noise += static_cast<char>(state >> 24);
    }
    std::string archive = fixtures::make_archive(adapter.maker, work / "area", std::string("BAD.") + adapter.extension,
                                                 {{"FILE_ID.DIZ", noise, ""}, {"DESC.SDI", "intact\r\n", ""}});
    std::string bytes = test_support::read_file(archive);
    std::size_t at = bytes.find(noise.substr(2000, 32));
    ASSERT_NE(at, std::string::npos) << "the data is not stored as it is";
    bytes[at + 16] = static_cast<char>(bytes[at + 16] ^ 0x20);
    test_support::write_file(archive, bytes);

    fixtures::Outcome outcome = fixtures::run_in(work / "ra", tail(adapter, archive));

    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_EQ(outcome.output, "");
    // The intact DESC.SDI is still given: a report on one member spoils no other.
    EXPECT_EQ(fixtures::names_in(work / "ra"), std::vector<std::string>{"DESC.SDI"});
    EXPECT_EQ(test_support::read_file(work / "ra/DESC.SDI"), "intact\r\n");
}

INSTANTIATE_TEST_SUITE_P(Archives, AdapterEach, testing::ValuesIn(adapters_table), adapter_name);

// How the command tail is read.
struct TailCase {
    adapters::Kind kind;
    std::vector<std::string> words;
    bool valid;
    std::string archive;
    bool file_id, desc;
};

void PrintTo(const TailCase& c, std::ostream* out) {
    for (const std::string& word : c.words) *out << "[" << word << "]";
}

class AdapterTail : public testing::TestWithParam<TailCase> {};

TEST_P(AdapterTail, ReadsTheCommandTail) {
    const TailCase& c = GetParam();
    adapters::Request request = adapters::parse_request(c.kind, c.words);
    EXPECT_EQ(request.valid, c.valid);
    if (!c.valid) return;
    EXPECT_EQ(request.archive, c.archive);
    EXPECT_EQ(request.want_file_id, c.file_id);
    EXPECT_EQ(request.want_desc, c.desc);
}

// The Debian archiver the adapter runs (in a session of its own) hangs. Stopping
// the adapter, or killing it with whatever it started at a time limit as filemgr
// does to a run of TAGWRITE, leaves no archiver running; a stopped adapter also
// removes its private folder.
TEST(AdapterStop, NoArchiverOutlivesAStoppedAdapter) {
    enum class Stop { sigterm, sigint, time_limit };
    for (Stop stop : {Stop::sigterm, Stop::sigint, Stop::time_limit}) {
        TempDir work;
        for (const char* folder : {"area", "ra", "tools", "tmp"}) std::filesystem::create_directories(work / folder);
        test_support::write_file(work / "tools/unzip", "#!/bin/sh\necho $$ > '" + (work / "pid") + "'\nexec /bin/sleep 300\n");
        std::filesystem::permissions(work / "tools/unzip", std::filesystem::perms::owner_all);
        test_support::write_file(work / "area/GAME.ZIP", "PK\x03\x04");

        child_process::Command command;
        command.program = test_support::bin_dir() + "/PKUNZIP.EXE";
        command.arguments = {work / "area/GAME.ZIP", "file_id.diz"};
        command.environment = test_support::environment_with({"PATH=" + (work / "tools"), "TMPDIR=" + (work / "tmp")});
        command.folder = work / "ra";
        child_process::Waiting waiting;
        waiting.deadline = child_process::deadline_in(stop == Stop::time_limit ? 2 : 60);
        child_process::Child adapter(command);
        ASSERT_TRUE(adapter.started()) << adapter.error();
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (test_support::read_file(work / "pid").empty() && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::string pid = test_support::read_file(work / "pid");
        ASSERT_FALSE(pid.empty()) << "the archiver never started";
        if (stop != Stop::time_limit) kill(adapter.pid(), stop == Stop::sigterm ? SIGTERM : SIGINT);
        child_process::Outcome outcome = adapter.wait(waiting);

        EXPECT_TRUE(test_support::process_ended(static_cast<pid_t>(std::stol(pid)))) << static_cast<int>(stop);
        if (stop == Stop::time_limit) {
            EXPECT_TRUE(outcome.timed_out);
        } else {
            EXPECT_FALSE(outcome.timed_out) << static_cast<int>(stop);
            EXPECT_TRUE(outcome.killed_by_signal()) << static_cast<int>(stop);
            EXPECT_EQ(WTERMSIG(outcome.status), stop == Stop::sigterm ? SIGTERM : SIGINT);
            EXPECT_EQ(fixtures::names_in(work / "tmp"), std::vector<std::string>()) << static_cast<int>(stop);
        }
        EXPECT_EQ(fixtures::names_in(work / "ra"), std::vector<std::string>()) << static_cast<int>(stop);
    }
}

using adapters::Kind;
INSTANTIATE_TEST_SUITE_P(
    Tails, AdapterTail,
    testing::Values(TailCase{Kind::pkunzip, {"/a/G.ZIP", "file_id.diz", "desc.sdi"}, true, "/a/G.ZIP", true, true},
                    TailCase{Kind::pkunpak, {"-o", "/a/G.ARC", "DESC.SDI"}, true, "/a/G.ARC", false, true},
                    TailCase{Kind::arj, {"e", "/a/G.ARJ", "File_Id.Diz"}, true, "/a/G.ARJ", true, false},
                    TailCase{Kind::arj, {"E", "-y", "/a/G.ARJ"}, true, "/a/G.ARJ", true, true},
                    TailCase{Kind::lha, {"x", "/a/G.LHA", "file_id.diz", "desc.s"}, true, "/a/G.LHA", true, false},
                    TailCase{Kind::rar, {"x", "-c-", "/a/G.RAR", "file_id.diz", "desc.sdi"}, true, "/a/G.RAR", true, true},
                    TailCase{Kind::rar, {"x", "-c-", "/a/G.RAR", "readme.txt"}, true, "/a/G.RAR", false, false},
                    TailCase{Kind::zoo, {"e", "/a/G.ZOO", "file_id.diz", "desc.sdi"}, true, "/a/G.ZOO", true, true},
                    TailCase{Kind::pak, {"e", "/a/G.SDN", "desc.sdi"}, true, "/a/G.SDN", false, true},
                    TailCase{Kind::sevenzip, {"e", "/a/G.7Z", "file_id.diz"}, true, "/a/G.7Z", true, false},
                    TailCase{Kind::unace, {"e", "/a b/G A.ACE", "file_id.diz", "desc.sdi"}, true, "/a b/G A.ACE", true, true},
                    TailCase{Kind::unace, {"/a/G.ACE", "file_id.diz"}, false, "", false, false},
                    TailCase{Kind::pak, {"/a/G.PAK", "file_id.diz"}, false, "", false, false},
                    TailCase{Kind::arj, {"l", "/a/G.ARJ"}, false, "", false, false},
                    TailCase{Kind::arj, {"/a/G.ARJ", "file_id.diz"}, false, "", false, false},
                    TailCase{Kind::lha, {"e"}, false, "", false, false},
                    TailCase{Kind::pkunzip, {}, false, "", false, false}));

}  // namespace
