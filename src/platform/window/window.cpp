#include "platform/window/window.hpp"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>

#include "console/screen.hpp"
#include "platform/window/keys.hpp"
#include "platform/window/state.hpp"

namespace zwerpel {

namespace window {
WindowState Win;
}  // namespace window

namespace {

using window::draw;
using window::program;
using window::Win;

constexpr std::int64_t kNsPerMs = 1'000'000;

// SIGINT or SIGTERM, once one arrived. SDL turns either into a close
// request; the program then ends as it does for a close, but by the signal,
// so that whoever started it sees the status a signal gives (130, 143).
volatile std::sig_atomic_t EndingSignal = 0;
struct sigaction SdlHandler[2];  // SDL's own, for SIGINT and SIGTERM
constexpr int kEndingSignals[2] = {SIGINT, SIGTERM};

void note_signal(int sig) {
    if (EndingSignal == 0) EndingSignal = sig;
    const struct sigaction& sdl = SdlHandler[sig == SIGINT ? 0 : 1];
    if (sdl.sa_handler != SIG_DFL && sdl.sa_handler != SIG_IGN) sdl.sa_handler(sig);
}

// Put in front of the handlers SDL installed when its video started (none
// where the signal was ignored or handled already: then nothing changes).
void note_ending_signals() {
    for (int i = 0; i < 2; ++i) {
        struct sigaction current{};
        sigaction(kEndingSignals[i], nullptr, &current);
        if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler == SIG_DFL || current.sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction noting{};
        noting.sa_handler = note_signal;
        sigemptyset(&noting.sa_mask);
        SdlHandler[i] = current;
        sigaction(kEndingSignals[i], &noting, nullptr);
    }
}

// A close request (the window's close button, or a quit signal SDL turns
// into one) is kept for the console, which takes it after its wait and ends
// the program; later ones change nothing.
void close_requested() {
    if (Win.closing) return;
    Win.closing = true;
    Win.close_pending = true;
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
                if (event.key.repeat == 0) window::toggle_full_screen();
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
    const std::int64_t now = program().monotonic_ns();
    const std::int64_t wake = Win.screen->next_wake(now, until);
    if (wake >= 0 && wake - now < kNsPerMs) {
        // SDL waits in whole milliseconds; sleep the last part exactly.
        program().sleep_to(wake);
    } else {
        SDL_Event event;
        const int timeout = wake < 0 ? -1 : static_cast<int>((wake - now) / kNsPerMs);
        if (Win.sdl->WaitEventTimeout(&event, timeout)) handle(event);
    }
    take_events();
    if (Win.screen->animates()) draw();
}

bool open_display() {
    std::string reason;
    if (!window::open_window(&reason)) {
        program().tell(reason.c_str());
        return false;
    }
    note_ending_signals();
    return true;
}

void close_display() {
    if (Win.window == nullptr) return;
    Win.sdl->DestroyWindow(Win.window);
    Win.window = nullptr;
    Win.surface = nullptr;
}

void present(const ScreenModel& screen) {
    Win.screen->present(screen);
    draw();
}

bool poll_key(KeyString& key) {
    take_events();
    if (Win.keys.empty()) return false;
    key = std::move(Win.keys.front());
    Win.keys.pop_front();
    return true;
}

// The waits end early for a close request, which the console then takes.
void wait_for_input() {
    take_events();
    while (Win.keys.empty() && !Win.close_pending) wait_events(-1);
}

std::int64_t now_ns() { return program().now_ns(); }

void sleep_until(std::int64_t deadline_ns) {
    take_events();
    while (program().now_ns() < deadline_ns && !Win.close_pending) wait_events(program().monotonic_at(deadline_ns));
}

// The speaker opens its device on its own thread: the window's frames never
// wait for the sound system.
void play_tone(const Tone& tone) { program().play(tone, program().monotonic_at(tone.start_ns + tone.duration_ns)); }

[[noreturn]] void exit_program(int status) {
    close_display();
    program().shutdown();
    if (Win.sdl != nullptr) Win.sdl->Quit();
    if (const int sig = EndingSignal; sig != 0) {
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        std::_Exit(128 + sig);
    }
    std::exit(status);
}

bool take_close() {
    const bool pending = Win.close_pending;
    Win.close_pending = false;
    return pending;
}

}  // namespace

namespace window {

const platform::Platform& window_platform() {
    static constexpr platform::Platform kWindow{
        "window", open_display, close_display, present, poll_key, wait_for_input, now_ns, sleep_until, play_tone, exit_program,
        take_close,
    };
    return kWindow;
}

}  // namespace window

}  // namespace zwerpel
