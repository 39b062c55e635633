// ZWERPEL in a terminal.
#include "console/platform.hpp"
#include "frontend/entry.hpp"
#include "platform/terminal/terminal.hpp"

int main() {
    zwerpel::platform::use(zwerpel::terminal::terminal_platform());
    zwerpel::run_program();
}
