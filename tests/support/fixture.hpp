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

}  // namespace zwerpel::testing
