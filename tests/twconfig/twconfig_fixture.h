#pragma once
// Runs TWCONFIG's own code on the headless screen console: scripted keys in, screen
// memory and TAGWRITE.EXE's bytes out. A run ends where its script ends.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/host_controls.h"
#include "platform/host/screen_controls.h"
#include "shared/config_block.h"
#include "tests/support/key_words.h"
#include "tests/support/test_support.h"
#include "twconfig/program.h"
#include "twconfig/screen_kit.h"

namespace twconfig_test {

using Keys = std::vector<std::uint16_t>;

// Key words of typed text (UTF-8), as the terminal's key table gives them.
inline Keys typed(const std::string& text) { return screen_test::typed(text); }
inline Keys operator+(Keys a, const Keys& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
inline Keys repeat(std::uint16_t k, int times) { return Keys(static_cast<std::size_t>(times), k); }

// Runs a piece of TWCONFIG until it returns or its script runs out.
template <typename Body>
void run_headless(const Keys& script, Body body) {
    screen_test::start(script);
    host_test::ends_return(true);
    try {
        body();
    } catch (const host_test::ProgramEnded&) {
    }
    host_test::ends_return(false);
}

// Cells that hold text in one attribute.
inline void expect_text(int x, int y, const std::string& text, std::uint8_t attribute) {
    EXPECT_EQ(screen_test::text_at(x, y, static_cast<int>(text.size())), text) << "at (" << x << ", " << y << ")";
    for (std::size_t i = 0; i < text.size(); ++i)
        EXPECT_EQ(screen_test::attribute_at(x + static_cast<int>(i), y), attribute)
            << "attribute at (" << x + static_cast<int>(i) << ", " << y << ")";
}

// A folder holding TAGWRITE.EXE, with TWCONFIG taken to run from it.
class ProgramTest : public ::testing::Test {
protected:
    test_support::TempDir dir;
    std::string tagwrite = dir / "TAGWRITE.EXE";
    std::string program_bytes = std::string("MZ\x90\x00 a program of its own", 24);

    void SetUp() override {
        host_test::ends_return(true);
        host_test::set_program_path(dir / "TWCONFIG.EXE");
        test_support::write_file(tagwrite, program_bytes);
    }
    void TearDown() override { host_test::ends_return(false); }

    void run(const Keys& script) { run_headless(script, [] { twconfig_program(); }); }

    // The record bytes of the block at the end of TAGWRITE.EXE.
    std::string record() {
        std::string bytes = test_support::read_file(tagwrite);
        return bytes.size() >= config_block_size ? bytes.substr(bytes.size() - config_record_size - 1, config_record_size)
                                                 : std::string();
    }
    // The block at the end of TAGWRITE.EXE, read field by field; a file too short
    // for a block fails the test.
    ConfigBlock saved_block() {
        ConfigBlock block;
        std::string bytes = record();
        if (bytes.empty())
            ADD_FAILURE() << "TAGWRITE.EXE holds no block";
        else
            decode_config_block(reinterpret_cast<const std::uint8_t*>(bytes.data()), block);
        return block;
    }
    // TAGWRITE.EXE with the given block appended.
    void give_block(const ConfigBlock& block) {
        test_support::write_file(tagwrite, program_bytes + test_support::config_block_bytes(block));
    }
};

// The bytes that a first run appends: marker, creation values, trailer.
inline std::string creation_block_bytes() { return test_support::config_block_bytes(creation_config_block()); }

}  // namespace twconfig_test

namespace twconfig_test {

// Cells of a copy of screen memory (a delay's screen, a snapshot).
inline std::string text_in(const std::vector<std::uint8_t>& screen, int x, int y, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += static_cast<char>(screen[static_cast<std::size_t>(((y - 1) * 80 + x - 1 + i) * 2)]);
    return text;
}
inline std::uint8_t attribute_in(const std::vector<std::uint8_t>& screen, int x, int y) {
    return screen[static_cast<std::size_t>(((y - 1) * 80 + x - 1) * 2 + 1)];
}

}  // namespace twconfig_test
