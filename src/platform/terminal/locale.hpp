// The character set the terminal speaks, from the user's locale.
#pragma once

#include "platform/terminal/render/renderer.hpp"

namespace zwerpel::terminal {

// Selects the user's locale for characters. A UTF-8 locale gets the Unicode
// glyphs; one that names another character set (LC_ALL, LC_CTYPE or LANG,
// e.g. nl_NL.ISO-8859-1) the ASCII stand-ins; with none chosen (unset, C,
// POSIX) a UTF-8 locale is selected if the system has one, else stand-ins.
GlyphMode choose_locale();

}  // namespace zwerpel::terminal
