// Stored recordings: a session of the whole program under the headless
// platform (the clock at start-up, the high-score file, keys at clock ticks)
// and what it showed, sounded and wrote, kept as a small text file in
// tests/recordings/. Replaying a recording and comparing names the first
// clock tick at which the program behaves differently, and the cells.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/types.hpp"
#include "game/turns.hpp"

namespace zwerpel::testing {

// A key of the script. `tick` counts clock ticks from the start.
struct ScriptedKey {
    enum class When {
        At,          // hand-written, at `tick`
        AfterGame,   // hand-written, `tick` ticks after the game's last turn ended
        Played,      // a row key found by the steering, at `tick`
    };
    When when = When::At;
    std::int64_t tick = 0;
    KeyString key;  // a key, or a text: one key per character
};

// One presented frame that differs from the one before it (screen, cursor or
// tones queued since): its tick, a digest, and the tones as "Hz/units".
struct RecordedFrame {
    std::int64_t tick = 0;
    std::uint32_t digest = 0;
    std::string tones;  // "" or "~200/6~500/64" ...
};

// A whole screen kept at a frame, to name the cells that differ.
struct Checkpoint {
    std::size_t frame = 0;  // index into the frames
    ScreenModel screen;
};

// What a session did.
struct SessionResult {
    std::string end;                        // "status 0", "out of keys", ...
    std::int64_t end_tick = 0;
    std::vector<RecordedFrame> frames;
    std::vector<Checkpoint> checkpoints;    // every kCheckpointEvery-th frame, the last of each screen, the last
    std::optional<std::string> file;        // ZWERPEL.HS at the end, if there is one
    int bonus_boards = 0;                   // boards cleared in the game(s)
};

inline constexpr std::size_t kCheckpointEvery = 1000;

struct Recording {
    std::string title;                      // one line that says what the session shows
    std::int64_t start_tick = 0;            // clock tick at start-up: seeds the boards
    std::optional<std::string> table;       // ZWERPEL.HS before the start; none: missing
    int steer_boards = -1;                  // >= 0: Played keys clear this many boards, then seek the monster
    std::vector<ScriptedKey> keys;
    SessionResult expected;
};

// Reads and writes the text form (see the comment the writer puts at the top
// of every file). read_recording throws std::runtime_error naming the line
// it cannot read; with `inputs_only` it reads only the inputs.
Recording read_recording(const std::string& path, bool inputs_only = false);
void write_recording(const std::string& path, const Recording& recording);

// Runs the program from start-up with the recording's inputs, in a temporary
// working directory, under a fresh headless machine; the expected part of
// `recording` is not looked at. `all_screens` (if given) receives the
// screen of every recorded frame; `also` (if given) watches the game's moments
// first, and `also_present` every present after the recording's own watch.
SessionResult play_recording(const Recording& recording, std::vector<ScreenModel>* all_screens = nullptr,
                             const std::function<void(GameMoment, TurnEnd)>& also = {},
                             const std::function<void(const ScreenModel&)>& also_present = {});

// Empty when `got` is what `expected` holds; else one report naming the
// first tick that differs, its tones, and the cells that differ at the first
// kept screen from there on (`screens`: every frame of `got`).
std::string compare_sessions(const SessionResult& expected, const SessionResult& got,
                             const std::vector<ScreenModel>& screens);

// Finds row keys for the recording's game: the snake clears `steer_boards`
// boards, then is sent into the monster until the game is over. Replaces the
// recording's Played keys. Returns false when it found none that do.
bool steer_game(Recording& recording);

// "x", "\x1b", "\x00\x47": a KeyString as the files write it, and back.
std::string quote_key(const KeyString& key);
std::optional<KeyString> unquote_key(const std::string& text);

}  // namespace zwerpel::testing
