// What the program shows at a moment of a scripted run, rendered as the page
// must show it, for the browser tests to compare the page's pixels with.
//
//   expected_screen [--games FILE] FONT TABLE OUT FROM TO [KEY@SECONDS ...]
//   expected_screen --glyphs FONT OUT CODE:FG:BG ...
//
// Runs the program under the headless platform several times, each from
// another clock start and so with other random numbers, pressing each KEY
// (a character, or space, enter, esc) at SECONDS after the start, and keeps
// every screen presented between FROM and TO seconds (FROM -1: only the last
// screen before TO, or before the program waits for a key none will press). TABLE is copied in as
// ZWERPEL.HS ("-": no table), and the games FILE beside it as ZWERPEL.DEM
// (the program plays the kept games, as every front end's does). Writes OUT.ppm, the picture of the first run's
// last kept screen with blinking text shown, OUT.off.ppm the same with it
// hidden, and OUT.mask, 25 lines of 80 characters: 1 for a cell that looked
// the same in every kept screen of every run (it depends neither on the
// moment nor on chance), 2 for such a cell that blinks, 0 for the others and
// for the cursor's cell. With --glyphs it draws the given cells side by side in
// the top row instead, into OUT.ppm.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "console/types.hpp"
#include "demo/player.hpp"
#include "frontend/entry.hpp"
#include "highscores/kept_games.hpp"
#include "platform/headless/headless.hpp"
#include "render/font.hpp"
#include "render/picture.hpp"

namespace {

using namespace zwerpel;

constexpr std::int64_t kSecond = 1'000'000'000;
// Clock starts of the runs: spread over the day, so each run draws other numbers.
constexpr std::int64_t kStarts[] = {
    1 * 3600 * kSecond, 7 * 3600 * kSecond + 13 * 60 * kSecond, 11 * 3600 * kSecond + 7 * kSecond,
    14 * 3600 * kSecond + 27 * 60 * kSecond, 16 * 3600 * kSecond + 52 * kSecond, 19 * 3600 * kSecond + 3 * kSecond,
    21 * 3600 * kSecond + 30 * 60 * kSecond, 22 * 3600 * kSecond + 41 * 60 * kSecond,
};

// Runs that must show the screen, for its cells of chance to show as such.
constexpr int kLeastRuns = 4;

struct Stop {};

struct ScriptedKey {
    KeyString key;
    std::int64_t at_ns;
};

std::optional<ScriptedKey> parse_key(const std::string& argument) {
    const auto at = argument.rfind('@');
    if (at == std::string::npos || at == 0) return std::nullopt;
    const std::string name = argument.substr(0, at);
    KeyString key = name == "space" ? " " : name == "enter" ? "\r" : name == "esc" ? "\x1b" : name;
    if (key.size() != 1) return std::nullopt;
    return ScriptedKey{key, static_cast<std::int64_t>(std::atof(argument.c_str() + at + 1) * 1e9)};
}

// The screens one run presents between from_ns and to_ns after its start.
// In last-screen mode (from_ns < 0) a run counts only when it reaches a key
// wait: a game whose snake runs a loop for ever never gets there, and gives
// nothing.
std::vector<ScreenModel> run(std::int64_t start, const std::vector<ScriptedKey>& keys, std::int64_t from_ns,
                             std::int64_t to_ns) {
    headless::reset(start);
    for (const ScriptedKey& key : keys) headless::press(key.key, start + key.at_ns);
    std::vector<ScreenModel> kept;
    ScreenModel last;
    headless::on_present([&](const ScreenModel& screen) {
        const std::int64_t t = headless::now() - start;
        if (t > to_ns) throw Stop{};
        last = screen;
        if (from_ns < 0) kept.clear();  // only the last screen counts
        if (t >= from_ns) kept.push_back(screen);
    });
    try {
        run_program();
    } catch (const Stop&) {
        if (from_ns < 0) kept.clear();
    } catch (const headless::OutOfKeys&) {
        // The program waits for a key that is not scripted: its screen stays
        // as it is for the rest of the time.
        if (kept.empty()) kept.push_back(last);
    } catch (const headless::ProgramEnded&) {
    }
    headless::on_present(nullptr);
    return kept;
}

// A kept game picked in choice 3, played as every front end plays it.
std::string watch(const std::vector<std::uint8_t>& bytes) {
    std::string why;
    const std::optional<demo::Demo> demo = demo::read_demo(bytes, why);
    return demo ? demo::replay(*demo, demo::ReplayOptions{}).why : why;
}

bool write_ppm(const render::Picture& picture, const std::string& path) {
    std::ofstream ppm(path, std::ios::binary);
    ppm << "P6\n" << render::kWidth << ' ' << render::kHeight << "\n255\n";
    for (const std::uint32_t pixel : picture.pixels()) {
        const char rgb[3] = {static_cast<char>(pixel >> 16), static_cast<char>(pixel >> 8), static_cast<char>(pixel)};
        ppm.write(rgb, 3);
    }
    return static_cast<bool>(ppm);
}

// The cells CODE:FG:BG ... side by side in row 1, for recognising them.
int glyph_strip(const render::Font& font, const std::string& out, int count, char** cells) {
    ScreenModel model;
    for (int i = 0; i < count && i < kColumns; ++i) {
        Cell& cell = model.at(1, i + 1);
        if (std::sscanf(cells[i], "%hhu:%hhu:%hhu", &cell.code, &cell.fg, &cell.bg) != 3) {
            std::cerr << "expected_screen: not a CODE:FG:BG: " << cells[i] << "\n";
            return 2;
        }
    }
    render::Picture picture(font);
    picture.update(model, true, false);
    return write_ppm(picture, out + ".ppm") ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::string(argv[1]) == "--glyphs") {
        std::string error;
        const auto font = render::load_font(argv[2], &error);
        if (!font) {
            std::cerr << "expected_screen: " << error << "\n";
            return 1;
        }
        return glyph_strip(*font, argv[3], argc - 4, argv + 4);
    }
    std::string games;
    if (argc >= 3 && std::string(argv[1]) == "--games") {
        games = std::filesystem::absolute(argv[2]).string();
        argc -= 2;
        argv += 2;
    }
    if (argc < 6) {
        std::cerr << "usage: expected_screen [--games FILE] FONT TABLE OUT FROM TO [KEY@SECONDS ...]\n";
        return 2;
    }
    watch_games_with(watch);
    std::string error;
    const auto font = render::load_font(argv[1], &error);
    if (!font) {
        std::cerr << "expected_screen: " << error << "\n";
        return 1;
    }
    const std::string table = std::string(argv[2]) == "-" ? "-" : std::filesystem::absolute(argv[2]).string();
    const std::string out = std::filesystem::absolute(argv[3]).string();
    const auto from_ns = static_cast<std::int64_t>(std::atof(argv[4]) * 1e9);
    const auto to_ns = static_cast<std::int64_t>(std::atof(argv[5]) * 1e9);
    std::vector<ScriptedKey> keys;
    for (int i = 6; i < argc; ++i) {
        const auto key = parse_key(argv[i]);
        if (!key) {
            std::cerr << "expected_screen: not a KEY@SECONDS: " << argv[i] << "\n";
            return 2;
        }
        keys.push_back(*key);
    }

    // The program reads and writes ZWERPEL.HS in its current folder.
    std::string dir = (std::filesystem::temp_directory_path() / "zwerpel-expected-XXXXXX").string();
    if (mkdtemp(dir.data()) == nullptr || chdir(dir.c_str()) != 0) {
        std::perror("expected_screen: temporary folder");
        return 1;
    }

    std::vector<ScreenModel> screens;
    int runs = 0;
    for (const std::int64_t start : kStarts) {
        if (table != "-") std::filesystem::copy_file(table, "ZWERPEL.HS", std::filesystem::copy_options::overwrite_existing);
        if (!games.empty())
            std::filesystem::copy_file(games, kKeptGamesFileName, std::filesystem::copy_options::overwrite_existing);
        auto kept = run(start, keys, from_ns, to_ns);
        if (kept.empty()) continue;
        // The first run's last screen, first: the picture shows it.
        if (screens.empty()) std::swap(kept.front(), kept.back());
        screens.insert(screens.end(), kept.begin(), kept.end());
        ++runs;
    }
    if (runs < kLeastRuns) {
        std::cerr << "expected_screen: only " << runs << " runs showed a screen in that time\n";
        return 1;
    }
    std::filesystem::current_path("/");
    std::filesystem::remove_all(dir);

    const ScreenModel& shown = screens.front();
    std::ofstream mask(out + ".mask");
    for (int r = 1; r <= kRows; ++r) {
        for (int c = 1; c <= kColumns; ++c) {
            bool same = !(shown.cursor_visible && shown.row == r && shown.column == c);
            for (const ScreenModel& other : screens) same = same && other.at(r, c) == shown.at(r, c);
            mask << (!same ? '0' : shown.at(r, c).blink ? '2' : '1');
        }
        mask << '\n';
    }

    render::Picture picture(*font);
    picture.update(shown, true, false);
    bool written = write_ppm(picture, out + ".ppm");
    picture.update(shown, false, false);
    written = write_ppm(picture, out + ".off.ppm") && written;
    return written && mask ? 0 : 1;
}
