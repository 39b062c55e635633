// Finds the row keys of a recording's game by looking ahead with the program
// itself: at a decision, each choice (no key, or one row key) is played on in
// a forked copy of the process for a number of ticks, and the copy reports
// what came of it. The snake eats dots until it has cleared the boards asked
// for, then it is sent into the monster until the game is over.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "game/playfield.hpp"
#include "support/fixture.hpp"
#include "support/recording.hpp"

namespace zwerpel::testing {
namespace {

constexpr std::string_view kRowKeys = "1234567890-";
constexpr int kDecideEvery = 2;      // ticks between two decisions
constexpr int kShortHorizon = 40;    // ticks a choice is played on
constexpr int kLongHorizon = 600;    // ... when no choice gets anywhere in the short one

// What a choice led to in the copy.
struct Outcome {
    bool contact = false;
    bool cleared = false;
    int ticks = 0;
    int dots = 0;
};

// The copy's side: set in the forked process only.
struct Lookahead {
    bool active = false;
    int horizon = 0;
    int ticks = 0;
    int dots_before = 0;
    int fd = -1;
};
Lookahead Copy;

[[noreturn]] void report(bool contact, bool cleared) {
    const Outcome outcome{contact, cleared, Copy.ticks, Copy.dots_before - DotsLeft};
    [[maybe_unused]] const ssize_t n = write(Copy.fd, &outcome, sizeof outcome);
    _exit(0);
}

void copy_watches(GameMoment moment, TurnEnd next) {
    if (moment == GameMoment::TickDone && ++Copy.ticks >= Copy.horizon) report(false, false);
    if (moment == GameMoment::TurnEnded) report(next == TurnEnd::NextTurn || next == TurnEnd::GameOver, next == TurnEnd::NewBoard);
}

// Plays `option` (-1: no key) on in a copy; in the copy itself it returns at
// once with Copy.active set, and the game goes on there.
Outcome try_choice(int option, int horizon) {
    int fds[2];
    if (pipe(fds) != 0) return {true, false, 0, 0};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        Copy = {true, horizon, 0, DotsLeft, fds[1]};
        if (option >= 0)
            headless::press(std::string(1, kRowKeys[static_cast<std::size_t>(option)]),
                            tick_start_ns(tick_at(headless::now()) + 1));
        return {};
    }
    close(fds[1]);
    Outcome outcome{true, false, 0, 0};
    if (pid < 0 || read(fds[0], &outcome, sizeof outcome) != sizeof outcome) outcome = {true, false, 0, 0};
    close(fds[0]);
    if (pid > 0) waitpid(pid, nullptr, 0);
    return outcome;
}

long value(const Outcome& outcome, bool seeking, int option) {
    const long keyless = option < 0 ? 1 : 0;  // a tie goes to pressing nothing
    if (seeking) return outcome.contact ? 1'000'000 - outcome.ticks * 10 + keyless : keyless;
    if (outcome.cleared) return 2'000'000 - outcome.ticks * 10 + keyless;
    if (outcome.contact) return -1'000'000 + outcome.ticks * 10 + keyless;
    return outcome.dots * 10 + keyless;
}

// The best choice now, or -2 in a copy.
int choose(bool seeking) {
    for (const int horizon : {kShortHorizon, kLongHorizon}) {
        int best = -1;
        long best_value = 0;
        bool useful = false;
        for (int option = -1; option < static_cast<int>(kRowKeys.size()); ++option) {
            const Outcome outcome = try_choice(option, horizon);
            if (Copy.active) return -2;
            const long v = value(outcome, seeking, option);
            if (option == -1 || v > best_value) {
                best = option;
                best_value = v;
            }
            useful = useful || (seeking ? outcome.contact : outcome.dots > 0 || outcome.cleared);
        }
        if (useful) return best;
    }
    return static_cast<int>(std::rand() % kRowKeys.size());  // nowhere to go: shake the field up
}

}  // namespace

bool steer_game(Recording& recording) {
    std::erase_if(recording.keys, [](const ScriptedKey& key) { return key.when == ScriptedKey::When::Played; });
    std::vector<ScriptedKey> found;
    int cleared = 0, ticks = 0;
    std::srand(1);
    const auto steer = [&](GameMoment moment, TurnEnd next) {
        if (Copy.active) return copy_watches(moment, next);
        if (moment == GameMoment::TurnEnded && next == TurnEnd::NewBoard) ++cleared;
        if (moment != GameMoment::TickDue || ++ticks % kDecideEvery != 0) return;
        const int option = choose(cleared >= recording.steer_boards);
        if (option < 0) return;
        // Pressed in the tick's pause, so the tick's key loop reads it (the key
        // loop of the tick before may have run at this very moment).
        const std::int64_t tick = tick_at(headless::now()) + 1;
        const KeyString key(1, kRowKeys[static_cast<std::size_t>(option)]);
        headless::press(key, tick_start_ns(tick));
        found.push_back({ScriptedKey::When::Played, tick - recording.start_tick, key});
    };
    play_recording(recording, nullptr, steer);
    recording.keys.insert(recording.keys.end(), found.begin(), found.end());
    // Keys at ticks in time order, then the keys after the game as written.
    std::stable_sort(recording.keys.begin(), recording.keys.end(), [](const ScriptedKey& a, const ScriptedKey& b) {
        const bool a_after = a.when == ScriptedKey::When::AfterGame, b_after = b.when == ScriptedKey::When::AfterGame;
        if (a_after != b_after) return b_after;
        return !a_after && a.tick < b.tick;
    });
    std::fprintf(stderr, "steering: %zu row keys, %d boards cleared\n", found.size(), cleared);
    return cleared >= recording.steer_boards;
}

}  // namespace zwerpel::testing
