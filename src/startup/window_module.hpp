// Finding and loading the window's module (platform/window/module.hpp).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/window/module.hpp"

namespace zwerpel::startup {

// Where the module is: for an installed program ZWERPEL_MODULE_FROM_BINDIR,
// relative to the program's folder (lib/games/zwerpel/ beside games/); for
// the program in its build folder, beside it there. Empty when the
// program's own place cannot be read.
std::filesystem::path window_module_path();

// Loads the module (once) and returns what it gives. It is looked at before
// it is loaded: a regular file, a whole shared object for this machine (a
// file cut short would be mapped past its end), carrying this program's
// build stamp. Nothing when it is missing, not such a file, of another
// build, cannot be loaded or has no entry; *error then holds one line in
// Dutch that says why and what the player can do instead.
const window::Module* load_window_module(std::string* error);

}  // namespace zwerpel::startup
