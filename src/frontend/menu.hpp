// The star background shared by the front-end and high-score screens, the
// twinkling stars, and the main menu.
#pragma once

namespace zwerpel {

// Clears the screen in light cyan on black and draws the fixed star field
// over rows 1-6. The caller draws its own text over rows 7-25 afterwards.
void draw_star_background();

// One step of the twinkling: three stars (light grey) on blank cells of rows
// 7-23, columns 1-78, a delay of 0.1 s, then blanks over them again. Only
// blank cells are taken, so the text on the screen stays whole. Called in a
// loop by screens that wait for a key; the key is looked for between steps.
void twinkle_step();

// Draws the whole menu, then twinkles until "1", "2", "3" or "9" is pressed
// and sets MenuChoice to that digit. Other keys sound a short tone each. The
// type-ahead buffer is not emptied first, so a choice typed ahead is taken
// before any star shows. Called by run_program's loop.
void main_menu();

}  // namespace zwerpel
