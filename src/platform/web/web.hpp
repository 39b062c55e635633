// The game on a web page: the renderer's picture on a canvas, keyboard
// events, WebAudio for the speaker, the high scores in IndexedDB. Built with
// Emscripten and -sASYNCIFY, so the console's blocking waits become promise
// waits that hand the browser back its event loop. The kept table is read
// and saved under the lock all tabs share, over a fresh copy from IndexedDB
// (scores_lock.hpp; src/startup/web/scores.hpp puts it into the file calls);
// under ASYNCIFY Emscripten's fsync also writes the folder to IndexedDB and
// returns when it is there, before the table is shown.
#pragma once

#include "console/platform.hpp"

namespace zwerpel::web {

// The page's table of the seam's operations, for platform::use.
const platform::Platform& web_platform();

}  // namespace zwerpel::web
