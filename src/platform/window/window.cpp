#include "platform/window/window.hpp"

#include <time.h>

#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "console/screen.hpp"
#include "console/timing.hpp"
#include "platform/sdl/library.hpp"
#include "platform/speaker/clock.hpp"
#include "platform/speaker/speaker.hpp"
#include "platform/window/keys.hpp"
#include "platform/window/scaling.hpp"
#include "platform/window/x_errors.hpp"
#include "render/font.hpp"
#include "render/icon.hpp"
#include "render/picture.hpp"

namespace zwerpel {

namespace {

constexpr std::int64_t kNsPerMs = 1'000'000;

struct WindowState {
    const sdl::Library* sdl = nullptr;
    std::optional<render::Font> font;
    std::unique_ptr<render::Picture> picture;
    SDL_Window* window = nullptr;
    SDL_Surface* surface = nullptr;  // null after a resize, until fetched again
    window::Placement placement;
    window::ColourMap colours{};
    ScreenModel model;
    bool presented = false;
    bool phase_matters = false;  // a blinking cell or the cursor is shown
    std::deque<KeyString> keys;
    bool closing = false;
};

WindowState Win;

// The window surface in its current size, with the colours in its format and
// the border black; null when SDL has none to give.
SDL_Surface* surface() {
    if (Win.surface != nullptr) return Win.surface;
    SDL_Surface* s = Win.sdl->GetWindowSurface(Win.window);
    if (s == nullptr) return nullptr;
    Win.placement = window::place(s->w, s->h);
    for (int i = 0; i < 64; ++i) {
        Win.colours[i] = Win.sdl->MapRGB(s->format, static_cast<Uint8>((i >> 4 & 3) * 0x55),
                                         static_cast<Uint8>((i >> 2 & 3) * 0x55), static_cast<Uint8>((i & 3) * 0x55));
    }
    Win.sdl->FillRect(s, nullptr, Win.sdl->MapRGB(s->format, 0, 0, 0));
    Win.surface = s;
    return s;
}

void copy(SDL_Surface* s, const render::Rect& rect) {
    const window::Target target{static_cast<std::uint8_t*>(s->pixels), s->w, s->h, s->pitch,
                                s->format->BytesPerPixel};
    window::copy_scaled(Win.picture->pixels(), rect, Win.placement, Win.colours, target);
}

// Brings the window up to date with the model and the blink phases: only
// the changed cells are drawn and sent, unless the surface is new.
void draw() {
    if (Win.window == nullptr || !Win.presented) return;
    const bool fresh = Win.surface == nullptr;
    SDL_Surface* s = surface();
    if (s == nullptr) return;
    const std::int64_t now = clock::monotonic_ns();
    const std::vector<render::Rect> changed =
        Win.picture->update(Win.model, render::blink_on_at(now), render::cursor_on_at(now));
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
        const render::Rect out = window::scaled(rect, Win.placement);
        sent.push_back({out.x, out.y, out.w, out.h});
    }
    Win.sdl->UpdateWindowSurfaceRects(Win.window, sent.data(), static_cast<int>(sent.size()));
}

void toggle_full_screen() {
    const Uint32 flags = Win.sdl->GetWindowFlags(Win.window);
    const bool full = (flags & SDL_WINDOW_FULLSCREEN) != 0;
    Win.sdl->SetWindowFullscreen(Win.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    Win.surface = nullptr;
    draw();
}

// Closing the window ends the program as the menu's "end" does: the queued
// tones are waited for, the display given back, status 0.
void close_requested() {
    if (Win.closing) return;
    Win.closing = true;
    wait_for_tones();
    restore_screen();
    platform::exit_program(0);
}

void handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT: close_requested(); break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                    Win.surface = nullptr;
                    draw();
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                    // The window system lost what was shown: send it all again.
                    Win.surface = nullptr;
                    draw();
                    break;
                case SDL_WINDOWEVENT_CLOSE: close_requested(); break;
                default: break;
            }
            break;
        case SDL_KEYDOWN: {
            const SDL_Keycode key = event.key.keysym.sym;
            const unsigned modifiers = event.key.keysym.mod;
            if (window::is_full_screen_toggle(key, modifiers)) {
                if (event.key.repeat == 0) toggle_full_screen();
                break;
            }
            if (auto k = window::key_from_keydown(key, modifiers)) Win.keys.push_back(std::move(*k));
            break;
        }
        case SDL_TEXTINPUT:
            for (KeyString& k : window::keys_from_text(event.text.text)) Win.keys.push_back(std::move(k));
            break;
        default: break;
    }
}

void take_events() {
    SDL_Event event;
    while (Win.sdl->PollEvent(&event)) handle(event);
}

// Waits for the next event, at most until `until` on the monotonic clock
// (-1: no limit) and no longer than to the next blink change while the
// screen shows something that blinks; then handles what came and redraws.
void wait_events(std::int64_t until) {
    std::int64_t wake = until;
    const std::int64_t now = clock::monotonic_ns();
    if (Win.phase_matters) {
        const std::int64_t blink = render::next_phase_change(now);
        wake = wake < 0 ? blink : std::min(wake, blink);
    }
    if (wake >= 0 && wake - now < kNsPerMs) {
        // SDL waits in whole milliseconds; sleep the last part exactly.
        const timespec at{static_cast<time_t>(wake / 1'000'000'000), static_cast<long>(wake % 1'000'000'000)};
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
    } else {
        SDL_Event event;
        const int timeout = wake < 0 ? -1 : static_cast<int>((wake - now) / kNsPerMs);
        if (Win.sdl->WaitEventTimeout(&event, timeout)) handle(event);
    }
    take_events();
    if (Win.phase_matters) draw();
}

bool open_display() { return Win.window != nullptr; }

void close_display() {
    if (Win.window == nullptr) return;
    Win.sdl->DestroyWindow(Win.window);
    Win.window = nullptr;
    Win.surface = nullptr;
}

void present(const ScreenModel& screen) {
    Win.model = screen;
    Win.presented = true;
    bool blinking = false;
    for (const auto& row : screen.cells)
        for (const Cell& cell : row) blinking = blinking || cell.blink;
    Win.phase_matters = blinking || screen.cursor_visible;
    draw();
}

bool poll_key(KeyString& key) {
    take_events();
    if (Win.keys.empty()) return false;
    key = std::move(Win.keys.front());
    Win.keys.pop_front();
    return true;
}

void wait_for_input() {
    take_events();
    while (Win.keys.empty()) wait_events(-1);
}

std::int64_t now_ns() { return clock::now_ns(); }

void sleep_until(std::int64_t deadline_ns) {
    take_events();
    while (clock::now_ns() < deadline_ns) wait_events(clock::monotonic_at(deadline_ns));
}

// The speaker opens its device on its own thread: the window's frames never
// wait for the sound system.
void play_tone(const Tone& tone) { speaker::play(tone, clock::monotonic_at(tone.start_ns + tone.duration_ns)); }

[[noreturn]] void exit_program(int status) {
    close_display();
    speaker::shutdown();
    if (Win.sdl != nullptr) Win.sdl->Quit();
    std::exit(status);
}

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

bool fail(std::string* error, const std::string& reason) {
    if (error != nullptr) *error = reason;
    return false;
}

}  // namespace

namespace window {

bool start(std::string* error) {
    std::string reason;
    Win.font = render::load_font(render::default_font_path(), &reason);
    if (!Win.font) return fail(error, reason);
    Win.picture = std::make_unique<render::Picture>(*Win.font);
    Win.sdl = sdl::library();
    if (Win.sdl == nullptr) return fail(error, "cannot open a window: SDL2 (libSDL2-2.0.so.0) is not installed");
    // The window surface, not an OpenGL renderer: without a GPU a renderer
    // costs a fifth of a core, the surface well under 1 %.
    Win.sdl->SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    window::pass_over_stale_wakeups();
    if (Win.sdl->InitSubSystem(SDL_INIT_VIDEO) != 0) {
        reason = std::string("cannot open a window: ") + Win.sdl->GetError();
        Win.sdl->Quit();
        return fail(error, reason);
    }
    SDL_Rect usable{0, 0, render::kWidth, render::kHeight};
    Win.sdl->GetDisplayUsableBounds(0, &usable);
    const int scale = place(usable.w, usable.h).scale;
    Win.window = Win.sdl->CreateWindow("ZWERPEL", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       render::kWidth * scale, render::kHeight * scale, SDL_WINDOW_RESIZABLE);
    if (Win.window == nullptr) {
        reason = std::string("cannot open a window: ") + Win.sdl->GetError();
        Win.sdl->Quit();
        return fail(error, reason);
    }
    Win.sdl->SetWindowMinimumSize(Win.window, render::kWidth, render::kHeight);
    set_icon();
    Win.sdl->StartTextInput();
    return true;
}

const platform::Platform& window_platform() {
    static constexpr platform::Platform kWindow{
        "window", open_display, close_display, present, poll_key, wait_for_input, now_ns, sleep_until, play_tone, exit_program,
    };
    return kWindow;
}

}  // namespace window

}  // namespace zwerpel
