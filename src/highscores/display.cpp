#include "highscores/display.hpp"

#include <string>

#include "console/cp437.hpp"
#include "console/errors.hpp"
#include "console/screen.hpp"
#include "highscores/highscore_file.hpp"
#include "highscores/kept_games.hpp"
#include "highscores/stars.hpp"
#include "program/state.hpp"

namespace zwerpel {

namespace {

// Both screens draw over the middle of whatever the caller left, keeping the
// star rows at the top.
void blank_middle() {
    const std::string blanks(71, ' ');
    for (int row = 10; row <= 22; ++row) {
        print_at(row, 5, blanks);
    }
}

void heading(int column) {
    print_at(11, column, "HOOGSTE SCORES");
    print_newline();
}

std::string message_line(int file_error_code) {
    switch (file_error_code) {
        case error::FileNotFound:
            return cp437("║   Bestand niet gevonden   ║ ");
        case error::WriteProtected:
            return cp437("║   Disk schrijfbeveiligd   ║ ");
        default:
            return cp437("║         Disk fout         ║ ");
    }
}

}  // namespace

void draw_high_score_table(bool placeholder_names) {
    set_color(15, 0);
    blank_middle();
    heading(31);
    for (int rank = 1; rank <= kHighScoreRanks; ++rank) {
        const HighScoreEntry& entry = HighScoreTable[rank];
        const int row = 13 + rank;
        locate(row, 26, 0);
        print_using("##", rank);
        print_text(".");
        if (placeholder_names || entry.name != kPlaceholderName) {
            print_at(row, 31, entry.name);
        }
        locate(row, 48, 0);
        print_using("#######", entry.score);
    }
}

namespace {

// The table and its line, then the stars until a key, which it returns.
KeyString show_table_until_key() {
    draw_high_score_table(true);
    print_at(22, 31, "Druk op een toets");
    print_newline();
    discard_waiting_keys();  // keys pressed before the screen was complete do not close it
    // The key is looked for before every step, so it is taken within one
    // step's tenth of a second.
    KeyString key;
    while ((key = inkey()).empty()) twinkle_step();
    return key;
}

// Row 24 (below the stars): `text` centred, the rest of the row blank.
void say_on_row_24(const std::string& text) {
    set_color(7, 0);
    locate(24, 1, 0);
    std::string row(80, ' ');
    row.replace((80 - std::min<std::size_t>(text.size(), 80)) / 2, std::min<std::size_t>(text.size(), 80), text, 0, 80);
    print_text(row.substr(0, 79));  // not the last column, which would move the rows up
}

}  // namespace

void show_high_scores() { show_table_until_key(); }

void show_high_scores_to_watch() {
    const GameWatcher watcher = game_watcher();
    std::string line;
    for (;;) {
        std::string ranks;
        if (watcher != nullptr)
            for (int rank = 1; rank <= kHighScoreRanks; ++rank)
                if (!kept_game_of(rank).empty()) {
                    if (!ranks.empty()) ranks += ' ';
                    ranks += static_cast<char>('0' + rank);
                }
        if (!ranks.empty()) say_on_row_24(line.empty() ? "Spel terugzien: toets " + ranks : line);
        const KeyString key = show_table_until_key();
        const bool a_rank = key.size() == 1 && key[0] >= '1' && key[0] <= '0' + kHighScoreRanks;
        if (!a_rank || ranks.find(key) == std::string::npos) return;
        line = watcher(kept_game_of(key[0] - '0'));
        discard_waiting_keys();
        draw_star_background();
    }
}

void show_file_error() {
    set_color(15, 0);
    blank_middle();
    // One column right of the table's heading.
    heading(32);
    const std::string rows[] = {
        cp437("╔═══════════════════════════╗ "),
        cp437("║                           ║ "),
        message_line(FileErrorCode),
        cp437("║                           ║ "),
        cp437("║    (Druk op een toets)    ║ "),
        cp437("║                           ║ "),
        cp437("╚═══════════════════════════╝ "),
    };
    int row = 14;
    for (const std::string& text : rows) {
        print_at(row++, 25, text);
        print_newline();
    }
    discard_waiting_keys();
    wait_for_key();
    inkey();
}

}  // namespace zwerpel
