#include "startup/player_message.hpp"

#include <SDL_messagebox.h>
#include <unistd.h>

#include "console/printable.hpp"
#include "program/library.hpp"
#include "startup/messages.hpp"

namespace zwerpel::startup {

namespace {

// SDL shows a message box without its video started (on X11 through a
// connection of its own), so loading the library is all it takes.
void show_box(const std::string& text) {
    Library sdl("libSDL2-2.0.so.0");
    decltype(&SDL_ShowSimpleMessageBox) show = nullptr;
    if (!sdl.find(show, "SDL_ShowSimpleMessageBox")) return;
    show(SDL_MESSAGEBOX_ERROR, "ZWERPEL", text.c_str(), nullptr);
    // What SDL started for the box (its X connection's threads, its
    // handlers) may outlive the call: the library stays.
    sdl.keep();
}

}  // namespace

void tell_player(const std::string& line) {
    const std::string shown = printable(line);
    say(shown);
    if (!isatty(STDERR_FILENO)) show_box(box_lines("zwerpel: " + shown));
}

}  // namespace zwerpel::startup
