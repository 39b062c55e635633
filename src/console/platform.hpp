// The seam between the console and the machine.
//
// The console owns every rule of the text screen, the keyboard buffer, the tone
// queue and the clock; the functions below only move cells, keys, samples and
// time. Exactly one platform is linked into each executable: platform/terminal
// into the game, platform/headless into the tests and benchmarks.
#pragma once

#include <cstdint>

#include "console/types.hpp"

namespace zwerpel::platform {

// Takes over the display for the program: full-screen, cursor hidden, keys
// unechoed. Called once, by init_screen. Returns false when there is no
// display to take over (the caller then carries on; nothing is shown).
bool open_display();

// Gives the display back as it was before open_display: cursor shape and
// visibility, terminal modes, the shell's screen. Called by restore_screen.
// Safe to call more than once.
void close_display();

// Makes the display show `screen` (cells and cursor). Called at every point
// where time can pass or a key can be read; sends only what changed.
void present(const ScreenModel& screen);

// Takes one key that is waiting, in KeyString form. Never blocks.
// Returns false when no key is waiting.
bool poll_key(KeyString& key);

// Blocks until a key can be taken with poll_key, without spinning.
void wait_for_input();

// Nanoseconds since local midnight of the day the program started. Never
// goes backwards; keeps counting past the next midnight.
std::int64_t now_ns();

// Blocks until now_ns() >= deadline_ns. Returns at once for a past deadline.
void sleep_until(std::int64_t deadline_ns);

// Hands the speaker the next tone of the schedule. Tones arrive in order and
// each starts when the previous ends (or at its start time when the speaker
// is idle); the speaker plays them back to back as square waves at
// speaker_pitch(tone.frequency). Never blocks.
void play_tone(const Tone& tone);

// Ends the process with `status`. The display has already been closed.
[[noreturn]] void exit_program(int status);

}  // namespace zwerpel::platform
