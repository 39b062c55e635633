/*
 * Prepares the console and random generator, shows the title once, then alternates between the
 * menu and the chosen screen. main_menu passes its choice through the shared MenuChoice, and each
 * screen returns here so that the menu is drawn afresh. The loop has no exit of its own; choice 9
 * leaves through end_program.
 */
#include "frontend/entry.hpp"

#include "console/closing.hpp"
#include "console/errors.hpp"
#include "console/screen.hpp"
#include "console/timing.hpp"
#include "frontend/instructions.hpp"
#include "frontend/menu.hpp"
#include "frontend/title.hpp"
#include "game/turns.hpp"
#include "highscores/display.hpp"
#include "highscores/end_flow.hpp"
#include "highscores/highscore_file.hpp"
#include "highscores/kept_games.hpp"
#include "program/state.hpp"

namespace zwerpel {

void run_program() {
    // The error handler needs no installing: every console and file operation
    // reports a refusal itself, through LastError, and the caller goes on.
    LastError = 0;
    init_screen();
    randomize(timer());
    PlayerCount = 1;
    title_screen();

    for (;;) {
        main_menu();
        switch (MenuChoice) {
            case 9:
                set_color(7, 0);
                clear_screen();
                // No break follows: end_program must not return, or control would fall into the
                // instructions.
                end_program();
            case 2:
                show_instructions();
                break;
            case 3:
                load_high_scores();
                if (FileErrorCode == 0)
                    show_high_scores_to_watch();
                else
                    show_file_error();
                break;
            case 1:
                // Only a game played to its end reaches the high scores.
                if (play_game() == TurnEnd::GameOver)
                    high_score_flow();
                else
                    keep_broken_off_game();
                break;
            default:
                break;
        }
    }
}

}  // namespace zwerpel
