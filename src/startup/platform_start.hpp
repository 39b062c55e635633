// The chosen platform, with the data folder entered once the game has been
// shown: a start that ends in an error (no terminal, no display, no font),
// or before its screen could be seen, makes no folder and no file.
#pragma once

#include "console/platform.hpp"
#include "startup/data_folder.hpp"

namespace zwerpel::startup {

// A platform that is `real` in every operation but these: the first wait
// that returns (wait_for_input, sleep_until) enters the data folder of
// `choice` (enter_data_folder), and the lines that step has to say are
// written on stderr once the display is given back (close_display,
// exit_program), where the player can read them. The table lives for the rest of the run; one per run.
const platform::Platform& entering_data_folder(const platform::Platform& real, const DataFolderChoice& choice);

}  // namespace zwerpel::startup
