#include "platform/headless/headless.hpp"

#include <algorithm>
#include <deque>
#include <optional>

#include "console/cp437.hpp"
#include "console/platform.hpp"
#include "console/screen.hpp"
#include "program/state.hpp"

namespace zwerpel {

namespace {

struct ScriptedKey {
    std::int64_t at_ns;
    KeyString key;
};

struct VirtualMachine {
    std::int64_t now_ns = 0;
    std::deque<ScriptedKey> keys;  // ordered by time
    std::vector<Tone> tones;
    int presents = 0;
    // The model last presented: the console's own Screen (which stays where
    // it is, so a pointer to it costs a present nothing), or a copy of any
    // other model, such as a replay's screen with its status line.
    const ScreenModel* shown = nullptr;
    std::optional<ScreenModel> composed;
    bool display_open = false;
    std::function<void(const ScreenModel&)> observer;
};

VirtualMachine Machine;

bool open_display() {
    Machine.display_open = true;
    return true;
}

void close_display() { Machine.display_open = false; }

void present(const ScreenModel& screen) {
    ++Machine.presents;
    if (&screen == &Screen) {
        Machine.shown = &Screen;
    } else {
        Machine.composed = screen;
        Machine.shown = &*Machine.composed;
    }
    if (Machine.observer) Machine.observer(screen);
}

// A key is due from the exact nanosecond it was scripted for; until then it stays queued and `key`
// is left untouched.
bool poll_key(KeyString& key) {
    if (Machine.keys.empty() || Machine.keys.front().at_ns > Machine.now_ns) return false;
    key = std::move(Machine.keys.front().key);
    Machine.keys.pop_front();
    return true;
}

// Leaves the key in the queue for poll_key. With the clock at 100, a front key at 250 moves it to
// 250, while one at 40 leaves it at 100.
void wait_for_input() {
    if (Machine.keys.empty()) throw headless::OutOfKeys();
    Machine.now_ns = std::max(Machine.now_ns, Machine.keys.front().at_ns);
}

std::int64_t now_ns() { return Machine.now_ns; }

void sleep_until(std::int64_t deadline_ns) { Machine.now_ns = std::max(Machine.now_ns, deadline_ns); }

void play_tone(const Tone& tone) { Machine.tones.push_back(tone); }

void exit_program(int status) { throw headless::ProgramEnded{status}; }

constexpr platform::Platform kHeadless{
    "headless", open_display, close_display, present, poll_key, wait_for_input, now_ns, sleep_until, play_tone, exit_program,
};

// The test binaries link this platform alone; choose it before any test runs.
[[maybe_unused]] const bool Chosen = (platform::use(kHeadless), true);

}  // namespace

namespace headless {

void reset(std::int64_t start_ns) {
    // A fresh object also drops the observer and marks the display closed, so an observer must be
    // set after the reset.
    Machine = VirtualMachine{};
    Machine.now_ns = start_ns;
    platform::use(kHeadless);
    reset_program_state();
}

std::int64_t now() { return Machine.now_ns; }

void advance_to(std::int64_t ns) { Machine.now_ns = std::max(Machine.now_ns, ns); }

void press(const KeyString& key, std::int64_t at_ns) {
    // Any negative time means now, not just the default -1.
    if (at_ns < 0) at_ns = Machine.now_ns;
    // Keep the script in time order; keys pressed at the same moment keep the
    // order in which they were scripted.
    auto pos = std::upper_bound(Machine.keys.begin(), Machine.keys.end(), at_ns,
                                [](std::int64_t t, const ScriptedKey& k) { return t < k.at_ns; });
    // With keys at 10, 20 and 30, a new one at 20 goes in just before the 30.
    Machine.keys.insert(pos, ScriptedKey{at_ns, key});
}

void type(std::string_view keys, std::int64_t at_ns) {
    for (const char ch : keys) press(KeyString(1, ch), at_ns);
}

int keys_pending() { return static_cast<int>(Machine.keys.size()); }

const std::vector<Tone>& tones() { return Machine.tones; }

int present_count() { return Machine.presents; }

void on_present(std::function<void(const ScreenModel&)> observer) { Machine.observer = std::move(observer); }

bool display_open() { return Machine.display_open; }

std::string text_at(int row, int column, int length) {
    const ScreenModel& model = Machine.shown ? *Machine.shown : Screen;
    std::string out;
    for (int c = column; c < column + length && c <= kColumns; ++c) out += cp437_glyph_utf8(model.at(row, c).code);
    return out;
}

std::string row_text(int row) { return text_at(row, 1, kColumns); }

}  // namespace headless

}  // namespace zwerpel
