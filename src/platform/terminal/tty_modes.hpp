// The terminal's modes: the shell's, taken at start-up and after every
// suspension, and the program's, derived from them.
#pragma once

#include <termios.h>

namespace zwerpel::terminal::tty {

// Reads the shell's modes from standard input and derives the program's
// from them: no echo, no line editing, no flow control, Enter as 13.
void take_shell_modes();

// Puts the program's or the shell's modes on the terminal. Works from the
// background too, where the game may be suspended or ended, and never
// waits for output to drain, so a terminal that stopped reading cannot hold
// the program here.
void use_program_modes();
void use_shell_modes();

// The shell's modes, for the crash path's copy.
const termios& shell_modes();

// Whether the process group owns the terminal (or nobody does).
bool in_foreground();

}  // namespace zwerpel::terminal::tty
