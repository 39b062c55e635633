// What the window's parts share: the one window's state, and drawing it.
// Inside the window platform only; the rest of the program sees window.hpp.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "console/types.hpp"
#include "platform/window/module.hpp"
#include "platform/window/sdl.hpp"
#include "render/font.hpp"
#include "render/pixel_screen.hpp"
#include "render/scaling.hpp"

namespace zwerpel::window {

struct WindowState {
    const sdl::Functions* sdl = nullptr;
    std::optional<render::Font> font;
    // The last screen and its picture; the phases count from 0 on the
    // monotonic clock.
    std::unique_ptr<render::PixelScreen> screen;
    SDL_Window* window = nullptr;
    SDL_Surface* surface = nullptr;  // null after a resize, until fetched again
    render::Placement placement;
    render::ColourMap colours{};
    std::deque<KeyString> keys;
    bool closing = false;        // a close was requested; later ones change nothing
    bool close_pending = false;  // ... and the console has not taken it yet
};

// The one window (window.cpp).
extern WindowState Win;

// What the program lent the module when it was loaded (module.cpp).
const Program& program();

// Reads the font, loads SDL and opens the window (opening.cpp). Returns false
// with a one-line reason in *error when any of it fails; nothing is left
// open then.
bool open_window(std::string* error);

// Brings the window up to date with the last screen and the blink phases:
// only the changed cells are drawn, and only their areas (cut to the window) sent,
// unless the surface is new (after a resize), when all of it is.
void draw();

// Between full screen and the window, at the window manager's hand.
void toggle_full_screen();

}  // namespace zwerpel::window
