// The game in a Linux terminal: ncursesw for the keys and the terminal's
// description, our own renderer for the output, SDL2 (loaded at the first
// tone) for the speaker.
#pragma once

#include "console/platform.hpp"

namespace zwerpel::terminal {

// The terminal's table of the seam's operations, for platform::use.
const platform::Platform& terminal_platform();

}  // namespace zwerpel::terminal
