// The PC speaker, played through SDL2's audio output.
//
// The device is opened on a background thread at the first tone, so neither
// the first screen nor the first tone waits for the sound system. Without a
// device the speaker stays silent and nothing else changes.
#pragma once

#include <cstdint>

#include "console/types.hpp"

namespace zwerpel::terminal::speaker {

// Queues `tone`, which ends at `end_monotonic_ns` on the monotonic clock.
// Tones queued while the device is still opening play once it is open,
// except those whose time has already passed.
void play(const Tone& tone, std::int64_t end_monotonic_ns);

// Stops and resumes the sound where it was (suspension, a terminal too small).
void set_paused(bool paused);

// Closes the device. Called once, when the program ends.
void shutdown();

}  // namespace zwerpel::terminal::speaker
