#include "frontend/entry.hpp"

#include "console/errors.hpp"
#include "console/platform.hpp"
#include "console/screen.hpp"
#include "console/timing.hpp"
#include "frontend/instructions.hpp"
#include "frontend/menu.hpp"
#include "frontend/title.hpp"
#include "game/turns.hpp"
#include "highscores/display.hpp"
#include "highscores/highscore_file.hpp"

namespace zwerpel {

std::int16_t MenuChoice = 0;
std::int16_t FileErrorCode = 0;
std::int16_t PlayerCount = 0;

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
                end_program();
            case 2:
                show_instructions();
                break;
            case 3:
                load_high_scores();
                if (FileErrorCode == 0)
                    show_high_scores();
                else
                    show_file_error();
                break;
            case 1:
                play_game();
                break;
            default:
                break;
        }
    }
}

void end_program() {
    wait_for_tones();
    restore_screen();
    platform::exit_program(0);
}

void reset_program_state() {
    LastError = 0;
    MenuChoice = 0;
    FileErrorCode = 0;
    PlayerCount = 0;
    reset_screen_state();
    reset_timing_state();
    reset_game_state();
    reset_highscore_state();
}

}  // namespace zwerpel
