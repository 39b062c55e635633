// The lines start-up prints on stderr: Dutch, one line each, and showing
// what came from outside (a folder name, an argument) without letting its
// control characters act on the terminal.
#pragma once

#include <string>
#include <string_view>

#include "console/printable.hpp"

namespace zwerpel::startup {

// `text`, made printable, between double quotes.
std::string in_quotes(std::string_view text);

// Why a file call failed, in Dutch, by its errno ("bestaat niet", ...).
std::string reason(int error_code);

// Writes "zwerpel: " and `line` with a line break to stderr.
void say(const std::string& line);

// The widest line of a message box, in characters: narrower than any screen.
inline constexpr std::size_t kBoxColumns = 64;

// `line` as a message box shows it: each of its parts ("...; ...") on a line
// of its own, and a part wider than kBoxColumns broken between words (a
// single longer word, a long path, keeps a line to itself).
std::string box_lines(const std::string& line);

}  // namespace zwerpel::startup
