// The lines start-up prints on stderr: Dutch, one line each, and showing
// what came from outside (a folder name, an argument) without letting its
// control characters act on the terminal.
#pragma once

#include <string>
#include <string_view>

namespace zwerpel::startup {

// `text` with every byte that a terminal could take as a command written out:
// \a \b \t \n \v \f \r \e and \\ for the backslash itself, \xHH for the other
// control bytes (0-31, 127), for bytes that are not valid UTF-8 and for the
// C1 controls U+0080-U+009F. Valid UTF-8 letters stay as they are.
std::string printable(std::string_view text);

// `text`, made printable, between double quotes.
std::string in_quotes(std::string_view text);

// Why a file call failed, in Dutch, by its errno ("bestaat niet", ...).
std::string reason(int error_code);

// Writes "zwerpel: " and `line` with a line break to stderr.
void say(const std::string& line);

}  // namespace zwerpel::startup
