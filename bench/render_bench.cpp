// The terminal renderer's cost per frame: the screens the program's own
// title, menu and game present (captured under the headless platform, one
// frame per wait, as the terminal draws them), turned into bytes by the
// renderer with the capabilities terminfo gives xterm-256color, Google
// Benchmark.
//
// `render_bench --digest` prints instead, for several terminal types and
// variants, the number of bytes and a digest of everything the renderer sends
// for those frames and for random ones: a change that must leave the bytes
// alone (a faster renderer) leaves every line the same.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/screen.hpp"
#include "console/timing.hpp"
#include "frontend/menu.hpp"
#include "frontend/title.hpp"
#include "game/turns.hpp"
#include "platform/headless/headless.hpp"
#include "platform/terminal/capabilities.hpp"
#include "platform/terminal/render/renderer.hpp"

// From ncursesw's term.h, whose macros (rows, columns, ...) would clash with
// the names above.
extern "C" {
struct term;
int setupterm(const char* term, int fd, int* status);
term* set_curterm(term* terminal);
int del_curterm(term* terminal);
}

namespace {

using namespace zwerpel;
using terminal::GlyphMode;
using terminal::Renderer;
using terminal::TermCaps;

constexpr std::int64_t kSecondNs = 1'000'000'000;

// Thrown from the game's observer when enough ticks have run.
struct EnoughTicks {};

// A new headless machine with the display open.
void fresh_machine() {
    headless::reset();
    init_screen();
    randomize(1234.5);
}

// The screens presented while `run` runs on a fresh machine, the last of each instant of the
// virtual clock: what the terminal draws at each wait.
std::vector<ScreenModel> capture(void (*run)()) {
    std::vector<ScreenModel> frames;
    ScreenModel pending;
    std::int64_t pending_at = -1;
    fresh_machine();
    headless::on_present([&](const ScreenModel& screen) {
        if (pending_at >= 0 && headless::now() != pending_at) frames.push_back(pending);
        pending = screen;
        pending_at = headless::now();
    });
    try {
        run();
    } catch (const EnoughTicks&) {
    }
    headless::on_present(nullptr);
    if (pending_at >= 0) frames.push_back(pending);
    return frames;
}

// 30 s of the title, then a space.
void run_title() {
    headless::press(" ", headless::now() + 30 * kSecondNs);
    title_screen();
}

// 30 s of the menu's twinkling, then "9".
void run_menu() {
    headless::press("9", headless::now() + 30 * kSecondNs);
    main_menu();
}

// The first 400 ticks of a game whose snake follows the slants.
void run_game() {
    int ticks = 0;
    observe_game([&](GameMoment moment, TurnEnd next) {
        if (moment == GameMoment::TickDue && ++ticks > 400) throw EnoughTicks{};
        if (moment == GameMoment::TurnEnded && next == TurnEnd::GameOver)
            headless::press(" ", headless::now() + 10 * kSecondNs);
    });
    play_game();
    observe_game(nullptr);
}

// Screens that change a few runs of random cells each (and now and then
// many), with random glyphs, colours and blinking, the last cell included.
std::vector<ScreenModel> random_frames(int count) {
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % below;
    };
    static constexpr std::uint8_t kGlyphs[] = {32, 32, 0, 255, 'a', 'Z', '@', 219, 249, 196, 186};
    std::vector<ScreenModel> frames;
    ScreenModel screen;
    for (int i = 0; i < count; ++i) {
        const int runs = next(10) == 0 ? 40 : 1 + static_cast<int>(next(9));
        for (int k = 0; k < runs; ++k) {
            const int row = static_cast<int>(next(kRows));
            const int column = next(4) == 0 ? kColumns - 1 - static_cast<int>(next(3)) : static_cast<int>(next(kColumns));
            const int length = 1 + static_cast<int>(next(6));
            for (int c = column; c < column + length && c < kColumns; ++c)
                screen.cells[row][c] = Cell{kGlyphs[next(sizeof kGlyphs)], static_cast<std::uint8_t>(next(16)),
                                            static_cast<std::uint8_t>(next(8)), next(6) == 0};
        }
        screen.cursor_visible = next(5) == 0;
        screen.row = 1 + static_cast<int>(next(kRows));
        screen.column = 1 + static_cast<int>(next(kColumns));
        frames.push_back(screen);
    }
    return frames;
}

struct FrameSets {
    std::vector<ScreenModel> title, menu, game;
};

const FrameSets& frame_sets() {
    static const FrameSets sets{capture(run_title), capture(run_menu), capture(run_game)};
    return sets;
}

// The capabilities terminfo has for `term`; `autowrap_off` as the display
// decides it.
TermCaps caps_of(const char* term, bool autowrap_off) {
    int status = 0;
    if (setupterm(term, 1, &status) != 0) {
        std::fprintf(stderr, "render_bench: terminfo has no %s\n", term);
        std::exit(1);
    }
    TermCaps caps = terminal::load_caps(autowrap_off);
    del_curterm(set_curterm(nullptr));
    return caps;
}

// The blink's phase at frame i, changing every few frames.
bool blink_on(std::size_t i) { return i / 5 % 2 == 0; }

// The rows of frame i that differ from frame i - 1, as the display tells
// the renderer.
std::uint32_t changed_rows(const std::vector<ScreenModel>& frames, std::size_t i) {
    if (i == 0) return terminal::kAllRows;
    std::uint32_t rows = 0;
    for (int r = 0; r < kRows; ++r)
        if (frames[i].cells[r] != frames[i - 1].cells[r]) rows |= 1u << r;
    return rows;
}

void render_frames(benchmark::State& state, const std::vector<ScreenModel>& frames) {
    Renderer renderer(caps_of("xterm-256color", true), GlyphMode::Unicode, kRows, kColumns);
    renderer.update(frames.front(), true);
    std::vector<std::uint32_t> rows(frames.size());
    for (std::size_t k = 0; k < frames.size(); ++k) rows[k] = changed_rows(frames, k);
    std::size_t i = 0;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        i = (i + 1) % frames.size();
        if (i == 0) renderer.invalidate();  // the first frame is a whole screen again
        bytes += static_cast<std::int64_t>(renderer.update(frames[i], blink_on(i), rows[i]).size());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["bytes_per_frame"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}

void BM_RenderTitle(benchmark::State& state) { render_frames(state, frame_sets().title); }
BENCHMARK(BM_RenderTitle)->MinTime(1.0);
void BM_RenderMenu(benchmark::State& state) { render_frames(state, frame_sets().menu); }
BENCHMARK(BM_RenderMenu)->MinTime(1.0);
void BM_RenderGame(benchmark::State& state) { render_frames(state, frame_sets().game); }
BENCHMARK(BM_RenderGame)->MinTime(1.0);

// FNV-1a over every byte sent.
std::uint32_t digest(std::uint32_t hash, const std::string& bytes) {
    for (const char ch : bytes) hash = (hash ^ static_cast<std::uint8_t>(ch)) * 16777619u;
    return hash;
}

int print_digests() {
    const FrameSets& sets = frame_sets();
    const std::vector<ScreenModel> random = random_frames(3000);
    struct Kind {
        const char* term;
        bool autowrap_off;
        bool without_blink;  // the blink attribute taken away: the renderer blinks by hand
        GlyphMode glyphs;
    };
    const Kind kinds[] = {
        {"xterm-256color", true, false, GlyphMode::Unicode}, {"xterm-256color", false, true, GlyphMode::Unicode},
        {"xterm", true, false, GlyphMode::Unicode},          {"tmux-256color", true, false, GlyphMode::Unicode},
        {"screen", false, false, GlyphMode::Unicode},        {"linux", false, true, GlyphMode::Unicode},
        {"vt220", false, false, GlyphMode::Ascii},           {"vt100", false, true, GlyphMode::Ascii},
        {"ansi", false, false, GlyphMode::Ascii},
    };
    const std::pair<const char*, const std::vector<ScreenModel>*> named[] = {
        {"title", &sets.title}, {"menu", &sets.menu}, {"game", &sets.game}, {"random", &random}};
    for (const Kind& kind : kinds) {
        TermCaps caps = caps_of(kind.term, kind.autowrap_off);
        if (kind.without_blink) caps.blink.clear();
        for (const auto& [name, frames] : named) {
            Renderer renderer(caps, kind.glyphs, kRows, kColumns);
            std::uint32_t hash = 2166136261u;
            std::size_t bytes = 0;
            for (std::size_t i = 0; i < frames->size(); ++i) {
                const std::string& out = renderer.update((*frames)[i], blink_on(i), changed_rows(*frames, i));
                bytes += out.size();
                hash = digest(hash, out);
            }
            std::printf("%-15s wrap %-3s blink %-4s %-6s %5zu frames %9zu bytes digest %08x\n", kind.term,
                        kind.autowrap_off ? "off" : "on", kind.without_blink ? "hand" : "attr", name, frames->size(),
                        bytes, hash);
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--digest") == 0) return print_digests();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
