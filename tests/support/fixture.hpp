// The fixture every headless test starts from: a fresh virtual machine and
// program state, the display opened as at start-up.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "console/cp437.hpp"
#include "console/errors.hpp"
#include "console/screen.hpp"
#include "console/timing.hpp"
#include "platform/headless/headless.hpp"
#include "program/state.hpp"

namespace zwerpel::testing {

// A fresh virtual machine (clock at `start_ns`) and program state, the display
// opened as at start-up. Table tests call it once per case.
inline void fresh_start(std::int64_t start_ns = 0) {
    headless::reset(start_ns);
    init_screen();
}

// Virtual time `seconds` from now.
inline std::int64_t after_seconds(double seconds) {
    return headless::now() + static_cast<std::int64_t>(seconds * 1e9);
}

class HeadlessTest : public ::testing::Test {
protected:
    void SetUp() override { fresh_start(); }
};

}  // namespace zwerpel::testing
