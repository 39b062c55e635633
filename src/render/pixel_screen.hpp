// What a pixel front end (the window, the page) keeps between its waits: the
// last screen presented, its picture, and the blink and cursor phases, which
// count from an origin the front end gives. Pure: the front end passes the
// time in, on whatever clock it reads.
#pragma once

#include <cstdint>
#include <vector>

#include "console/types.hpp"
#include "render/font.hpp"
#include "render/picture.hpp"

namespace zwerpel::render {

class PixelScreen {
public:
    // `origin_ns`: the time, on the front end's clock, at which both phases
    // start in their on phase.
    PixelScreen(const Font& font, std::int64_t origin_ns);

    // Keeps `screen` as the one to show from now on.
    void present(const ScreenModel& screen);
    // Whether a screen has been presented, and the last one.
    bool presented() const { return presented_; }
    const ScreenModel& last() const { return last_; }

    // Whether the look changes with time alone: a blinking cell or the
    // cursor is shown. The one rule of when a pixel front end must wake.
    bool animates() const { return animates_; }

    // When the front end should wake next: `deadline_ns`, or the next change
    // of a phase after `now_ns` when that comes first and the screen shows
    // it. -1 (no deadline, nothing that changes): only for an event.
    std::int64_t next_wake(std::int64_t now_ns, std::int64_t deadline_ns) const;

    // Brings the picture up to the last screen as it looks at `now_ns`:
    // the areas that changed (none before the first present).
    std::vector<Rect> update(std::int64_t now_ns);
    // The picture: kWidth * kHeight pixels, 0x00RRGGBB.
    const std::vector<std::uint32_t>& pixels() const { return picture_.pixels(); }
    // The next update draws every cell.
    void invalidate() { picture_.invalidate(); }

private:
    Picture picture_;
    std::int64_t origin_ns_;
    ScreenModel last_;
    bool presented_ = false;
    bool animates_ = false;
};

}  // namespace zwerpel::render
