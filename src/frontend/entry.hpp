// The program's entry point. (Its way out, end_program, is the console's:
// console/closing.hpp.)
#pragma once

namespace zwerpel {

// Starts the program and runs the menu loop. Never returns.
[[noreturn]] void run_program();

}  // namespace zwerpel
