// The clock and the speaker stand still while the program cannot be seen:
// suspended, or on a terminal too small for it.
#pragma once

namespace zwerpel::terminal::standstill {

// Stops the program clock and pauses the speaker until the matching
// release. Holds nest: time runs again at the last release.
void hold();
void release();

}  // namespace zwerpel::terminal::standstill
