// Which folder's ZWERPEL.HS the game keeps its scores in.
//
// The game reads and writes ZWERPEL.HS in the current folder and never
// creates it; start-up only chooses which folder is current:
//  1. the folder named by --data-dir, else by ZWERPEL_DATA_DIR, as it is
//     (nothing is created or put in it);
//  2. else the current folder, when it holds a ZWERPEL.HS;
//  3. else the user's data folder, ${XDG_DATA_HOME:-~/.local/share}/zwerpel.
//     Whenever it holds no ZWERPEL.HS and the shipped table can be read, a
//     copy of that table is put there (the folder made first if need be);
//     with nothing to put in it, nothing is made.
//
// The choice is made in two steps: choose_data_folder before the platform
// starts touches nothing on disk, and enter_data_folder runs only once the
// game has been shown, so a start that ends in an error, or before the game
// could be seen, leaves no trace. A seeding killed on its way leaves no
// file either; one of an earlier version's, or on a file system without
// unnamed files, is removed by the next start that enters the folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zwerpel::startup {

// The table that comes with the program, first found of: the installed place
// (ZWERPEL_TABLE_FROM_BINDIR, relative to the program's folder); for a copy
// installed in the earlier layout, bin/zwerpel, share/zwerpel/ZWERPEL.HS beside
// that bin/; data/ZWERPEL.HS of the source tree when the program runs from
// its build folder. Nothing when none is there.
std::optional<std::filesystem::path> shipped_table();

// What choose_data_folder decided.
struct DataFolderChoice {
    // The user's data folder, when case 3 applies and a home folder is known.
    std::optional<std::filesystem::path> user_folder;
    // Why case 3 has no folder (no home folder found), to be said later.
    std::optional<std::string> warning;
};

// Step 1. `named` is the --data-dir value. Enters a named folder (which
// creates nothing) or works out the user's data folder. Returns a one-line
// message when the program cannot go on.
std::optional<std::string> choose_data_folder(const std::optional<std::string>& named, DataFolderChoice& choice);

// Step 2, once the game has been shown: for case 3, seeds the user's data folder
// as described above and makes it the current folder. Returns the lines to
// show on stderr when something did not work out (the game goes on in the
// current folder).
std::vector<std::string> enter_data_folder(const DataFolderChoice& choice);

}  // namespace zwerpel::startup
