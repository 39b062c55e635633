#include "highscores/end_flow.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "console/errors.hpp"
#include "console/screen.hpp"
#include "highscores/display.hpp"
#include "highscores/highscore_file.hpp"
#include "highscores/kept_games.hpp"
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
            HighScoreTable[kHighScoreRanks] = HighScoreEntry{std::string(kPlaceholderName), PlayerScores[p], true};
            sort_high_scores();
        }
    }
    return entered;
}

// Asks a name for every entry still named by the placeholder, from rank 1
// down, in the row where the table shows it. Enter and Esc both keep what
// was typed. Returns the placeholders from the file with their new names.
std::vector<HighScoreEntry> ask_names() {
    std::vector<HighScoreEntry> named_from_file;
    for (int rank = 1; rank <= kHighScoreRanks; ++rank) {
        HighScoreEntry& entry = HighScoreTable[rank];
        if (entry.name != kPlaceholderName) continue;
        entry.name.assign(kNameBytes, ' ');
        set_color(15, 0);
        locate(13 + rank, 31, 0);
        int last_key = 0;
        edit_name(13 + rank, 31, kNameBytes, entry.name, last_key, 0);
        if (!entry.entered_this_game) named_from_file.push_back(entry);
    }
    return named_from_file;
}

bool same_entries(const HighScoreRanks& a, const HighScoreRanks& b) {
    for (int rank = 1; rank <= kHighScoreRanks; ++rank)
        if (a[rank].name != b[rank].name || a[rank].score != b[rank].score) return false;
    return true;
}

// Another game in the same folder may have saved since this one loaded the
// table; its table (`now`) is then the one to build on. This game's scores
// enter it by the rule they entered by at loading, so one that no longer
// beats rank 6 stays out; names typed for placeholders of the file go to
// placeholders of the same score that still wait in it.
void enter_into_saved_table(const HighScoreRanks& now, const HighScoreRanks& loaded,
                            const std::vector<HighScoreEntry>& named_from_file) {
    if (same_entries(now, loaded)) return;  // nobody saved meanwhile: the table stands
    const HighScoreRanks played = HighScoreTable;
    HighScoreTable = now;
    for (const HighScoreEntry& named : named_from_file) {
        for (int rank = 1; rank <= kHighScoreRanks; ++rank) {
            HighScoreEntry& entry = HighScoreTable[rank];
            if (entry.name == kPlaceholderName && entry.score == named.score) {
                entry.name = named.name;
                break;
            }
        }
    }
    for (int rank = 1; rank <= kHighScoreRanks; ++rank) {
        const HighScoreEntry& entry = played[rank];
        if (!entry.entered_this_game || entry.score <= HighScoreTable[kHighScoreRanks].score) continue;
        HighScoreTable[kHighScoreRanks] = entry;
        sort_high_scores();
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
    const HighScoreRanks loaded = HighScoreTable;
    std::vector<HighScoreEntry> named_from_file;
    if (enter_new_scores()) {
        draw_high_score_table(false);
        named_from_file = ask_names();
    }
    // Saved after every game that loaded, so an unchanged table is written
    // back unchanged.
    HighScoreRanks now;
    HighScoreSave save = begin_high_score_save(now);
    if (save.ready) {
        enter_into_saved_table(now, loaded, named_from_file);
        keep_games_under_lock(now);
    }
    finish_high_score_save(save);
    if (LastError != 0) {
        FileErrorCode = LastError;
        show_file_error();
    } else {
        show_high_scores();
    }
}

}  // namespace zwerpel
