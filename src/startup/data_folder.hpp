// Which folder's ZWERPEL.HS the game keeps its scores in.
//
// The game reads and writes ZWERPEL.HS in the current folder and never
// creates it; start-up only chooses which folder is current:
//  1. the folder named by --data-dir, else by ZWERPEL_DATA_DIR, as it is;
//  2. else the current folder, when it holds a ZWERPEL.HS;
//  3. else the user's data folder, ${XDG_DATA_HOME:-~/.local/share}/zwerpel,
//     which the first start creates and fills with the shipped table.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace zwerpel::startup {

// The table that comes with the program: share/zwerpel/ZWERPEL.HS beside the
// installed program, or data/ZWERPEL.HS of the source tree when the program
// runs from its build folder. Nothing when neither is there.
std::optional<std::filesystem::path> shipped_table();

// Makes the chosen folder the current one. `named` is the --data-dir value.
// Returns a one-line message when the program cannot go on.
std::optional<std::string> enter_data_folder(const std::optional<std::string>& named);

}  // namespace zwerpel::startup
