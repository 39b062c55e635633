// The program's entry point and its way out.
#pragma once

namespace zwerpel {

// Starts the program and runs the menu loop. Never returns.
[[noreturn]] void run_program();

// Waits for the queued tones, gives the display back and ends the process.
// Callers first clear the screen to light grey on black.
[[noreturn]] void end_program();

}  // namespace zwerpel
