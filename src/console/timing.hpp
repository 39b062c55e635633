// Tones, the clock, pauses and random numbers.
//
// Time is the platform's clock (platform::now_ns), counted in ticks of
// 1/18.2065 s from local midnight. A refused argument changes nothing, stores
// error 5 in LastError and returns false (see errors.hpp).
#pragma once

#include <cstdint>
#include <vector>

#include "console/types.hpp"

namespace zwerpel {

// The PC clock ticks 18.2065 times a second.
inline constexpr double kTicksPerSecond = 18.2065;
// At most this many tones wait in the queue; one more sound() waits for room.
inline constexpr int kToneQueueSize = 32;

// Queues a tone of `frequency` Hz (37-32767) lasting `duration_ticks` clock
// ticks (0-67108864, kept to 1/32 tick, rounded half to even, at least 1/32).
// It starts when the previous tone ends, or now. Returns at once while fewer
// than kToneQueueSize tones wait to start; otherwise shows the screen and
// blocks until the oldest of them starts. False (error 5) out of range.
bool sound(int frequency, double duration_ticks);
// Shows the screen, then waits for seconds * 18.2065 (rounded half to even)
// changes of the tick count; 0 ticks returns at once. Keys pressed meanwhile
// wait in the type-ahead buffer. False (error 5) outside 0-86400 seconds.
bool delay(double seconds);
// Seconds since midnight, in whole ticks: tick count / 18.2065.
double timer();
// What timer() reads, as a demo sees it: called with the clock tick that
// timer() read, it returns the tick timer() counts from. A recorder notes the
// tick and returns it; a replay returns the one it recorded, so the seeds
// come out as they did. Null (the default) for none.
using TimerTap = std::int64_t (*)(std::int64_t tick);
void tap_timer(TimerTap tap);
// The next random number of the generator, 0 <= value < 1.
double rnd();
// Starts the generator's sequence anew from `seed`; run_program seeds it
// with timer() once.
void randomize(double seed);

// Shows the screen and blocks until the last queued tone has finished
// sounding. Called by end_program.
void wait_for_tones();

// The clock tick that contains `ns` on the platform clock, and where a tick
// begins; delay and the tone schedule both count on this grid.
std::int64_t tick_at(std::int64_t ns);
std::int64_t tick_start_ns(std::int64_t tick);
// Nanoseconds taken by `units` 1/32 clock ticks.
std::int64_t tone_units_ns(std::int64_t units);

// Forgets every queued tone without waiting for it: the queue is empty and
// the next tone starts at once. For a replay, whose tones are timed on a
// clock of its own.
void forget_tones();

// Tones whose start still lies in the future.
int tones_waiting();

// Test seam: while values remain here, rnd returns them in order instead of
// drawing from the generator.
void script_rnd(std::vector<double> values);

// Empties the tone queue and resets the random generator.
void reset_timing_state();

}  // namespace zwerpel
