// The terminal blinks by hand (where it has no blink attribute) by the same
// rule as the window and the page: its waits wake at the console's changes.
#include <gtest/gtest.h>

#include "console/blink.hpp"
#include "platform/clock/clock.hpp"
#include "platform/terminal/display.hpp"

namespace zwerpel::terminal {
namespace {

TEST(TerminalBlink, WakesAtTheConsolesTextChange) {
    // The real clock has run for a long time since boot, where a period of
    // its own would have drifted from the frames by microseconds.
    for (int i = 0; i < 5; ++i) {
        const std::int64_t before = clock::monotonic_ns();
        const std::int64_t change = display::next_blink_change();
        EXPECT_EQ(change, blink::next_text_change(before)) << "from " << before;
        EXPECT_NE(blink::text_on_at(change), blink::text_on_at(change - 1)) << change;
    }
}

}  // namespace
}  // namespace zwerpel::terminal
