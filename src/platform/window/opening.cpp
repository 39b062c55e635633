// Opening the window: the font, SDL, a display a player can see, the
// window at the largest whole scale the screen holds, its icon.
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/window/state.hpp"
#include "platform/window/x_errors.hpp"
#include "render/font.hpp"
#include "render/icon.hpp"
#include "render/pixel_screen.hpp"
#include "render/scaling.hpp"

namespace zwerpel::window {

namespace {

// The same icon as the desktop entry's, drawn with the font just read.
void set_icon() {
    constexpr int kIconSize = 64;
    std::vector<std::uint32_t> pixels = render::icon_pixels(*Win.font, kIconSize);
    for (std::uint32_t& p : pixels) p |= 0xFF000000u;  // opaque
    SDL_Surface* icon = Win.sdl->CreateRGBSurfaceWithFormatFrom(pixels.data(), kIconSize, kIconSize, 32,
                                                                kIconSize * 4, SDL_PIXELFORMAT_ARGB8888);
    if (icon == nullptr) return;
    Win.sdl->SetWindowIcon(Win.window, icon);
    Win.sdl->FreeSurface(icon);
}

// Sets *error to `reason`. It may repeat names from outside (a display's,
// the font's path); the caller prints it with their control bytes escaped.
bool fail(std::string* error, const std::string& reason) {
    if (error != nullptr) *error = reason;
    return false;
}

bool set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// A Wayland display named by a bare name is a socket in XDG_RUNTIME_DIR;
// without that folder libwayland only complains on stderr and fails.
bool wayland_reachable() {
    return set("WAYLAND_DISPLAY") && (*std::getenv("WAYLAND_DISPLAY") == '/' || set("XDG_RUNTIME_DIR"));
}

}  // namespace

bool open_window(std::string* error) {
    // Without a display SDL would fall back to its offscreen driver and run a
    // game nobody sees; that driver is there only when asked for by name.
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) {
        return fail(error, std::string("kan geen venster openen: er is geen beeldscherm (DISPLAY en "
                                       "WAYLAND_DISPLAY zijn leeg); start het in een grafische sessie"));
    }
    if (set("WAYLAND_DISPLAY") && !wayland_reachable() && !set("DISPLAY") && !set("SDL_VIDEODRIVER")) {
        return fail(error, std::string("kan geen venster openen: het beeldscherm WAYLAND_DISPLAY=") +
                               std::getenv("WAYLAND_DISPLAY") + " is niet te bereiken (XDG_RUNTIME_DIR is leeg)");
    }
    std::string reason;
    Win.font = render::load_font(render::default_font_path(), &reason);
    if (!Win.font) {
        return fail(error, reason + "; installeer het pakket console-data, of geef in ZWERPEL_FONT een "
                                    "8x16-lettertype (PSF) op");
    }
    Win.screen = std::make_unique<render::PixelScreen>(*Win.font, 0);
    Win.sdl = sdl::library();
    if (Win.sdl == nullptr) {
        return fail(error, std::string("kan geen venster openen: SDL2 (libSDL2-2.0.so.0) ontbreekt; installeer het "
                                       "pakket libsdl2-2.0-0"));
    }
    // The window surface, not an OpenGL renderer: without a GPU a renderer
    // costs a fifth of a core, the surface well under 1 %.
    Win.sdl->SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Only a display a player sees, and only one that is named: not the
    // offscreen driver SDL tries last when the display named cannot be
    // reached, nor a Wayland one when only DISPLAY is set or it cannot be
    // reached (its library would complain on stderr about a session it was
    // never asked for, or one it cannot find).
    if (!set("SDL_VIDEODRIVER")) {
        const char* drivers = !wayland_reachable() ? "x11" : !set("DISPLAY") ? "wayland" : "x11,wayland";
        Win.sdl->SetHint(SDL_HINT_VIDEODRIVER, drivers);
    }
    window::pass_over_stale_wakeups();
    if (Win.sdl->InitSubSystem(SDL_INIT_VIDEO) != 0) {
        const char* display = set("DISPLAY") ? "DISPLAY" : set("WAYLAND_DISPLAY") ? "WAYLAND_DISPLAY" : "SDL_VIDEODRIVER";
        reason = std::string("kan geen venster openen: het beeldscherm ") + display + "=" + std::getenv(display) +
                 " is niet te bereiken (SDL: \"" + Win.sdl->GetError() + "\")";
        Win.sdl->Quit();
        return fail(error, reason);
    }
    SDL_Rect usable{0, 0, render::kWidth, render::kHeight};
    Win.sdl->GetDisplayUsableBounds(0, &usable);
    const int scale = render::place(usable.w, usable.h).scale;
    Win.window = Win.sdl->CreateWindow("ZWERPEL", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       render::kWidth * scale, render::kHeight * scale, SDL_WINDOW_RESIZABLE);
    if (Win.window == nullptr) {
        reason = std::string("kan geen venster openen (SDL: \"") + Win.sdl->GetError() + "\")";
        Win.sdl->Quit();
        return fail(error, reason);
    }
    Win.sdl->SetWindowMinimumSize(Win.window, render::kWidth, render::kHeight);
    set_icon();
    Win.sdl->StartTextInput();
    return true;
}

}  // namespace zwerpel::window
