// Getting the terminal ready and giving it back.
#pragma once

#include <optional>
#include <string>

#include "platform/terminal/renderer.hpp"

namespace zwerpel::terminal {

// Why the program cannot run here, as one line for stderr, or nothing when
// standard input and output are a terminal whose TERM names a usable type.
// Touches nothing on the terminal.
std::optional<std::string> startup_problem();

// Selects the user's locale for characters; when that does not speak UTF-8,
// a UTF-8 locale if the system has one, else ASCII stand-ins for the glyphs.
GlyphMode choose_locale();

// The capabilities of the terminal ncurses has loaded. `autowrap_off` tells
// whether the program switches automatic margins off while it runs.
TermCaps load_caps(bool autowrap_off);

// Escape sequences of the loaded terminal, padding removed; empty when absent.
std::string terminal_string(const char* capability);

}  // namespace zwerpel::terminal
