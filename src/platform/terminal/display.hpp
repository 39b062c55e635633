// What the terminal shows: the screen model as last presented, drawn by the
// renderer at the terminal's size, blinking by hand where the terminal has
// no blink, or a notice while the terminal is too small for 80x25.
#pragma once

#include <cstdint>
#include <string>

#include "console/types.hpp"
#include "platform/terminal/render/renderer.hpp"

namespace zwerpel::terminal::display {

// Prepares drawing on the terminal ncurses has loaded: its capabilities and
// the bytes that enter and leave the program's screen. Sends nothing.
void open(GlyphMode glyphs);
// Switches automatic margins off where the terminal can switch them, then
// reads the size and shows what fits (see fit_to_size).
void begin();
// Stops drawing; a clock held for a small terminal runs again.
void close();

// After a suspension: back into the program's screen and modes of output.
const std::string& enter_bytes();
// Back to the shell's screen: colours reset, screen cleared, cursor shown.
const std::string& leave_bytes();

// How long a remembered screen may wait for its draw while the program
// goes on without waiting.
inline constexpr std::int64_t kDrawLatenessNs = 5'000'000;

// Keeps `screen` as the one to show from now on; draw shows it.
void remember(const ScreenModel& screen);
// Sends what changed since the last draw. Nothing while the terminal is too
// small or nothing has been presented yet.
void draw();
// Draws a remembered screen that is not on the terminal yet: before a wait.
void draw_undrawn();
// Draws a remembered screen that is not on the terminal yet when it is the
// first since begin, or has waited kDrawLatenessNs or longer. Otherwise it
// waits for the next wait, so that the screens a program presents one after
// the other without waiting (the steps of one frame) go out as one, whose
// changes the renderer can order together.
void draw_soon();
// Reads the terminal's size and redraws all of it: the screen, or the notice
// on a terminal smaller than 80x25, with the clock held until it is large
// enough again.
void fit_to_size();
bool too_small();

// Whether blinking cells are shown on and off by hand (the terminal has no
// blink attribute): then the waits draw at every change of the blink.
bool blinking_by_hand();
// The monotonic time of the next change of the blink.
std::int64_t next_blink_change();

}  // namespace zwerpel::terminal::display
