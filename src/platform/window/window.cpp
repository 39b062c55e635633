#include "platform/window/window.hpp"

#include <time.h>

#include <algorithm>
#include <cstdlib>

#include "console/blink.hpp"
#include "console/screen.hpp"
#include "platform/sdl/library.hpp"
#include "platform/terminal/clock.hpp"
#include "platform/terminal/speaker.hpp"
#include "platform/window/keys.hpp"
#include "platform/window/state.hpp"
#include "render/picture.hpp"

namespace zwerpel {

namespace clock = terminal::clock;
namespace speaker = terminal::speaker;

namespace window {
WindowState Win;
}  // namespace window

namespace {

using window::draw;
using window::Win;

constexpr std::int64_t kNsPerMs = 1'000'000;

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

// SDL's audio keeps threads that wake up by themselves (ALSA's device watch,
// ten times a second); once the speaker has closed its device, which it does
// two seconds after the last sound, the audio is stopped until the next tone.
constexpr std::int64_t kAudioCheckNs = 500'000'000;
constexpr std::int64_t kSpeakerIdleNs = 2'600'000'000;

void stop_idle_audio() {
    if (!Win.audio_started) return;
    const speaker::HostAudio state = speaker::host_audio();
    if (state == speaker::HostAudio::InUse) return;
    sdl::QuietStderr quiet;
    Win.sdl->QuitSubSystem(SDL_INIT_AUDIO);
    Win.audio_started = false;
    Win.audio_failed = state == speaker::HostAudio::Unavailable;
}

// When to look again whether the audio can be stopped; -1 when it is not running.
std::int64_t audio_check_at(std::int64_t now) {
    if (!Win.audio_started) return -1;
    return std::max(Win.last_tone_end + kSpeakerIdleNs, now + kAudioCheckNs);
}

// Waits for the next event, at most until `until` on the monotonic clock
// (-1: no limit) and no longer than to the next blink change while the
// screen shows something that blinks; then handles what came and redraws.
void wait_events(std::int64_t until) {
    stop_idle_audio();
    std::int64_t wake = until;
    const std::int64_t now = clock::monotonic_ns();
    for (const std::int64_t also : {Win.phase_matters ? blink::next_change(now) : -1, audio_check_at(now)}) {
        if (also >= 0) wake = wake < 0 ? also : std::min(wake, also);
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
    Win.phase_matters = blink::any_cell_blinks(screen) || screen.cursor_visible;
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

std::int64_t now_ns() { return clock::now_ns(); }

void sleep_until(std::int64_t deadline_ns) {
    take_events();
    while (clock::now_ns() < deadline_ns && !Win.close_pending) wait_events(clock::monotonic_at(deadline_ns));
}

// SDL's audio is started here, on the thread that runs the window, at the
// first tone (and again at the first after it was stopped): the window's
// first frame does not wait for the sound system.
void start_audio() {
    // The first tone may come before the first wait: show the screen first.
    if (!Win.presented) present(Screen);
    sdl::QuietStderr quiet;
    Win.sdl->SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "ZWERPEL");
    if (Win.sdl->InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Win.audio_failed = true;
        return;
    }
    speaker::use_host_audio();
    Win.audio_started = true;
}

void play_tone(const Tone& tone) {
    if (!Win.audio_started && !Win.audio_failed) start_audio();
    if (!Win.audio_started) return;
    Win.last_tone_end = clock::monotonic_at(tone.start_ns + tone.duration_ns);
    speaker::play(tone, Win.last_tone_end);
}

[[noreturn]] void exit_program(int status) {
    close_display();
    speaker::shutdown();
    if (Win.sdl != nullptr) Win.sdl->Quit();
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
