// The blink rule every platform asks: text and cursor phases in frames of
// the 70 Hz refresh, and whether a screen shows anything that blinks.
#include "console/blink.hpp"

#include <gtest/gtest.h>

namespace zwerpel::blink {
namespace {

TEST(BlinkTiming, PhasesFollowTheSeventyHertzFrames) {
    // One frame lasts 1/70 s = 14285714.28 ns; blinking text changes every
    // 16 frames, the cursor every 8.
    const struct {
        std::int64_t ns;
        bool blink, cursor;
    } times[] = {
        {0, true, true},
        {114'285'714, true, true},       // last moment of frame 7
        {114'285'715, true, false},      // frame 8
        {228'571'428, true, false},      // frame 15
        {228'571'429, false, true},      // frame 16
        {342'857'143, false, false},     // frame 24
        {457'142'858, true, true},       // frame 32
        {86'400'000'000'000, true, true},  // a day: 6048000 frames, a multiple of 32
    };
    for (const auto& t : times) {
        EXPECT_EQ(text_on_at(t.ns), t.blink) << t.ns;
        EXPECT_EQ(cursor_on_at(t.ns), t.cursor) << t.ns;
    }
}

TEST(BlinkTiming, TheNextPhaseChangeIsTheFirstMomentAPhaseDiffers) {
    std::int64_t t = 0;
    int changes = 0;
    while (t < 2'000'000'000) {
        const std::int64_t next = next_change(t);
        ASSERT_GT(next, t);
        const bool same_before = text_on_at(next - 1) == text_on_at(t) && cursor_on_at(next - 1) == cursor_on_at(t);
        const bool differs_at = text_on_at(next) != text_on_at(t) || cursor_on_at(next) != cursor_on_at(t);
        ASSERT_TRUE(same_before && differs_at) << "from " << t << " to " << next;
        // From the middle of a phase too.
        ASSERT_EQ(next_change(t + (next - t) / 2), next);
        t = next;
        ++changes;
    }
    EXPECT_EQ(changes, 18);  // at frames 8, 16, ..., 144: the last starts past 2 s
}

TEST(BlinkTiming, TheNextTextChangeSkipsTheCursorsChanges) {
    // From anywhere in a 16-frame phase, the next text change is the start
    // of the next one; the clock's size does not matter (no overflow, no
    // rounding that drifts from the frames: a rule of 228571429 ns per phase
    // is 1 ns late at the third change and 162 us late after a day).
    const struct {
        std::int64_t ns, next;
    } cases[] = {
        {0, 228'571'429},
        {114'285'715, 228'571'429},  // a cursor change lies between
        {228'571'428, 228'571'429},
        {228'571'429, 457'142'858},
        {457'142'858, 685'714'286},
        {86'400'000'000'000 - 1, 86'400'000'000'000},
        {86'400'000'000'000, 86'400'228'571'429},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(next_text_change(c.ns), c.next) << c.ns;
        EXPECT_NE(text_on_at(c.next), text_on_at(c.next - 1)) << c.next;
    }
}

TEST(BlinkingCells, AnyBlinkingCellMakesTheScreenBlink) {
    ScreenModel screen;
    EXPECT_FALSE(any_cell_blinks(screen));
    screen.at(25, 80).blink = true;  // the last cell counts too
    EXPECT_TRUE(any_cell_blinks(screen));
    screen.at(25, 80).blink = false;
    screen.at(1, 1).blink = true;
    EXPECT_TRUE(any_cell_blinks(screen));
}

}  // namespace
}  // namespace zwerpel::blink
