// The seam between the console and the machine.
//
// The console owns every rule of the text screen, the keyboard buffer, the tone
// queue and the clock; a platform only moves cells, keys, samples and time.
//
// A platform is a table of the ten operations below. The program picks one
// at start-up with use() (the terminal, a window, a browser page, or the
// headless machine of the tests), and the console calls it through the free
// functions, which forward to the table in use.
#pragma once

#include <cstdint>

#include "console/types.hpp"

namespace zwerpel::platform {

struct Platform {
    // For messages and tests: "terminal", "window", "web", "headless".
    const char* name;

    // Takes over the display for the program: full-screen, cursor hidden,
    // keys unechoed. Called once, by init_screen. Returns false when there is
    // no usable display, after printing one line on stderr that says why and
    // leaving the display untouched; init_screen then ends the program with
    // status 1 through exit_program.
    bool (*open_display)();

    // Gives the display back as it was before open_display: cursor shape and
    // visibility, terminal modes, the shell's screen. Called by
    // restore_screen. Safe to call more than once.
    void (*close_display)();

    // Makes the display show `screen` (cells and cursor). Called at every
    // point where time can pass or a key can be read; sends only what changed.
    // A platform may hold a screen back until its next wait (wait_for_input,
    // sleep_until, close_display): one presented and replaced before any
    // time passed was never seen, so only the last one need go out.
    void (*present)(const ScreenModel& screen);

    // Takes one key that is waiting, in KeyString form, oldest first. Never
    // blocks. Returns false when no key is waiting. The platform drops no
    // key for want of room: how many keys wait is the console's rule (the
    // type-ahead buffer, screen.hpp), and the console takes every key the
    // platform has whenever it looks.
    bool (*poll_key)(KeyString& key);

    // Blocks until a key can be taken with poll_key, without spinning.
    void (*wait_for_input)();

    // Nanoseconds since local midnight of the day the program started. Never
    // goes backwards; keeps counting past the next midnight.
    std::int64_t (*now_ns)();

    // Blocks until now_ns() >= deadline_ns. Returns at once for a past
    // deadline.
    void (*sleep_until)(std::int64_t deadline_ns);

    // Hands the speaker the next tone of the schedule. Tones arrive in order
    // and each starts when the previous ends (or at its start time when the
    // speaker is idle); the speaker plays them back to back as square waves
    // at speaker_pitch(tone.frequency). Never blocks.
    void (*play_tone)(const Tone& tone);

    // Ends the process with `status`. The display has already been closed.
    // Must not return.
    void (*exit_program)(int status);

    // Takes a request from the machine to end the program (a window's close
    // button, a quit signal the window system turns into one): true once
    // for each. While one waits to be taken, wait_for_input and sleep_until
    // return at once; the console takes it after each of those and after
    // poll_key, and ends the program (end_if_closed). Null for a platform
    // that has no such requests.
    bool (*take_close)() = nullptr;
};

// Makes `platform` the one the console calls from now on. The table must
// live for the rest of the run. Called by main (and by headless::reset).
void use(const Platform& platform);

// The platform in use. Calling through it before use() ends the process with
// a message: a program that never chose a platform is a programming error.
const Platform& current();

// A close request taken from the platform ends the program as the menu's
// "end" does, by end_program (console/closing.hpp). Returns when no request
// waits.
void end_if_closed();

inline bool open_display() { return current().open_display(); }
inline void close_display() { current().close_display(); }
inline void present(const ScreenModel& screen) { current().present(screen); }
inline bool poll_key(KeyString& key) {
    const bool got = current().poll_key(key);
    end_if_closed();
    return got;
}
inline void wait_for_input() {
    current().wait_for_input();
    end_if_closed();
}
inline std::int64_t now_ns() { return current().now_ns(); }
inline void sleep_until(std::int64_t deadline_ns) {
    current().sleep_until(deadline_ns);
    end_if_closed();
}
inline void play_tone(const Tone& tone) { current().play_tone(tone); }
[[noreturn]] void exit_program(int status);

}  // namespace zwerpel::platform
