// The program's entry point, its way out, and the values the whole program shares.
#pragma once

#include <cstdint>

namespace zwerpel {

// The main-menu entry picked last: 1 play, 2 instructions, 3 high scores, 9 end.
extern std::int16_t MenuChoice;
// Result of the last high-score file operation: 0, or the error number.
extern std::int16_t FileErrorCode;
// Players whose scores the end-of-game flow examines; 1 for the whole run.
extern std::int16_t PlayerCount;

// Starts the program and runs the menu loop. Never returns.
[[noreturn]] void run_program();

// Waits for the queued tones, gives the display back and ends the process.
// Callers first clear the screen to light grey on black.
[[noreturn]] void end_program();

// Puts every program-wide value of every module back to its start-up state.
// Used between tests and benchmark runs.
void reset_program_state();

}  // namespace zwerpel
