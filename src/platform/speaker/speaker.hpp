// The PC speaker, played through SDL2's audio output.
//
// SDL is not linked: its library and the ~50 it pulls in are loaded on a
// thread of the speaker's own at the first tone, so neither the start of the
// program nor its first screen waits for the sound system. The same thread
// opens the device when tones wait and closes it again when nothing has
// sounded for a while, so a program that only waits for a key costs no audio
// wake-ups. Without SDL or without a device the speaker stays silent and
// nothing else changes.
#pragma once

#include <cstdint>

#include "console/types.hpp"

namespace zwerpel::speaker {

// Queues `tone`, whose place in the schedule ends at `end_monotonic_ns` on
// the monotonic clock. Tones queued while the device is opening play in
// full once it is ready, a little late; only those long past are dropped.
// Never blocks on the sound system.
void play(const Tone& tone, std::int64_t end_monotonic_ns);

// For a platform that runs SDL itself (the window): it starts SDL's audio
// on its own thread before the first tone and ends SDL after shutdown(), so
// SDL's subsystems are started from one thread; the speaker then only opens
// and closes devices. Call before the first play.
void use_host_audio();

// For that platform: whether it may stop SDL's audio now (Unused: no device
// open, none opening or closing, no tone waiting; it starts the audio again
// before the next tone), or for good (Unavailable: no device to be had).
enum class HostAudio { InUse, Unused, Unavailable };
HostAudio host_audio();

// Stops and resumes the sound where it was (suspension, a terminal too small).
void set_paused(bool paused);

// Lets what is queued finish sounding (at most half a second), then closes
// the device. Called once, when the program ends.
void shutdown();

}  // namespace zwerpel::speaker
