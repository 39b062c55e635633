// The game on a web page: the renderer's picture on a canvas, keyboard
// events, WebAudio for the speaker, the high scores in IndexedDB. Built with
// Emscripten and -sASYNCIFY, so the console's blocking waits become promise
// waits that hand the browser back its event loop.
#pragma once

#include "console/platform.hpp"

namespace zwerpel::web {

// The page's table of the seam's operations, for platform::use.
const platform::Platform& web_platform();

// Makes every save of the high-score table reach IndexedDB before the save
// returns (and so before the table is shown).
void flush_scores_after_saves();

}  // namespace zwerpel::web
