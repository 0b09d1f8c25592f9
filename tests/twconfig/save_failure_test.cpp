// TWCONFIG's save at the end: when TAGWRITE.EXE cannot be written, the sysop is
// told on the screen and the program ends with a failure, the file as it was.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>

#include "tests/twconfig/twconfig_fixture.h"

using namespace twconfig_test;

namespace {

// A file-size limit below TAGWRITE.EXE's size makes every write of it fail, even
// for root, for whom no folder is read-only.
class SaveFailure : public ProgramTest {
protected:
    rlimit before{};
    void SetUp() override {
        ProgramTest::SetUp();
        test_support::write_file(tagwrite, program_bytes + creation_block_bytes());
        getrlimit(RLIMIT_FSIZE, &before);
    }
    void TearDown() override {
        setrlimit(RLIMIT_FSIZE, &before);
        ProgramTest::TearDown();
    }
    void limit_file_size() {
        rlimit small = before;
        small.rlim_cur = 100;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    }

    // Runs TWCONFIG to its end and gives its exit code (-1: it never ended).
    int run_to_end(const Keys& script) {
        int code = -1;
        screen_test::start(script);
        try {
            twconfig_program();
        } catch (const host_test::ProgramEnded& ended) {
            code = ended.exit_code;
        }
        return code;
    }
};

TEST_F(SaveFailure, AFailedSaveIsShownAndEndsWithAFailure) {
    limit_file_size();
    // Esc ends the menu; the warning then waits for a key, and the script has none.
    run_to_end({key::esc});
    std::string row = screen_test::text_at(1, 8, 80);
    EXPECT_NE(row.find("Warning: Settings NOT saved!"), std::string::npos) << row;
    EXPECT_EQ(screen_test::attribute_at(static_cast<int>(row.find("Warning")) + 1, 8), 0x4E);

    EXPECT_EQ(run_to_end({key::esc, key::enter}), 1);
    EXPECT_EQ(test_support::read_file(tagwrite), program_bytes + creation_block_bytes());
}

TEST_F(SaveFailure, ASaveThatWorksEndsWithSuccess) {
    EXPECT_EQ(run_to_end({key::esc}), 0);
    EXPECT_EQ(screen_test::text_at(1, 8, 80), std::string(80, ' '));
    EXPECT_EQ(test_support::read_file(tagwrite), program_bytes + creation_block_bytes());
}

}  // namespace
