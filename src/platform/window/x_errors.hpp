// An X error handler that outlives one of SDL's races at the window's close.
//
// While the program waits in SDL_WaitEventTimeout, every event SDL queues
// also sends a wake-up ClientMessage to the window, over a second X
// connection of SDL's own. The close request is such an event: the program
// then ends and destroys the window on the main connection, and the X server
// may carry out the destruction before the wake-up from the other
// connection. The wake-up then fails with BadWindow, and Xlib's default
// handler, reached when SDL closes that connection, ends the process with
// status 1 after an otherwise clean exit.
#pragma once

namespace zwerpel::window {

// Installs the handler in the process's libX11 (loaded here, as SDL loads it)
// before SDL's video starts, so that SDL's own handler passes errors on to it
// and puts it back when SDL ends. It drops only BadWindow errors of
// SendEvent requests: the program sends events only to its own window (SDL's
// wake-ups) and to the root window (window-manager requests, which cannot be
// BadWindow), so such an error is a wake-up for the window already gone.
// Every other error goes on to the handler that was there before (Xlib's,
// which reports it and ends the program). False when libX11 is not there;
// SDL then cannot use X either.
bool pass_over_stale_wakeups();

}  // namespace zwerpel::window
