#pragma once
// The switches of the newer kinds and variants during the describer tests. The
// tests of the first twenty extensions run with every switch of reserved_word set
// (newer kinds off, old formats exactly as they were); the tests of the newer
// kinds and variants switch on what they test.

#include <cstdint>
#include "shared/kinds.h"
#include "tagwrite/run_state.h"

namespace describer_switches {

constexpr std::uint32_t old_formats_only = 0xFFFFFFFFu;
constexpr std::uint32_t everything_on = 0;

// Sets reserved_word for one test and puts back what was there.
class Switches {
public:
    explicit Switches(std::uint32_t reserved_word) : saved_(run.config.reserved_word) {
        run.config.reserved_word = reserved_word;
    }
    ~Switches() { run.config.reserved_word = saved_; }
    Switches(const Switches&) = delete;
    Switches& operator=(const Switches&) = delete;

private:
    std::uint32_t saved_;
};

}  // namespace describer_switches
