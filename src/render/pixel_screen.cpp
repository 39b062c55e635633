/*
 * Keeps the last screen and draws it for a given moment, with the blink phases counted from
 * origin_ns_.
 */
#include "render/pixel_screen.hpp"

#include "console/blink.hpp"

namespace zwerpel::render {

PixelScreen::PixelScreen(const Font& font, std::int64_t origin_ns) : picture_(font), origin_ns_(origin_ns) {}

void PixelScreen::present(const ScreenModel& screen) {
    last_ = screen;
    presented_ = true;
    animates_ = screen.cursor_visible || blink::any_cell_blinks(screen);
}

std::int64_t PixelScreen::next_wake(std::int64_t now_ns, std::int64_t deadline_ns) const {
    if (!animates_) return deadline_ns;
    // blink counts from the origin, so the time is shifted there and back to compare with the
    // deadline.
    const std::int64_t change = blink::next_change(now_ns - origin_ns_) + origin_ns_;
    // A negative deadline means none, so the change wins.
    return deadline_ns < 0 || change < deadline_ns ? change : deadline_ns;
}

std::vector<Rect> PixelScreen::update(std::int64_t now_ns) {
    if (!presented_) return {};
    const std::int64_t phase = now_ns - origin_ns_;
    return picture_.update(last_, blink::text_on_at(phase), blink::cursor_on_at(phase));
}

}  // namespace zwerpel::render
