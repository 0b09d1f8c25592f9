// Every test of this program starts with the old formats alone switched on; the
// tests of the newer kinds and variants switch on what they test.

#include <gtest/gtest.h>

#include "tests/tagwrite/describer_switches.h"

namespace {

class OldFormatsSetting : public ::testing::Environment {
public:
    void SetUp() override { run.config.reserved_word = describer_switches::old_formats_only; }
};

[[maybe_unused]] ::testing::Environment* const setting =
    ::testing::AddGlobalTestEnvironment(new OldFormatsSetting);

}  // namespace
