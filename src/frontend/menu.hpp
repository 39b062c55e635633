// The main menu.
#pragma once

namespace zwerpel {

// Draws the whole menu, then twinkles until "1", "2", "3" or "9" is pressed
// and sets MenuChoice to that digit. Other keys sound a short tone each. The
// type-ahead buffer is not emptied first, so a choice typed ahead is taken
// before any star shows. Called by run_program's loop.
void main_menu();

}  // namespace zwerpel
