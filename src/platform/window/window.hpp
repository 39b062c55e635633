// The game in a window of its own: the screen as a VGA text screen shows it
// (render/'s picture at a whole-number scale), keys from SDL's key and text
// events, and the speaker that the terminal uses too.
#pragma once

#include <string>

#include "console/platform.hpp"

namespace zwerpel::window {

// Reads the font, loads SDL and opens the window. Returns false with a
// one-line reason in *error when any of it fails; nothing is left open then.
bool start(std::string* error);

// The window's table of the seam's operations, for platform::use, once
// start() has succeeded.
const platform::Platform& window_platform();

}  // namespace zwerpel::window
