// Telling the player why the program cannot start, where they can see it.
#pragma once

#include <string>

namespace zwerpel::startup {

// Writes "zwerpel: " and `line` (made printable) on stderr, as say() does.
// A program whose stderr is no terminal (started from a desktop launcher,
// whose stderr goes to a log nobody reads) also shows the line in a message
// box on the desktop, through SDL where it loads, and returns once the
// player has closed it. Without SDL or a display there is no box; the line
// on stderr is said all the same.
void tell_player(const std::string& line);

}  // namespace zwerpel::startup
