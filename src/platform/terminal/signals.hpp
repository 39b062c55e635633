// Signals while the program owns the terminal.
//
// Handlers only note what arrived and wake the program through a pipe; the
// waits of the platform do the work (restore the terminal and end, suspend,
// redraw after a resize). The one exception is a crash: there the handler
// writes the prepared restore bytes and puts the terminal modes back itself,
// since nothing else will run.
#pragma once

#include <termios.h>

#include <string_view>

namespace zwerpel::terminal::signals {

// Installs the handlers and the wake-up pipe, and ignores SIGXFSZ. Done
// before ncurses starts, so that ncurses leaves these signals to us.
void install();
// Puts every handler back to the default action.
void uninstall();

// The descriptor that becomes readable when a signal arrived; drain() empties it.
int wake_fd();
void drain();

// Whether the signal arrived since the last call; the call clears it.
// SIGINT, SIGTERM, SIGHUP or SIGQUIT if one arrived (it stays pending: once
// asked to end, the program ends), else 0.
int terminating_signal();
bool take_suspend();     // SIGTSTP
bool take_continue();    // SIGCONT
bool take_resize();      // SIGWINCH

// Stops the process as the default SIGTSTP would and returns once it has
// been continued. The caller has restored the terminal first.
void stop_process();

// Ends the process by `signal` with its default action, so the parent sees
// the usual status.
[[noreturn]] void die_by(int signal);

// What a crash writes to `fd` and which terminal modes it sets on `tty_fd`.
// Copied into storage the handler can use.
void arm_crash_restore(int fd, std::string_view bytes, int tty_fd, const termios& modes);
void disarm_crash_restore();
// The crash path's restore; async-signal-safe, does nothing once done or
// disarmed. `fd` should not block: the bytes get a bounded time
// (bounded::kRestoreLimitNs) and the modes are set without waiting for output.
void crash_restore();

}  // namespace zwerpel::terminal::signals
