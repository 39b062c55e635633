// The PC speaker, played through libasound on the default sound device.
//
// The library is not linked: it is loaded on a thread of the speaker's own
// at the first tone, so neither the start of the program nor its first
// screen waits for the sound system, and a game that never sounds never
// maps it. That thread opens the device when tones wait, writes the square
// waves to it a period at a time (each write waits for room), and closes it
// again when nothing has sounded for a while, so a program that only waits
// for a key costs no audio wake-ups. It is the only thread the speaker
// starts; the terminal and the window share it. Without the library or a
// device the speaker stays silent and nothing else changes.
#pragma once

#include <cstdint>

#include "console/types.hpp"

namespace zwerpel::speaker {

// Queues `tone`, whose place in the schedule ends at `end_monotonic_ns` on
// the monotonic clock. Tones queued while the device is opening play in
// full once it is ready, a little late; only those long past are dropped.
// Never blocks on the sound system.
void play(const Tone& tone, std::int64_t end_monotonic_ns);

// Stops and resumes the sound where it was (suspension, a terminal too small).
void set_paused(bool paused);

// Lets what is queued finish sounding (at most half a second), then closes
// the device (at most a fifth of a second more). A device that does not
// answer is left as it is: after those waits, or at once when one call into
// the sound library has lasted a quarter of a second. Called once, when the
// program ends. A process that leaves the speaker's thread so and then
// calls exit() skips the exit-time destructors (what stdio holds is still
// written): those of the sound libraries would take down what that thread
// may still be using (libasound detaches the shared memory its mixing
// devices write to).
void shutdown();

}  // namespace zwerpel::speaker
