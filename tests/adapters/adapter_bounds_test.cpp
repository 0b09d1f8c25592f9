// What an archive may cost an adapter: a member that unpacks to far more than
// any description, a listing of many members, a private folder that a killed
// adapter left.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/child_process.h"
#include "tests/adapters/archive_fixtures.h"
#include "tests/support/test_support.h"

namespace {

using fixtures::Entry;
using fixtures::Maker;
using test_support::TempDir;

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A FILE_ID.DIZ of 200 MB of zeros (about 200 KB packed) beside an intact
// DESC.SDI. In a plain ZIP the adapter's own reader refuses the bomb before
// anything is unpacked; a ZIP64 archive goes to unzip, which runs with a
// file-size limit of a few MB, so the bomb ends it early and leaves nothing.
// DESC.SDI is given either way.
TEST(AdapterBounds, ADescriptionBombCostsLittleAndGivesNothing) {
    struct {
        const char* layout;  // zip's switch for it
        bool unzip_runs;
    } cases[] = {{"-fz-", false}, {"-fz", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        TempDir work;
        for (const char* folder : {"stage", "ra", "tmp", "tools"}) std::filesystem::create_directories(work / folder);
        // Sparse: the bomb costs the test no disk.
        test_support::write_file(work / "stage/FILE_ID.DIZ", "");
        std::filesystem::resize_file(work / "stage/FILE_ID.DIZ", 200u << 20);
        test_support::write_file(work / "stage/DESC.SDI", "intact\r\n");
        std::vector<std::string> zip{"zip", "-q", c.layout, "../BOMB.ZIP", "FILE_ID.DIZ", "DESC.SDI"};
        ASSERT_EQ(fixtures::run_in(work / "stage", zip).exit_code, 0);
        ASSERT_LT(std::filesystem::file_size(work / "BOMB.ZIP"), 1u << 20);
        // The real unzip, started through a script that notes the limit it was given.
        test_support::write_file(work / "tools/unzip",
                                 "#!/bin/sh\nulimit -f >> '" + (work / "limits") + "'\nexec /usr/bin/unzip \"$@\"\n");
        std::filesystem::permissions(work / "tools/unzip", std::filesystem::perms::owner_all);

        auto start = std::chrono::steady_clock::now();
        fixtures::Outcome outcome = fixtures::run_in(
            work / "ra", {test_support::bin_dir() + "/PKUNZIP.EXE", work / "BOMB.ZIP", "file_id.diz", "desc.sdi"},
            {"TMPDIR=" + (work / "tmp"), "PATH=" + (work / "tools") + ":/usr/bin:/bin"});

        EXPECT_LT(seconds_since(start), 20.0);
        EXPECT_EQ(outcome.exit_code, 0);
        EXPECT_EQ(fixtures::names_in(work / "ra"), std::vector<std::string>{"DESC.SDI"});
        EXPECT_EQ(test_support::read_file(work / "ra/DESC.SDI"), "intact\r\n");
        EXPECT_EQ(fixtures::names_in(work / "tmp"), std::vector<std::string>());
        std::string limits = test_support::exists(work / "limits") ? test_support::read_file(work / "limits") : "";
        if (!c.unzip_runs) {
            EXPECT_EQ(limits, "") << "unzip ran for a ZIP the adapter reads itself";
            continue;
        }
        ASSERT_FALSE(limits.empty()) << "unzip never ran";
        std::size_t from = 0;
        for (std::size_t end; (end = limits.find('\n', from)) != std::string::npos; from = end + 1) {
            std::string blocks = limits.substr(from, end - from);  // 512-byte blocks (dash), or "unlimited"
            ASSERT_NE(blocks, "unlimited");
            EXPECT_LE(std::stoll(blocks) * 512, 16ll << 20) << blocks;
        }
    }
}

// Archives of many members with the description at the top: how many members
// an archive has does not hide its description.
struct ManyCase {
    const char* label;
    Maker maker;
    const char* program;
    std::vector<std::string> command;
    const char* extension;
    int members;
};

void PrintTo(const ManyCase& c, std::ostream* out) { *out << c.label; }

class AdapterMany : public testing::TestWithParam<ManyCase> {};

TEST_P(AdapterMany, FindsTheDescriptionAmongManyMembers) {
    const ManyCase& c = GetParam();
    TempDir work;
    for (const char* folder : {"area", "ra", "tmp"}) std::filesystem::create_directories(work / folder);
    std::vector<Entry> entries{{"file_id.diz", "Many files\r\n", ""}};
    for (int i = 1; i < c.members; ++i) entries.push_back({"F" + std::to_string(i), "", ""});
    std::string archive = fixtures::make_archive(c.maker, work / "area", std::string("MANY.") + c.extension, entries);
    std::vector<std::string> argv{test_support::bin_dir() + "/" + c.program};
    argv.insert(argv.end(), c.command.begin(), c.command.end());
    argv.insert(argv.end(), {archive, "file_id.diz", "desc.sdi"});

    fixtures::Outcome outcome = fixtures::run_in(work / "ra", argv, {"TMPDIR=" + (work / "tmp")});

    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_EQ(fixtures::names_in(work / "ra"), std::vector<std::string>{"FILE_ID.DIZ"});
    EXPECT_EQ(test_support::read_file(work / "ra/FILE_ID.DIZ"), "Many files\r\n");
}

INSTANTIATE_TEST_SUITE_P(Archives, AdapterMany,
                         testing::Values(ManyCase{"sevenzip", Maker::sevenzip, "7ZA.EXE", {"e"}, "7Z", 30002},
                                         ManyCase{"rar", Maker::rar_bytes, "RAR.EXE", {"x", "-c-"}, "RAR", 80001}),
                         [](const testing::TestParamInfo<ManyCase>& info) { return std::string(info.param.label); });

// An adapter killed outright (SIGKILL at a time limit) cannot remove its private
// folder; the next adapter of the same user does. A folder whose adapter still
// lives (it holds the folder's lock) is left alone.
TEST(AdapterBounds, AFolderThatAKilledAdapterLeftIsRemovedByTheNext) {
    TempDir work;
    for (const char* folder : {"area", "ra", "tools", "tmp", "tmp/tagwright-adapter-living"})
        std::filesystem::create_directories(work / folder);
    test_support::write_file(work / "tools/unzip", "#!/bin/sh\n: > '" + (work / "started") + "'\nexec /bin/sleep 300\n");
    std::filesystem::permissions(work / "tools/unzip", std::filesystem::perms::owner_all);
    std::string zip =
        fixtures::make_archive(Maker::zip64, work / "area", "GAME.ZIP", {{"FILE_ID.DIZ", "game\r\n", ""}});
    int living = open((work / "tmp/tagwright-adapter-living").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(living, 0);
    ASSERT_EQ(flock(living, LOCK_EX | LOCK_NB), 0);

    child_process::Command command;
    command.program = test_support::bin_dir() + "/PKUNZIP.EXE";
    command.arguments = {zip, "file_id.diz"};
    command.environment = test_support::environment_with({"PATH=" + (work / "tools"), "TMPDIR=" + (work / "tmp")});
    command.folder = work / "ra";
    child_process::Child adapter(command);
    ASSERT_TRUE(adapter.started()) << adapter.error();
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(work / "started") && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(std::filesystem::exists(work / "started")) << "the archiver never started";
    child_process::Outcome killed = adapter.wait({child_process::Clock::now(), nullptr, SIGTERM, {}});
    ASSERT_TRUE(killed.timed_out);
    ASSERT_EQ(fixtures::names_in(work / "tmp").size(), 2u) << "the killed adapter left no folder to find";

    fixtures::Outcome next = fixtures::run_in(work / "ra", {test_support::bin_dir() + "/PKUNZIP.EXE", zip, "file_id.diz"},
                                              {"TMPDIR=" + (work / "tmp")});

    EXPECT_EQ(next.exit_code, 0);
    EXPECT_EQ(test_support::read_file(work / "ra/FILE_ID.DIZ"), "game\r\n");
    EXPECT_EQ(fixtures::names_in(work / "tmp"), std::vector<std::string>{"tagwright-adapter-living"});
    close(living);
}

}  // namespace
