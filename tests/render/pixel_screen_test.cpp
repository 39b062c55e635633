// The pixel screen the window and the page drive: when it must wake for a
// blink or cursor change, and what an update redraws, with the phases
// counted from the front end's own origin.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "console/blink.hpp"
#include "render/pixel_screen.hpp"

namespace zwerpel::render {
namespace {

constexpr std::int64_t kOrigin = 5'000'000'000;  // the front end's clock at its start
constexpr std::int64_t kMs = 1'000'000;

class PixelScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        font_ = load_font(default_font_path(), &error);
        ASSERT_TRUE(font_) << error;
    }
    std::optional<Font> font_;
};

ScreenModel with_text() {
    ScreenModel screen;
    screen.at(3, 5).code = 'Z';
    return screen;
}

TEST_F(PixelScreenTest, WakesForAPhaseChangeOnlyWhileTheScreenShowsOne) {
    ScreenModel blinking = with_text();
    blinking.at(3, 5).blink = true;
    ScreenModel cursor = with_text();
    cursor.cursor_visible = true;
    const struct {
        const char* what;
        ScreenModel screen;
        bool animates;
    } cases[] = {{"still text", with_text(), false}, {"a blinking cell", blinking, true}, {"the cursor", cursor, true}};
    const std::int64_t now = kOrigin + 30 * kMs;
    const std::int64_t change = kOrigin + blink::next_change(30 * kMs);
    for (const auto& c : cases) {
        PixelScreen screen(*font_, kOrigin);
        screen.present(c.screen);
        EXPECT_EQ(screen.animates(), c.animates) << c.what;
        // No deadline: the next change, or none at all.
        EXPECT_EQ(screen.next_wake(now, -1), c.animates ? change : -1) << c.what;
        // A deadline before the change wins; one after it waits for the change.
        EXPECT_EQ(screen.next_wake(now, change - 1), change - 1) << c.what;
        EXPECT_EQ(screen.next_wake(now, change + 1), c.animates ? change : change + 1) << c.what;
    }
}

TEST_F(PixelScreenTest, AnUpdateRedrawsWhatChangedSinceTheLastAtTheTimeGiven) {
    PixelScreen screen(*font_, kOrigin);
    EXPECT_TRUE(screen.update(kOrigin).empty()) << "nothing presented yet";
    ScreenModel blinking = with_text();
    blinking.at(3, 5).blink = true;
    screen.present(blinking);
    EXPECT_FALSE(screen.update(kOrigin).empty());
    EXPECT_TRUE(screen.update(kOrigin + kMs).empty()) << "the same phase: nothing to redraw";
    // The text's off phase, counted from the origin: only the blinking cell.
    std::int64_t off = kOrigin;
    while (blink::text_on_at(off - kOrigin)) off = kOrigin + blink::next_text_change(off - kOrigin);
    const std::vector<Rect> changed = screen.update(off);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0], (Rect{4 * kCellWidth, 2 * kCellHeight, kCellWidth, kCellHeight}));
    // After invalidate, everything again.
    screen.invalidate();
    EXPECT_EQ(screen.update(off).size(), static_cast<std::size_t>(kRows));
}

}  // namespace
}  // namespace zwerpel::render
