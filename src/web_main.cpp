// ZWERPEL on a web page: puts in the kept high-score folder's file calls,
// then runs the program on the browser platform. The folder is read in from
// IndexedDB, and seeded on a first visit, at the table's first open, so the
// title is drawn at once. Every game is recorded, for the page to share as a
// link, and the table keeps its demo in ZWERPEL.DEM beside ZWERPEL.HS, as
// everywhere, to watch again from choice 3; a page opened with a demo in its
// address (demo_link.js hands it in as --replay FILE) plays that game first.
#include <emscripten.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/closing.hpp"
#include "console/platform.hpp"
#include "console/screen.hpp"
#include "demo/player.hpp"
#include "demo/recorder.hpp"
#include "frontend/entry.hpp"
#include "game/turns.hpp"
#include "highscores/highscore_file.hpp"
#include "highscores/kept_games.hpp"
#include "platform/web/web.hpp"
#include "startup/web/scores.hpp"

namespace {
// page.js makes this folder (IndexedDB's copy, where the browser has it)
// before main starts.
constexpr const char* kScoresDir = "/scores";
// The site's data file holds the shipped table here.
constexpr const char* kShippedTable = "/site/ZWERPEL.HS";

zwerpel::GameTap Recorder;

// The page hears of each game's start and end, to offer its link.
void game_begins() {
    Recorder.begins();
    EM_ASM({ if (typeof ZW.gameBegins === 'function') ZW.gameBegins(); });
}

void game_ends(zwerpel::TurnEnd end) {
    Recorder.ends(end);
    EM_ASM({ if (typeof ZW.gameEnded === 'function') ZW.gameEnded(); });
}

void tell_page_result(const zwerpel::demo::ReplayResult& result) {
    const std::string line = zwerpel::demo::result_line(result);
    EM_ASM({ ZW.replayResult = UTF8ToString($0); }, line.c_str());
}

// Plays `demo` with the replay's keys on the page's key strip while it
// plays; the reason it went another way than its game, or "".
std::string play_in_page(const zwerpel::demo::Demo& demo) {
    // clang-format off
    EM_ASM({
        ZW.replayResult = null;
        if (typeof ZW.replayBegins === 'function') ZW.replayBegins();
    });
    // clang-format on
    zwerpel::demo::ReplayOptions options;
    options.at_end = tell_page_result;
    options.digest = true;
    std::string why = zwerpel::demo::replay(demo, options).why;
    // clang-format off
    EM_ASM({ if (typeof ZW.replayEnds === 'function') ZW.replayEnds(); });
    // clang-format on
    return why;
}

// A game the table kept, picked in choice 3: "" once it has played, or the
// line that says why it cannot (shown on the table's bottom row).
std::string watch_kept_game(const std::vector<std::uint8_t>& bytes) {
    std::string why;
    const std::optional<zwerpel::demo::Demo> demo = zwerpel::demo::read_demo(bytes, why);
    return demo ? play_in_page(*demo) : why;
}

// Plays the demo in `path` (the page's link); a demo that cannot be played
// says why in the page's line, and the game starts as usual.
void replay_first(const char* path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // An empty file: the page could not read the link and has said so.
    if (bytes.empty()) return;
    std::string why;
    const std::optional<zwerpel::demo::Demo> demo = zwerpel::demo::read_demo(bytes, why);
    if (!demo) {
        EM_ASM({ ZW.message(UTF8ToString($0)); }, why.c_str());
        return;
    }
    zwerpel::init_screen();
    why = play_in_page(*demo);
    // A replay that went another way than its game keeps its reason in view.
    if (!why.empty()) EM_ASM({ ZW.message(UTF8ToString($0)); }, why.c_str());
    zwerpel::end_program();
}

std::vector<std::uint8_t> Shared;

}  // namespace

// The last game's demo for the page's link, with the name typed for it in
// the table (none when it did not enter): its size, then its bytes.
extern "C" EMSCRIPTEN_KEEPALIVE int zwerpel_demo_prepare() {
    std::string name;
    for (int rank = 1; rank <= zwerpel::kHighScoreRanks; ++rank)
        if (zwerpel::HighScoreTable[rank].entered_this_game) name = zwerpel::HighScoreTable[rank].name;
    name.erase(name.find_last_not_of(' ') + 1);
    Shared = zwerpel::demo::last_game_file(name);
    return static_cast<int>(Shared.size());
}

extern "C" EMSCRIPTEN_KEEPALIVE const std::uint8_t* zwerpel_demo_data() { return Shared.data(); }

int main(int argc, char** argv) {
    // The program keeps its table in the current folder, as everywhere.
    if (chdir(kScoresDir) != 0) std::fputs("zwerpel: de map /scores ontbreekt; laad de pagina opnieuw\n", stderr);
    zwerpel::startup::use_shared_score_files(kShippedTable);
    zwerpel::platform::use(zwerpel::web::web_platform());
    if (argc == 3 && std::string(argv[1]) == "--replay") replay_first(argv[2]);
    zwerpel::demo::record_every_game();
    Recorder = zwerpel::game_tap();
    zwerpel::tap_game(zwerpel::GameTap{game_begins, game_ends});
    // Without IndexedDB the folder refuses every write, so nothing is kept
    // and choice 3 offers no game to watch.
    zwerpel::keep_games_from(zwerpel::demo::last_game_file);
    zwerpel::watch_games_with(watch_kept_game);
    zwerpel::run_program();
}
