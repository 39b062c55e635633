// The game in a window of its own: the screen as a VGA text screen shows it
// (render/'s picture at a whole-number scale), keys from SDL's key and text
// events, and the speaker that the terminal uses too.
#pragma once

#include "console/platform.hpp"

namespace zwerpel::window {

// The window's table of the seam's operations, for platform::use. Its
// open_display opens the window.
const platform::Platform& window_platform();

}  // namespace zwerpel::window
