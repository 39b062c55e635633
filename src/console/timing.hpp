// Tones, the clock, pauses and random numbers.
#pragma once

#include <cstdint>
#include <vector>

#include "console/types.hpp"

namespace zwerpel {

// The PC clock ticks 18.2065 times a second.
inline constexpr double kTicksPerSecond = 18.2065;
// At most this many tones wait in the queue; one more sound() waits for room.
inline constexpr int kToneQueueSize = 32;

bool sound(int frequency, double duration_ticks);
bool delay(double seconds);
double timer();
double rnd();
void randomize(double seed);

// Blocks until the last queued tone has finished sounding.
void wait_for_tones();

// The clock tick that contains `ns` on the platform clock, and where a tick
// begins; delay and the tone schedule both count on this grid.
std::int64_t tick_at(std::int64_t ns);
std::int64_t tick_start_ns(std::int64_t tick);
// Nanoseconds taken by `units` 1/32 clock ticks.
std::int64_t tone_units_ns(std::int64_t units);

// Tones whose start still lies in the future.
int tones_waiting();

// Test seam: while values remain here, rnd returns them in order instead of
// drawing from the generator.
void script_rnd(std::vector<double> values);

// Empties the tone queue and resets the random generator.
void reset_timing_state();

}  // namespace zwerpel
