// The program's clock: nanoseconds since local midnight of the start day.
//
// It runs on the monotonic clock, so changes of the wall clock never move it.
// It can be held (while the program is suspended, or while the terminal is
// too small to play in): held time does not count, so a game loses no time
// while nobody can see it.
#pragma once

#include <cstdint>

namespace zwerpel::clock {

// The monotonic clock, in nanoseconds.
std::int64_t monotonic_ns();

// Sleeps until the monotonic clock reads `monotonic_ns` (at once if it has).
// False when a signal cut the sleep short.
bool sleep_to(std::int64_t monotonic_ns);

// The program clock: zero at local midnight of the day the program started.
std::int64_t now_ns();

// Stops the program clock until the matching release; holds nest.
void hold();
void release();
bool held();

// The monotonic time at which the program clock reaches `program_ns`, if it
// is not held meanwhile.
std::int64_t monotonic_at(std::int64_t program_ns);

}  // namespace zwerpel::clock
