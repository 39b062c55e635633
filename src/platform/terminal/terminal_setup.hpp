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

// Selects the user's locale for characters. A UTF-8 locale gets the Unicode
// glyphs; one that names another character set (LC_ALL, LC_CTYPE or LANG,
// e.g. nl_NL.ISO-8859-1) the ASCII stand-ins; with none chosen (unset, C,
// POSIX) a UTF-8 locale is selected if the system has one, else stand-ins.
GlyphMode choose_locale();

// The capabilities of the terminal ncurses has loaded. `autowrap_off` tells
// whether the program switches automatic margins off while it runs.
TermCaps load_caps(bool autowrap_off);

// Escape sequences of the loaded terminal, padding removed; empty when absent.
std::string terminal_string(const char* capability);

}  // namespace zwerpel::terminal
