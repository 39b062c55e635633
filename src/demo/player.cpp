#include "demo/player.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "console/platform.hpp"
#include "console/timing.hpp"
#include "demo/looks.hpp"
#include "game/turns.hpp"
#include "program/state.hpp"

namespace zwerpel::demo {

namespace {

// How often a paced replay looks at its controls while it waits for the
// demo's clock: often enough that a key seems to act at once.
constexpr std::int64_t kControlNs = 50'000'000;
// The status line's colours: black on cyan, unlike anything of the game.
constexpr std::uint8_t kStatusFg = 0;
constexpr std::uint8_t kStatusBg = 3;

// A replay that must end before its game does (Esc, a demo that does not fit
// the game, the tick limit) is not unwound by an exception (the page's build
// has none): the player stops showing and pacing, and hands the game an Esc
// at every look until play_game returns, which breaks any game off within a
// turn's few steps. What the replay had reached is kept for the result.
struct Stop {
    bool stopped = false;
    ReplayResult result;
    bool give_esc = false;  // alternates within the console's takes
};

struct Player {
    const platform::Platform* inner = nullptr;
    platform::Platform table{};
    const Demo* demo = nullptr;
    ReplayOptions options;
    Looks looks;
    std::size_t next_key = 0;
    std::size_t next_seed = 0;
    std::int64_t now = 0;  // the demo's clock, ns
    // The real moment and the demo's moment of the last change of speed or
    // pause: the real clock paces the demo's from there.
    std::int64_t anchor_real = 0;
    std::int64_t anchor_demo = 0;
    int speed = 2;
    bool paused = false;
    bool step = false;
    bool finished = false;
    // The game's last screen, without the status line. An optional, so that
    // starting the program does not write its 8 KB: a game that replays no
    // demo never touches those pages.
    std::optional<ScreenModel> last;
    bool have_last = false;
    std::string shown_status;
    std::uint64_t frames = 0;
    std::uint64_t digest = 0xcbf29ce484222325ull;
    Stop stop;
};

Player P;

std::int64_t demo_tick() { return tick_at(P.now) - P.demo->start_tick; }

void mix(std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) P.digest = (P.digest ^ ((value >> (8 * i)) & 0xff)) * 0x100000001b3ull;
}

void stop_with(ReplayResult::End end, std::string why) {
    if (P.stop.stopped) return;
    P.stop.stopped = true;
    ReplayResult& r = P.stop.result;
    r.end = end;
    r.why = std::move(why);
    r.score = PlayerScores[1];
    r.ticks = demo_tick();
    r.frames = P.frames;
    r.digest = P.digest;
}

void show_status(bool again) {
    if (!P.options.shown || !P.have_last) return;
    if (!P.options.status) {
        if (again) P.inner->present(*P.last);
        return;
    }
    std::string line = status_line(P.speed, P.paused, demo_tick(), P.demo->end_tick, P.finished);
    if (!again && line == P.shown_status) return;
    ScreenModel screen = *P.last;
    for (int column = 1; column <= kColumns; ++column)
        screen.at(kRows, column) = Cell{static_cast<std::uint8_t>(line[static_cast<std::size_t>(column - 1)]),
                                        kStatusFg, kStatusBg, false};
    P.inner->present(screen);
    P.shown_status = std::move(line);
}

void anchor() {
    P.anchor_real = P.inner->now_ns();
    P.anchor_demo = P.now;
}

std::int64_t real_for(std::int64_t demo_ns) {
    return P.anchor_real + (demo_ns - P.anchor_demo) * 4 / kSpeedQuarters[P.speed];
}

std::int64_t demo_for(std::int64_t real_ns) {
    return P.anchor_demo + (real_ns - P.anchor_real) * kSpeedQuarters[P.speed] / 4;
}

void control(const KeyString& key) {
    if (key == " ") {
        P.paused = !P.paused;
        P.step = false;
    } else if ((key == "+" || key == "=") && P.speed < kSpeeds - 1) {
        ++P.speed;
    } else if (key == "-" && P.speed > 0) {
        --P.speed;
    } else if (key == "." && P.paused) {
        P.step = true;
    } else if (is_escape(key)) {
        stop_with(ReplayResult::End::Stopped, "");
    }
    anchor();
}

void take_controls() {
    KeyString key;
    while (P.inner->poll_key(key)) control(key);
    platform::end_if_closed();
}

// Moves the demo's clock to `target`, at the pace of the real one (or at
// once, flat out), taking the controls meanwhile.
void pace_to(std::int64_t target) {
    if (P.options.max_ticks >= 0 && tick_at(target) - P.demo->start_tick > P.options.max_ticks)
        stop_with(ReplayResult::End::TickLimit,
                  "Het spel van de demo duurt langer dan " + std::to_string(P.options.max_ticks) + " tikken.");
    if (target <= P.now) return;
    if (!P.options.paced || P.stop.stopped) {
        P.now = target;
        return;
    }
    for (;;) {
        if (P.options.controls) take_controls();
        if (P.stop.stopped) {
            P.now = target;
            return;
        }
        if (P.paused) {
            if (P.step) {
                P.step = false;
                P.now = std::min(target, tick_start_ns(tick_at(P.now) + 1));
                show_status(false);
                if (P.now >= target) {
                    anchor();
                    return;
                }
                continue;
            }
            show_status(false);
            P.inner->wait_for_input();
            platform::end_if_closed();
            continue;
        }
        const std::int64_t real_now = P.inner->now_ns();
        const std::int64_t real_target = real_for(target);
        if (real_now >= real_target) {
            P.now = target;
            return;
        }
        P.inner->sleep_until(std::min(real_target, real_now + kControlNs));
        P.now = std::clamp(demo_for(P.inner->now_ns()), P.now, target);
        show_status(false);
    }
}

bool open_display() { return P.inner->open_display(); }
void close_display() { P.inner->close_display(); }

void present(const ScreenModel& screen) {
    if (P.stop.stopped) return;
    ++P.frames;
    if (P.options.digest) {
        for (const auto& row : screen.cells)
            for (const Cell& cell : row) mix(cell.code | cell.fg << 8 | cell.bg << 12 | (cell.blink ? 1u << 15 : 0u), 2);
        mix(static_cast<std::uint64_t>(screen.row) | static_cast<std::uint64_t>(screen.column) << 8 |
                static_cast<std::uint64_t>(screen.cursor_visible) << 16, 3);
    }
    if (!P.options.shown) return;
    P.last = screen;
    P.have_last = true;
    show_status(true);
}

bool poll_key(KeyString& key) {
    if (P.stop.stopped) {
        P.stop.give_esc = !P.stop.give_esc;
        if (P.stop.give_esc) key = KeyString(1, static_cast<char>(ascii::Esc));
        return P.stop.give_esc;
    }
    P.looks.poll();
    bool got = false;
    if (P.next_key < P.demo->keys.size()) {
        const DemoKey& next = P.demo->keys[P.next_key];
        if (next.look == P.looks.look() && next.waited == P.looks.after_wait()) {
            key = next.key;
            ++P.next_key;
            got = true;
        } else if (next.look < P.looks.look() || (next.look == P.looks.look() && !next.waited)) {
            stop_with(ReplayResult::End::Desync, "De demo past niet bij dit spel: een toets wordt niet genomen.");
            return poll_key(key);
        }
    }
    P.looks.polled(got);
    return got;
}

void wait_for_input() {
    if (P.stop.stopped) return;
    P.looks.wait();
    if (P.next_key >= P.demo->keys.size() || P.demo->keys[P.next_key].look != P.looks.look()) {
        stop_with(ReplayResult::End::RanOut, "De demo houdt op terwijl het spel op een toets wacht.");
        return;
    }
    pace_to(tick_start_ns(P.demo->start_tick + P.demo->keys[P.next_key].tick));
}

std::int64_t now_ns() { return P.now; }
void sleep_until(std::int64_t deadline_ns) { pace_to(deadline_ns); }

void play_tone(const Tone& tone) {
    if (P.stop.stopped) return;
    if (P.options.digest) {
        mix(static_cast<std::uint64_t>(tone.start_ns - tick_start_ns(P.demo->start_tick)), 8);
        mix(static_cast<std::uint64_t>(tone.duration_ns), 8);
        mix(static_cast<std::uint64_t>(tone.frequency), 4);
        mix(static_cast<std::uint64_t>(tone.units), 4);
    }
    if (!P.options.sounded) return;
    if (!P.options.paced) {
        P.inner->play_tone(tone);
        return;
    }
    // Only at the demo's own pace does a tone sound as it did.
    if (P.paused || kSpeedQuarters[P.speed] != 4) return;
    Tone real = tone;
    real.start_ns = real_for(tone.start_ns);
    P.inner->play_tone(real);
}

void exit_program(int status) { P.inner->exit_program(status); }
bool take_close() { return P.inner->take_close(); }

std::int64_t replay_seed(std::int64_t tick) {
    if (P.stop.stopped) return tick;
    if (P.next_seed >= P.demo->seeds.size()) {
        stop_with(ReplayResult::End::Desync, "De demo past niet bij dit spel: het spel vraagt meer zaden.");
        return tick;
    }
    return P.demo->seeds[P.next_seed++];
}

// After the game: the last screen stays, with the line saying so, until a key.
void hold_last_screen() {
    P.finished = true;
    show_status(true);
    KeyString key;
    for (;;) {
        if (P.inner->poll_key(key)) return;
        platform::end_if_closed();
        P.inner->wait_for_input();
        platform::end_if_closed();
    }
}

const ResetHook PlayerReset([] { P = Player{}; });

}  // namespace

std::string speed_text(int speed) {
    static const char* const kTexts[kSpeeds] = {"1/4x", "1/2x", "1x", "2x", "4x", "8x", "16x"};
    return kTexts[std::clamp(speed, 0, kSpeeds - 1)];
}

std::string status_line(int speed, bool paused, std::int64_t tick, std::int64_t end_tick, bool finished) {
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about
    // "text" + std::string here.
    std::string line = " HERHALING ";
    if (finished) {
        line += " afgelopen ";
    } else {
        line += paused ? " pauze " : " ";
        line += speed_text(speed);
        line += ' ';
    }
    line += " tik ";
    line += std::to_string(tick);
    line += '/';
    line += std::to_string(end_tick);
    line += "  ";
    line += finished ? "  Druk op een toets" : "  Spatie pauze  +/- snelheid  . stap  Esc stop";
    line.resize(static_cast<std::size_t>(kColumns), ' ');
    return line;
}

std::string result_line(const ReplayResult& result) {
    static const char* const kEnds[] = {"finished", "stopped", "ran-out", "desync", "tick-limit"};
    char digest[17];
    std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(result.digest));
    return std::string(kEnds[static_cast<int>(result.end)]) + " " + std::to_string(result.score) + " " +
           std::to_string(result.ticks) + " " + std::to_string(result.frames) + " " + digest;
}

ReplayResult replay(const Demo& demo, const ReplayOptions& options) {
    P = Player{};
    P.inner = &platform::current();
    P.demo = &demo;
    P.options = options;
    P.speed = std::clamp(options.speed, 0, kSpeeds - 1);
    P.now = tick_start_ns(demo.start_tick);
    P.table = platform::Platform{P.inner->name, open_display, close_display, present, poll_key, wait_for_input,
                                 now_ns, sleep_until, play_tone, exit_program,
                                 P.inner->take_close != nullptr ? take_close : nullptr};
    platform::use(P.table);
    // A game replayed is not a game played: nothing records it.
    const GameTap recorder = game_tap();
    tap_game(GameTap{});
    tap_timer(replay_seed);
    forget_tones();
    anchor();

    ReplayResult result;
    result.game_over = play_game() == TurnEnd::GameOver;
    if (!P.stop.stopped && P.next_key < demo.keys.size())
        stop_with(ReplayResult::End::Desync, "De demo past niet bij dit spel: er zijn toetsen na het einde.");
    if (!P.stop.stopped && P.next_seed < demo.seeds.size())
        stop_with(ReplayResult::End::Desync, "De demo past niet bij dit spel: er zijn zaden over.");
    if (!P.stop.stopped) {
        result.score = PlayerScores[1];
        result.ticks = demo_tick();
        result.frames = P.frames;
        result.digest = P.digest;
        if (options.at_end != nullptr) options.at_end(result);
        if (options.hold_at_end && options.shown && options.controls) hold_last_screen();
    }
    if (P.stop.stopped) {
        const bool game_over = result.game_over;
        result = P.stop.result;
        result.game_over = game_over && result.end == ReplayResult::End::Finished;
    }
    platform::use(*P.inner);
    tap_timer(nullptr);
    tap_game(recorder);
    forget_tones();
    P = Player{};
    return result;
}

}  // namespace zwerpel::demo
