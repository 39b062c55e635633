#include "highscores/end_flow.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "console/errors.hpp"
#include "console/screen.hpp"
#include "highscores/display.hpp"
#include "highscores/highscore_file.hpp"
#include "highscores/name_editor.hpp"
#include "highscores/stars.hpp"
#include "program/state.hpp"

namespace zwerpel {

void sort_high_scores() {
    // An exchange sort, not a stable one: equal scores are never swapped with
    // each other, but one can move past another when a higher score is
    // swapped out from above it. The order of the table depends on this.
    for (int i = 1; i <= kHighScoreRanks - 1; ++i)
        for (int j = i + 1; j <= kHighScoreRanks; ++j)
            if (HighScoreTable[j].score > HighScoreTable[i].score) std::swap(HighScoreTable[j], HighScoreTable[i]);
}

namespace {

// Every score of the game that beats rank 6 takes rank 6 with the
// placeholder name and is sorted into place. True when one entered.
bool enter_new_scores() {
    bool entered = false;
    // PlayerScores has room for two players; the count is read once.
    const int players = std::min<int>(PlayerCount, static_cast<int>(PlayerScores.size()) - 1);
    for (int p = 1; p <= players; ++p) {
        if (PlayerScores[p] > HighScoreTable[kHighScoreRanks].score) {
            entered = true;
            HighScoreTable[kHighScoreRanks] = HighScoreEntry{std::string(kPlaceholderName), PlayerScores[p]};
            sort_high_scores();
        }
    }
    return entered;
}

// Asks a name for every entry still named by the placeholder, from rank 1
// down, in the row where the table shows it. Enter and Esc both keep what
// was typed.
void ask_names() {
    for (int rank = 1; rank <= kHighScoreRanks; ++rank) {
        HighScoreEntry& entry = HighScoreTable[rank];
        if (entry.name != kPlaceholderName) continue;
        entry.name.assign(kNameBytes, ' ');
        set_color(15, 0);
        locate(13 + rank, 31, 0);
        int last_key = 0;
        edit_name(13 + rank, 31, kNameBytes, entry.name, last_key, 0);
    }
}

}  // namespace

void high_score_flow() {
    draw_star_background();
    load_high_scores();
    if (FileErrorCode != 0) {
        // Nothing is entered and nothing written: the file is never created.
        show_file_error();
        return;
    }
    if (enter_new_scores()) {
        draw_high_score_table(false);
        ask_names();
    }
    // Saved after every game that loaded, so an unchanged table is written
    // back unchanged.
    save_high_scores();
    if (LastError != 0) {
        FileErrorCode = LastError;
        show_file_error();
    } else {
        show_high_scores();
    }
}

}  // namespace zwerpel
