// The headless platform reads back as text the screen last presented: the
// console's own model, or any other model presented in its place (a replay's
// screen with its status line); before any present, the console's model.
#include <gtest/gtest.h>

#include "console/platform.hpp"
#include "console/screen.hpp"
#include "platform/headless/headless.hpp"

namespace zwerpel {
namespace {

TEST(HeadlessScreen, TextComesFromTheScreenLastPresented) {
    headless::reset();
    print_at(2, 1, "Spel");
    EXPECT_EQ(headless::text_at(2, 1, 4), "Spel");

    ScreenModel composed = Screen;
    print_at(25, 1, "1x");
    composed.at(2, 1).code = 'Z';
    platform::present(composed);
    EXPECT_EQ(headless::text_at(2, 1, 4), "Zpel");
    EXPECT_EQ(headless::row_text(2).substr(0, 4), "Zpel");
    EXPECT_NE(headless::text_at(25, 1, 2), "1x");

    present_screen();
    EXPECT_EQ(headless::text_at(2, 1, 4), "Spel");
    EXPECT_EQ(headless::text_at(25, 1, 2), "1x");

    // A reset forgets the copy: the console's model again.
    platform::present(composed);
    headless::reset();
    print_at(2, 1, "Spel");
    EXPECT_EQ(headless::text_at(2, 1, 4), "Spel");
}

}  // namespace
}  // namespace zwerpel
