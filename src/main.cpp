// ZWERPEL in a terminal or in a window of its own.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/platform.hpp"
#include "frontend/entry.hpp"
#include "platform/terminal/terminal.hpp"
#include "platform/window/window.hpp"

namespace {

enum class Front { Terminal, Window };

// --window (-w) and --terminal choose; otherwise a program started with no
// terminal on a graphical desktop (a launcher) opens its window, and one
// started in a terminal plays there.
Front choose_platform(bool want_window, bool want_terminal) {
    if (want_window) return Front::Window;
    if (want_terminal) return Front::Terminal;
    const bool in_terminal = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool desktop = (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
    return !in_terminal && desktop ? Front::Window : Front::Terminal;
}

}  // namespace

int main(int argc, char** argv) {
    bool want_window = false;
    bool want_terminal = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--window") == 0 || std::strcmp(argv[i], "-w") == 0) {
            want_window = true;
        } else if (std::strcmp(argv[i], "--terminal") == 0) {
            want_terminal = true;
        } else {
            std::fprintf(stderr, "zwerpel: unknown option %s (use --window or --terminal)\n", argv[i]);
            return 2;
        }
    }
    if (choose_platform(want_window, want_terminal) == Front::Window) {
        std::string error;
        if (!zwerpel::window::start(&error)) {
            std::fprintf(stderr, "zwerpel: %s\n", error.c_str());
            return 1;
        }
        zwerpel::platform::use(zwerpel::window::window_platform());
    } else {
        zwerpel::platform::use(zwerpel::terminal::terminal_platform());
    }
    zwerpel::run_program();
}
