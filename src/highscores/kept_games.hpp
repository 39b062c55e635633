// The games the table keeps: beside ZWERPEL.HS, the file ZWERPEL.DEM holds
// the demo of each entry's game (for the games that were recorded) and of
// the last game played, table or not.
//
// It is written only while the table's lock is held, as a whole new file
// put in the old one's place (a rename), so it is never half written. A demo
// belongs to the entry of its name and score; an entry with none (a game
// from before demos, a demo that could not be written) still shows. The
// demos of entries that were in the table before a save stay until the next
// save, so a save that stops between the two files loses no entry's game.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "highscores/highscore_file.hpp"

namespace zwerpel {

inline constexpr const char* kKeptGamesFileName = "ZWERPEL.DEM";

// Where the table gets the demo of the game just played: its file's bytes,
// with `name` (code page 437, as typed) as its name; empty when no game was
// recorded. Demos live above the high scores, so main hands this in; without
// it (the default, the tests of the table) nothing is kept and ZWERPEL.DEM is
// never touched.
using GameDemoSource = std::vector<std::uint8_t> (*)(const std::string& name);
void keep_games_from(GameDemoSource source);

// Called by the end-of-game flow while its save holds the table's lock,
// before the table is written: `before` is the table the file holds,
// HighScoreTable the one about to be written. Writes ZWERPEL.DEM anew with
// the demos of the entries of both and this game's as the last game. Its own
// failures leave the old file and are not reported (LastError is as it was).
void keep_games_under_lock(const HighScoreRanks& before);

// After a game that did not come to the table (Esc): keeps it as the last
// game, under the table's lock. Nothing when the table's file is not there or
// cannot be locked.
void keep_broken_off_game();

// Plays a kept game again on the screen (the demo player lives above the
// high scores, so main hands this in); returns "" once it has played, or one
// Dutch line saying why it cannot. Without it (the default) the table offers
// no games to watch.
using GameWatcher = std::string (*)(const std::vector<std::uint8_t>& demo);
void watch_games_with(GameWatcher watcher);
GameWatcher game_watcher();

// The demo kept for rank `rank` of HighScoreTable, or empty.
std::vector<std::uint8_t> kept_game_of(int rank);
// The demo of the last game played, or empty.
std::vector<std::uint8_t> last_kept_game();

// One demo of ZWERPEL.DEM, as the file holds it (for tests).
struct KeptGame {
    bool last = false;           // the last game played
    std::string name;            // its entry's name, blanks at the end cut off
    std::int32_t score = 0;
    std::vector<std::uint8_t> demo;
};
// What ZWERPEL.DEM holds; empty when it is missing or damaged.
std::vector<KeptGame> read_kept_games();

}  // namespace zwerpel
