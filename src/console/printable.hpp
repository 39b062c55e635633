// Showing text that came from outside (a folder name, an argument, TERM) in
// a message on a terminal, without letting its control characters act there.
#pragma once

#include <string>
#include <string_view>

namespace zwerpel {

// `text` with every byte that a terminal could take as a command written out:
// \a \b \t \n \v \f \r \e and \\ for the backslash itself, \xHH for the other
// control bytes (0-31, 127), for bytes that are not valid UTF-8 and for the
// C1 controls U+0080-U+009F. Valid UTF-8 letters stay as they are.
std::string printable(std::string_view text);

}  // namespace zwerpel
