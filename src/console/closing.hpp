// The program's one way out: the menu's "end", and a close request that the
// machine makes (end_if_closed, in console/platform.hpp), take the same steps.
#pragma once

namespace zwerpel {

// Waits for the queued tones to sound to their end, gives the display back
// (it shows the screen as it is: the console presents before every wait) and
// ends the process with status 0. The menu's "end" first clears the screen to
// light grey on black.
[[noreturn]] void end_program();

}  // namespace zwerpel
