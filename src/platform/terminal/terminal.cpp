// The seam on a Linux terminal, over the parts that do the work: tty modes,
// the display and its size, key input, output, and the events and signals
// that are dealt with in the waits, where the program is between two steps.
#include "platform/terminal/terminal.hpp"

#include <poll.h>

#include <cstdio>
#include <cstdlib>

#include "console/platform.hpp"
#include "platform/clock/clock.hpp"
#include "platform/speaker/speaker.hpp"
#include "platform/terminal/bounded_write.hpp"
#include "platform/terminal/capabilities.hpp"
#include "platform/terminal/display.hpp"
#include "platform/terminal/events.hpp"
#include "platform/terminal/key_input.hpp"
#include "platform/terminal/locale.hpp"
#include "platform/terminal/output.hpp"
#include "platform/terminal/signals.hpp"
#include "platform/terminal/tty_modes.hpp"

namespace zwerpel {

namespace {

namespace bounded = terminal::bounded;
namespace display = terminal::display;
namespace events = terminal::events;
namespace keys = terminal::keys;
namespace output = terminal::output;
namespace signals = terminal::signals;
namespace tty = terminal::tty;

// How long start-up waits for the terminal to act on the resize request.
constexpr int kResizeWaitMs = 300;
constexpr const char* kResizeRequest = "\033[8;25;80t";

bool Open = false;

void close_display();

// Ending by a signal restores the terminal and then dies by that signal, so
// the shell sees the usual status. The display is closed through the table
// in use, not this file's own close_display: what start-up wrapped around it
// (the lines it held back while the game covered stderr's terminal) is said
// after the shell's screen is back, as at any other end.
void handle_events() {
    if (!Open) return;
    if (const int sig = events::ending_signal(); sig != 0) {
        platform::current().close_display();
        signals::die_by(sig);
    }
    events::act();
}

void close_at_exit() { close_display(); }

// Many terminals open at 80x24 and obey xterm's request to resize.
void ask_for_full_size() {
    output::write_all(kResizeRequest);
    const std::int64_t until = clock::monotonic_ns() + kResizeWaitMs * 1'000'000LL;
    while (!signals::take_resize() && clock::monotonic_ns() < until) events::wait(until, false);
    display::fit_to_size();
}

bool open_display() {
    if (Open) return true;
    if (const auto problem = terminal::startup_problem()) {
        std::fprintf(stderr, "%s\n", problem->c_str());
        return false;
    }
    const terminal::GlyphMode glyphs = terminal::choose_locale();
    tty::take_shell_modes();
    signals::install();  // before ncurses, which would otherwise take the signals
    if (!keys::open()) {
        signals::uninstall();
        std::fprintf(stderr, "zwerpel: de terminal kan niet worden geopend; start het spel in een terminalvenster\n");
        return false;
    }
    tty::use_program_modes();
    output::open();
    display::open(glyphs);
    events::arm_crash_restore();
    static bool registered = false;
    if (!registered) registered = std::atexit(close_at_exit) == 0;
    Open = true;
    display::begin();
    if (display::too_small()) ask_for_full_size();
    return true;
}

void close_display() {
    if (!Open) return;
    Open = false;
    bounded::write_bounded(output::fd(), display::leave_bytes(), bounded::kRestoreLimitNs);
    tty::use_shell_modes();
    signals::disarm_crash_restore();
    signals::uninstall();
    display::close();
}

// A presented screen goes out at once when it is the first; later ones when
// the program next waits, or after display::kDrawLatenessNs when it goes on
// without waiting, so that the steps of one frame go out as one.
void present(const ScreenModel& screen) {
    display::remember(screen);
    handle_events();
    display::draw_soon();
}

bool poll_key(KeyString& key) {
    handle_events();
    display::draw_soon();
    return keys::take(key);
}

void wait_for_input() {
    for (;;) {
        handle_events();
        display::draw_undrawn();
        if (!display::too_small() && keys::hold_next()) return;
        if (!Open) {
            // No terminal, so no key can come; wait without spinning.
            poll(nullptr, 0, 1000);
            return;
        }
        events::wait(-1, true);
    }
}

std::int64_t now_ns() { return clock::now_ns(); }

void sleep_until(std::int64_t deadline_ns) {
    for (;;) {
        handle_events();
        display::draw_undrawn();
        std::int64_t until = -1;  // while the terminal is too small, the wait holds
        if (!display::too_small()) {
            if (clock::now_ns() >= deadline_ns) return;
            until = clock::monotonic_at(deadline_ns);
        }
        if (!Open) {
            // No terminal to watch: a plain sleep to the deadline (a signal
            // ends it early, to be handled at the top).
            clock::sleep_to(until);
            continue;
        }
        events::wait(until, true);
    }
}

void play_tone(const Tone& tone) {
    const std::int64_t end = clock::monotonic_at(tone.start_ns + tone.duration_ns);
    speaker::play(tone, end);
}

void exit_program(int status) {
    close_display();
    speaker::shutdown();
    keys::close();
    output::close();
    std::exit(status);
}

}  // namespace

namespace terminal {

const platform::Platform& terminal_platform() {
    static constexpr platform::Platform kTerminal{
        "terminal", open_display, close_display, present, poll_key, wait_for_input, now_ns, sleep_until, play_tone, exit_program,
    };
    return kTerminal;
}

}  // namespace terminal

}  // namespace zwerpel
