// Real demos for the server's tests: a whole game played from the stored
// recording under the headless platform with the recorder on, and forged
// copies of it. Distinct demos of the same proven game differ in the name
// they carry.
#pragma once

#include <string>
#include <vector>

#include "demo/demo_file.hpp"
#include "demo/recorder.hpp"
#include "game/turns.hpp"
#include "support/recording.hpp"

namespace zwerpel::testing {

// The demo of the whole game in tests/recordings/whole_game.txt, recorded
// once per test binary.
inline const demo::Demo& recorded_game() {
    static const demo::Demo game = [] {
        const Recording session =
            read_recording(std::string(ZWERPEL_SOURCE_DIR) + "/tests/recordings/whole_game.txt", true);
        demo::record_every_game();
        play_recording(session);
        tap_game({});
        if (!demo::last_game()) throw std::runtime_error("the recorded session kept no game");
        demo::Demo kept = *demo::last_game();
        kept.name = "Opgenomen";
        return kept;
    }();
    return game;
}

// The file of the recorded game carrying `name` (code page 437, at most 15 bytes).
inline std::vector<std::uint8_t> demo_named(const std::string& name) {
    demo::Demo copy = recorded_game();
    copy.name = name;
    return demo::write_demo(copy);
}

inline std::vector<std::uint8_t> demo_file(const demo::Demo& d) { return demo::write_demo(d); }

}  // namespace zwerpel::testing
