// What the terminal and its signals throw at the program, dealt with where
// the program waits: a suspension (Ctrl+Z), a continue from outside, a
// resize, a hang-up, a request to end.
#pragma once

#include <cstdint>

namespace zwerpel::terminal::events {

// Gives the crash path the bytes and modes that restore the terminal, as
// they are now.
void arm_crash_restore();

// The signal by which the program is to end now: SIGINT, SIGTERM, SIGHUP or
// SIGQUIT when one arrived, SIGHUP when the terminal failed or its input
// ended; else 0.
int ending_signal();

// Acts on a suspension, a continue and a resize noted since the last call.
void act();

// Sleeps until something happens: a signal, a key (when `input`), the
// monotonic time `until` (-1: no limit), or the next change of a blink drawn
// by hand. A key that arrives is held for poll_key.
void wait(std::int64_t until, bool input);

}  // namespace zwerpel::terminal::events
