// The headless platform: a virtual clock, a scripted keyboard, and records of
// what the program showed and sounded. Tests and benchmarks link it instead of
// the terminal.
//
// Time stands still until the program waits (delay, a key wait, a sound that
// waits for room); the wait then moves the clock to its end at once. Keys are
// scripted with the virtual time at which they are pressed. A key wait with no
// scripted key left throws OutOfKeys, so a test that forgot a key fails
// instead of hanging.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "console/types.hpp"

namespace zwerpel::headless {

// Thrown by platform::exit_program: the program under test has ended.
struct ProgramEnded {
    int status;
};

struct OutOfKeys : std::runtime_error {
    OutOfKeys() : std::runtime_error("the program waits for a key and none is scripted") {}
};

// Resets the virtual machine (clock at `start_ns`, no keys, no records) and
// every piece of the program's own program-wide state.
void reset(std::int64_t start_ns = 0);

// The virtual clock, in nanoseconds since midnight.
std::int64_t now();
// Moves the clock forward to `ns` (never back).
void advance_to(std::int64_t ns);

// Scripts a key pressed at virtual time `at_ns` (default: now).
void press(const KeyString& key, std::int64_t at_ns = -1);
// Scripts each character of `keys` as its own key, all at `at_ns`.
void type(std::string_view keys, std::int64_t at_ns = -1);
// Scripted keys not yet delivered to the program.
int keys_pending();

// Every tone handed to the speaker since the last reset.
const std::vector<Tone>& tones();

// The number of presents so far.
int present_count();
// Called with the model at every present (nullptr to stop).
void on_present(std::function<void(const ScreenModel&)> observer);

// Whether the display is taken over (between open_display and close_display).
bool display_open();

// Text of a screen row of the model last presented (before any present, the
// console's model), glyphs as UTF-8, 80 characters.
std::string row_text(int row);
// Text of `length` cells from row, column (1-based) of that model, glyphs as
// UTF-8.
std::string text_at(int row, int column, int length);

}  // namespace zwerpel::headless
