// The screen as text, for assistive technology: the page shows a picture of
// text cells, and a screen reader needs the text itself. Read from the cell
// model alone, so whatever presents screens (the program, a replay) gets it.
// Pure, so it can be checked without a browser.
#pragma once

#include <string>

#include "console/types.hpp"

namespace zwerpel::web {

// The screen's 25 lines in UTF-8 (code page 437's glyphs; code 0 a blank),
// each without its trailing blanks, joined by line feeds.
std::string screen_lines(const ScreenModel& screen);

// What a listener should hear of a change of screen, said once and not at
// every frame: a menu, the instructions or a table when it appears, the game's status line at
// each turn's start (once the snake is on the field), the game's messages
// ("Spel over" ...), the title's prompt, and the name editor's line while a
// name is typed. Texts are the screen's own words, box lines left out.
class Announcer {
public:
    // The announcement for `screen`, presented after the screens before it,
    // or an empty string when nothing new is to be said.
    std::string next(const ScreenModel& screen);

private:
    ScreenModel last_;
    bool have_last_ = false;
};

}  // namespace zwerpel::web
