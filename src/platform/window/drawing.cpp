// Drawing the picture on the window's surface: only the changed cells'
// areas, cut to the window, which may be smaller than the picture.
#include "platform/window/state.hpp"

namespace zwerpel::window {

namespace {

// The window surface in its current size, with the colours in its format and
// the border black; null when SDL has none to give.
SDL_Surface* surface() {
    if (Win.surface != nullptr) return Win.surface;
    SDL_Surface* s = Win.sdl->GetWindowSurface(Win.window);
    if (s == nullptr) return nullptr;
    Win.placement = render::place(s->w, s->h);
    for (int i = 0; i < 64; ++i) {
        Win.colours[i] = Win.sdl->MapRGB(s->format, static_cast<Uint8>((i >> 4 & 3) * 0x55),
                                         static_cast<Uint8>((i >> 2 & 3) * 0x55), static_cast<Uint8>((i & 3) * 0x55));
    }
    Win.sdl->FillRect(s, nullptr, Win.sdl->MapRGB(s->format, 0, 0, 0));
    Win.surface = s;
    return s;
}

void copy(SDL_Surface* s, const render::Rect& rect) {
    const render::Target target{static_cast<std::uint8_t*>(s->pixels), s->w, s->h, s->pitch,
                                s->format->BytesPerPixel};
    render::copy_scaled(Win.screen->pixels(), rect, Win.placement, Win.colours, target);
}

}  // namespace

void draw() {
    if (Win.window == nullptr || !Win.screen->presented()) return;
    const bool fresh = Win.surface == nullptr;
    SDL_Surface* s = surface();
    if (s == nullptr) return;
    const std::vector<render::Rect> changed = Win.screen->update(program().monotonic_ns());
    if (fresh) {
        copy(s, {0, 0, render::kWidth, render::kHeight});
        Win.sdl->UpdateWindowSurface(Win.window);
        return;
    }
    if (changed.empty()) return;
    std::vector<SDL_Rect> sent;
    sent.reserve(changed.size());
    for (const render::Rect& rect : changed) {
        copy(s, rect);
        const render::Rect out = render::clipped(render::scaled(rect, Win.placement), s->w, s->h);
        if (out.w > 0 && out.h > 0) sent.push_back({out.x, out.y, out.w, out.h});
    }
    if (sent.empty()) return;
    Win.sdl->UpdateWindowSurfaceRects(Win.window, sent.data(), static_cast<int>(sent.size()));
}

void toggle_full_screen() {
    const Uint32 flags = Win.sdl->GetWindowFlags(Win.window);
    const bool full = (flags & SDL_WINDOW_FULLSCREEN) != 0;
    Win.sdl->SetWindowFullscreen(Win.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    Win.surface = nullptr;
    draw();
}

}  // namespace zwerpel::window
