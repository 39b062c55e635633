// The fixture every headless test starts from: a fresh virtual machine and
// program state, the display opened as at start-up.
#pragma once

#include <gtest/gtest.h>

#include "console/cp437.hpp"
#include "console/errors.hpp"
#include "console/screen.hpp"
#include "console/timing.hpp"
#include "platform/headless/headless.hpp"

namespace zwerpel::testing {

class HeadlessTest : public ::testing::Test {
protected:
    void SetUp() override {
        headless::reset();
        init_screen();
    }
};

// Nanoseconds from the start of the current tick to the start of a tick `n` later.
inline std::int64_t ticks_ns(std::int64_t n) { return tick_start_ns(n); }

}  // namespace zwerpel::testing
