// A whole session of the program under the headless platform, from the title
// through the high scores, the instructions and a game to choice 9, and a
// digest of everything it showed, sounded and wrote.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "frontend/entry.hpp"
#include "game/monster.hpp"
#include "game/playfield.hpp"
#include "game/snake.hpp"
#include "game/turns.hpp"
#include "highscores/highscore_file.hpp"
#include "support/fixture.hpp"
#include "support/work_dir.hpp"

namespace zwerpel::testing {

// What varies between sessions.
struct SessionScript {
    std::int64_t start_ns;     // the clock at start-up: it seeds the boards
    std::string menu_keys;     // typed a second apart after the title's space
    int ticks_per_row_key;     // a row key every this many ticks of a turn
    std::string name;          // typed into the name editor, if the score enters
};

// The table shipped with the program: its rank 6 is within reach of a game.
inline std::string shipped_table() {
    return read_file((std::filesystem::path(ZWERPEL_SOURCE_DIR) / "data" / "ZWERPEL.HS").string());
}

namespace session_detail {

inline std::uint64_t mix(std::uint64_t hash, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3ull;
    return hash;
}
template <typename T>
std::uint64_t mix(std::uint64_t hash, const T& value) {
    return mix(hash, &value, sizeof value);
}

}  // namespace session_detail

// Plays `script` through run_program in the current directory, on the shipped
// table, with the clock moved on to its start; returns the digest. The clock
// and the keys are the only inputs, so the same script gives the same digest
// from the same program state.
inline std::string play_session(const SessionScript& script) {
    using session_detail::mix;
    write_file("ZWERPEL.HS", shipped_table());
    headless::advance_to(script.start_ns);
    std::uint64_t screens = 0xcbf29ce484222325ull;
    long presents = 0;
    headless::on_present([&](const ScreenModel& screen) {
        ++presents;
        screens = mix(screens, screen.cells);
        screens = mix(mix(mix(screens, screen.row), screen.column), screen.cursor_visible);
    });
    int tick = 0;
    observe_game([&](GameMoment moment, TurnEnd next) {
        if (moment == GameMoment::TurnStarted) tick = 0;
        if (moment == GameMoment::TickDue && ++tick % script.ticks_per_row_key == 0)
            headless::type(std::string(1, "1234567890-"[(tick / script.ticks_per_row_key) % 11]));
        if (moment == GameMoment::TickDue && tick == 3000) headless::press("\x1b");  // an endless orbit
        if (moment == GameMoment::TurnEnded && next == TurnEnd::Quit) headless::press("9", after_seconds(1));
        if (moment == GameMoment::TurnEnded && next == TurnEnd::GameOver) {
            headless::press(" ", after_seconds(10));  // "Druk op een toets"
            headless::type(script.name, after_seconds(11));
            headless::press("\r", after_seconds(12));
            headless::press("x", after_seconds(13));  // closes the table
            headless::press("9", after_seconds(14));
        }
    });
    headless::press(" ", after_seconds(1));
    for (std::size_t i = 0; i < script.menu_keys.size(); ++i)
        headless::press(std::string(1, script.menu_keys[i]), after_seconds(2.0 + static_cast<double>(i)));

    std::string end = "returned";
    try {
        run_program();
    } catch (const headless::ProgramEnded& ended) {
        end = "status " + std::to_string(ended.status);
    } catch (const headless::OutOfKeys&) {
        end = "out of keys";
    }
    headless::on_present(nullptr);
    observe_game(nullptr);

    std::uint64_t tones = 0xcbf29ce484222325ull;
    for (const Tone& tone : headless::tones())
        tones = mix(mix(mix(mix(tones, tone.start_ns), tone.duration_ns), tone.frequency), tone.units);
    const std::string file = read_file("ZWERPEL.HS");
    char digest[200];
    std::snprintf(digest, sizeof digest, "%s at %lld ns; %ld presents %016llx; %zu tones %016llx; file %016llx",
                  end.c_str(), static_cast<long long>(headless::now()), presents,
                  static_cast<unsigned long long>(screens), headless::tones().size(),
                  static_cast<unsigned long long>(tones),
                  static_cast<unsigned long long>(mix(0xcbf29ce484222325ull, file.data(), file.size())));
    return digest;
}

// Every program-wide value, as one line: what a fresh process starts with,
// and what a reset must give back. The screen model, the board and the
// high-score names are hashed.
inline std::string state_dump() {
    using session_detail::mix;
    std::uint64_t screen = mix(0xcbf29ce484222325ull, Screen.cells);
    screen = mix(mix(mix(screen, Screen.row), Screen.column), Screen.cursor_visible);
    screen = mix(mix(mix(screen, Screen.fg), Screen.bg), Screen.blink);
    std::uint64_t table = 0xcbf29ce484222325ull;
    for (const HighScoreEntry& entry : HighScoreTable) table = mix(mix(table, entry.name.data(), entry.name.size()), entry.score);
    std::string out = "screen " + std::to_string(screen) + "; table " + std::to_string(table) +
                      "; board " + std::to_string(mix(0xcbf29ce484222325ull, Playfield)) + "; values";
    for (const long value :
         {long{MenuChoice}, long{FileErrorCode}, long{PlayerCount}, long{PlayerScores[0]}, long{PlayerScores[1]},
          long{PlayerScores[2]}, static_cast<long>(LastKey.size()), long{LastError}, long{DotsLeft}, long{Turn},
          long{Snake.head.column}, long{Snake.head.row}, long{Snake.direction.column}, long{Snake.direction.row},
          long{Snake.body[1].column}, long{Snake.body[4].row}, long{Monster.cell.column}, long{Monster.cell.row},
          long{Monster.direction.column}, long{Monster.direction.row}, long{Monster.previous.column},
          long{tones_waiting()}, long{FileCalls.open == posix_file_calls().open}, long{key_waiting()}})
        out += " " + std::to_string(value);
    return out;
}

// The session the reset test plays twice.
inline const SessionScript kReferenceSession{tick_start_ns(400'000), "3a2b1", 7, "Zw"};

}  // namespace zwerpel::testing
