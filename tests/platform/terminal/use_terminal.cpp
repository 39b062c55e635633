// The terminal platform's tests call the seam directly: choose the terminal
// before any test runs.
#include "console/platform.hpp"
#include "platform/terminal/terminal.hpp"

namespace {
[[maybe_unused]] const bool Chosen = (zwerpel::platform::use(zwerpel::terminal::terminal_platform()), true);
}
