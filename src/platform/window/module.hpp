// The window as a module of its own, zwerpel-window.so, which the program
// loads only when it opens a window: a game in a terminal never maps the
// window, the renderer, the font reader, zlib or SDL.
//
// The module exports one C function, zwerpel_window_module. Everything else
// it uses of the program (the console's rules, the speaker, the clock) it
// takes from the program that loaded it, so the process holds one copy of
// each; the program exports exactly those functions.
#pragma once

#include <string>

#include "console/platform.hpp"

namespace zwerpel::window {

// What the module gives the program: window.hpp's two functions.
struct Module {
    // Reads the font, loads SDL and opens the window; false with a one-line
    // reason in *error when any of it fails.
    bool (*start)(std::string* error);
    // The window's table of the seam's operations, once start succeeded.
    const platform::Platform& (*platform)();
};

}  // namespace zwerpel::window

// The module's entry, by this name (kModuleEntry): the window's Module.
extern "C" const zwerpel::window::Module* zwerpel_window_module();

namespace zwerpel::window {
inline constexpr const char* kModuleEntry = "zwerpel_window_module";
}  // namespace zwerpel::window
