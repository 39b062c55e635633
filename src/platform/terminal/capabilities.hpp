// What the terminal can do: whether the program can run on it at all, and
// the escape sequences the renderer and the display use.
#pragma once

#include <optional>
#include <string>

#include "platform/terminal/render/renderer.hpp"

namespace zwerpel::terminal {

// Why the program cannot run here, as one line for stderr, or nothing when
// standard input and output are a terminal whose TERM names a usable type.
// Touches nothing on the terminal.
std::optional<std::string> startup_problem();

// The capabilities of the terminal ncurses has loaded. `autowrap_off` tells
// whether the program switches automatic margins off while it runs.
TermCaps load_caps(bool autowrap_off);

// Escape sequences of the loaded terminal, padding removed; empty when absent.
std::string terminal_string(const char* capability);

}  // namespace zwerpel::terminal
