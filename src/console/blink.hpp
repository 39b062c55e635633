// When blinking text and the cursor show: the one rule every platform asks,
// so a blinking cell looks the same in the terminal, the window and the page.
// The PC's video card counts them in frames of its 70 Hz refresh: blinking
// text is on for 16 frames and off for 16, the cursor on for 8 and off for 8.
// Times are nanoseconds on any clock that starts in the on phase of both.
#pragma once

#include <cstdint>

#include "console/types.hpp"

namespace zwerpel::blink {

// Whether blinking text shows its foreground at `ns`.
bool text_on_at(std::int64_t ns);
// Whether the cursor shows at `ns`.
bool cursor_on_at(std::int64_t ns);

// The first time after `ns` at which blinking text changes phase.
std::int64_t next_text_change(std::int64_t ns);
// The first time after `ns` at which either phase changes.
std::int64_t next_change(std::int64_t ns);

// Whether any cell of `screen` blinks, so that its look changes with time.
bool any_cell_blinks(const ScreenModel& screen);

}  // namespace zwerpel::blink
