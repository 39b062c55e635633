// A game recorded as it is played replays to the same screens, tones and
// score, and the verifier proves its score; a demo changed anywhere that
// matters is not proven.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/timing.hpp"
#include "demo/player.hpp"
#include "demo/recorder.hpp"
#include "demo/verify.hpp"
#include "platform/headless/headless.hpp"
#include "program/state.hpp"
#include "support/recording.hpp"

namespace zwerpel::demo {
namespace {

// Two frames are equal only if every field is. Because the tone count is one of them, a tone that
// sounds one present too early or late is caught even when both tone lists end up the same.
struct Frame {
    std::string cells;  // code, colours and blink of each cell
    int row;
    int column;
    bool cursor;
    // Tones sounded since the game began, up to this present.
    std::size_t tones;
    friend bool operator==(const Frame&, const Frame&) = default;
};

// The caller passes the tone count because the two sides count differently: record_session
// subtracts what sounded before the game, replay_headless counts from its reset.
Frame frame_of(const ScreenModel& screen, std::size_t tones) {
    Frame frame{{}, screen.row, screen.column, screen.cursor_visible, tones};
    // Each cell adds exactly three bytes, row by row, which lets difference turn an offset back
    // into a row and column. The colours share one byte: foreground 14 on background 1 gives 0xE1.
    for (const auto& row : screen.cells)
        for (const Cell& cell : row) frame.cells += {static_cast<char>(cell.code), static_cast<char>(cell.fg << 4 | cell.bg), cell.blink ? '*' : ' '};
    return frame;
}

// Where two frames differ, for the failure message.
std::string difference(const Frame& a, const Frame& b) {
    // Call this only for unequal frames: whatever is not a tone count or a cell is put down to the
    // cursor, so equal frames would give "cursor" too.
    if (a.tones != b.tones) return "tones " + std::to_string(a.tones) + " vs " + std::to_string(b.tones);
    // Steps cell by cell and reports the first that differs, counting from 1. With 80 columns,
    // offset 246 is cell 82, reported as 2,3. Only the character is printed, so a difference in
    // colour or blink alone shows the same character twice.
    for (std::size_t i = 0; i < a.cells.size(); i += 3)
        if (a.cells.compare(i, 3, b.cells, i, 3) != 0)
            return "cell " + std::to_string(i / 3 / kColumns + 1) + "," + std::to_string(i / 3 % kColumns + 1) + ": '" +
                   a.cells.substr(i, 1) + "' vs '" + b.cells.substr(i, 1) + "'";
    return "cursor";
}

void expect_same_frames(const std::vector<Frame>& replayed, const std::vector<Frame>& live) {
    // Not fatal, so that with unequal lengths the loop below still reports the first present that
    // differs.
    EXPECT_EQ(replayed.size(), live.size());
    // Stops at the first difference. ASSERT_TRUE returns from this function only, so the calling
    // test goes on to its remaining checks.
    for (std::size_t i = 0; i < std::min(replayed.size(), live.size()); ++i)
        ASSERT_TRUE(replayed[i] == live[i]) << "present " << i << ": " << difference(replayed[i], live[i]);
}

// What a game showed and sounded, present by present.
struct Watched {
    std::vector<Frame> frames;
    std::vector<Tone> tones;
};

testing::Recording stored(const char* name) {
    return testing::read_recording(std::string(ZWERPEL_SOURCE_DIR) + "/tests/recordings/" + name, true);
}

// Plays a stored recording's session with every game recorded, and keeps
// what the last game showed while it was recorded.
Demo record_session(const testing::Recording& session, Watched& live) {
    // Has to come before the session is played, so that its game is recorded from the start.
    record_every_game();
    std::size_t first_tone = 0;
    bool seen = false;
    testing::play_recording(session, nullptr, {}, [&](const ScreenModel& screen) {
        if (!recording()) return;
        // Tones sounded before the first recorded present, in the menus for example, are not the
        // game's. If 12 came before, the first frame gets count 0 and the kept tones start at
        // index 12.
        if (!seen) first_tone = headless::tones().size();
        seen = true;
        live.frames.push_back(frame_of(screen, headless::tones().size() - first_tone));
    });
    const std::vector<Tone>& tones = headless::tones();
    live.tones.assign(tones.begin() + static_cast<std::ptrdiff_t>(first_tone), tones.end());
    tap_game({});
    // Not fatal: without a recorded game the test is marked failed and an empty demo is returned,
    // instead of an empty result being dereferenced.
    EXPECT_TRUE(last_game());
    return last_game() ? *last_game() : Demo{};
}

ReplayResult replay_headless(const Demo& demo, Watched& watched) {
    // Starts the clock at the demo's own start tick, since same_tones compares absolute start
    // times.
    headless::reset(tick_start_ns(demo.start_tick));
    headless::on_present([&](const ScreenModel& screen) {
        watched.frames.push_back(frame_of(screen, headless::tones().size()));
    });
    ReplayOptions flat;
    flat.paced = false;
    flat.controls = false;
    flat.status = false;
    flat.hold_at_end = false;
    const ReplayResult result = replay(demo, flat);
    // The callback holds a reference to watched, so it must be gone before this function returns.
    headless::on_present(nullptr);
    watched.tones = headless::tones();
    return result;
}

// Order and exact values count, with no tolerance in the times.
bool same_tones(const std::vector<Tone>& a, const std::vector<Tone>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].start_ns != b[i].start_ns || a[i].duration_ns != b[i].duration_ns ||
            a[i].frequency != b[i].frequency || a[i].units != b[i].units)
            return false;
    return true;
}

TEST(Demo, AWholeGameReplaysToTheSameScreensTonesAndScore) {
    Watched live;
    const Demo demo = record_session(stored("whole_game.txt"), live);
    EXPECT_EQ(demo.end, DemoEnd::GameOver);
    EXPECT_GT(demo.score, 1000);  // the recording clears a board
    EXPECT_EQ(demo.seeds.size(), 2u);  // a board at the start and one after the bonus
    // A whole five-turn game, far under a kilobyte.
    const std::vector<std::uint8_t> bytes = write_demo(demo);
    EXPECT_LT(bytes.size(), 1024u);

    Watched replayed;
    const ReplayResult result = replay_headless(demo, replayed);
    EXPECT_EQ(result.end, ReplayResult::End::Finished) << result.why;
    EXPECT_TRUE(result.game_over);
    EXPECT_EQ(result.score, demo.score);
    EXPECT_EQ(result.ticks, demo.end_tick);
    expect_same_frames(replayed.frames, live.frames);
    // Frames hold only how many tones had sounded; their pitch, length and start are compared
    // here.
    EXPECT_TRUE(same_tones(replayed.tones, live.tones));
}

TEST(Demo, ABrokenOffGameIsRecordedToItsEsc) {
    Watched live;
    const Demo demo = record_session(stored("broken_off.txt"), live);
    EXPECT_EQ(demo.end, DemoEnd::BrokenOff);
    // Fatal, because back() on an empty list is undefined.
    ASSERT_FALSE(demo.keys.empty());
    EXPECT_EQ(demo.keys.back().key, "\x1b");
    Watched replayed;
    const ReplayResult result = replay_headless(demo, replayed);
    EXPECT_EQ(result.end, ReplayResult::End::Finished) << result.why;
    // The demo itself was played to its end, yet the game in it was not over.
    EXPECT_FALSE(result.game_over);
    expect_same_frames(replayed.frames, live.frames);
    // Not a finished game: nothing to prove.
    EXPECT_FALSE(verify_demo(write_demo(demo), 1'000'000).ok);
}

TEST(Demo, TheVerifierProvesTheScoreOfTheGameAndNothingElse) {
    Watched live;
    Demo demo = record_session(stored("whole_game.txt"), live);
    demo.name = "Bonus";
    const Verdict proven = verify_demo(write_demo(demo), 1'000'000);
    EXPECT_TRUE(proven.ok) << proven.reason;
    EXPECT_EQ(proven.score, demo.score);
    EXPECT_EQ(proven.name, "Bonus");
    EXPECT_EQ(proven.ticks, static_cast<std::uint64_t>(demo.end_tick));

    struct Forgery {
        const char* what;
        void (*change)(Demo&);
        // Only the start is given, so a message may go on with details such as the scores.
        std::string reason;  // the start of the line
    };
    const std::vector<Forgery> forgeries = {
        {"a raised score", [](Demo& d) { d.score += 1000; }, "Het spel van de demo eindigt met "},
        {"another seed", [](Demo& d) { d.seeds[0] += 1; }, ""},
        {"a row key changed", [](Demo& d) {
             // Changes the first matching key and stops. "1" becomes "2" and anything else, such
             // as "5", becomes "1", so the key always changes and stays a digit.
             for (DemoKey& key : d.keys)
                 if (key.key >= "1" && key.key <= "9") {
                     key.key = key.key == "1" ? "2" : "1";
                     break;
                 }
         }, ""},
        {"cut short", [](Demo& d) { d.keys.pop_back(); }, "De demo houdt op terwijl het spel op een toets wacht."},
        {"a seed missing", [](Demo& d) { d.seeds.pop_back(); }, "De demo past niet bij dit spel: het spel vraagt meer zaden."},
        {"a key after the end", [](Demo& d) {
             DemoKey extra = d.keys.back();
             extra.look += 5;
             d.keys.push_back(extra);
         }, "De demo past niet bij dit spel: er zijn toetsen na het einde."},
        {"broken off", [](Demo& d) { d.end = DemoEnd::BrokenOff; }, "De demo is van een afgebroken spel"},
    };
    for (const Forgery& forgery : forgeries) {
        // A fresh copy each time, so forgeries do not add up and demo stays intact for the checks
        // after the loop.
        Demo forged = demo;
        forgery.change(forged);
        const Verdict verdict = verify_demo(write_demo(forged), 1'000'000);
        EXPECT_FALSE(verdict.ok) << forgery.what;
        // Searching backwards from position 0 can match only at position 0, which makes this a
        // test for how the reason starts.
        EXPECT_EQ(verdict.reason.rfind(forgery.reason, 0), 0u) << forgery.what << ": " << verdict.reason;
        EXPECT_EQ(verdict.reason.find('\n'), std::string::npos);
    }

    // The same demo that was proven above is refused once the tick limit is too low for it.
    const Verdict limited = verify_demo(write_demo(demo), 100);
    EXPECT_FALSE(limited.ok);
    EXPECT_EQ(limited.reason, "Het spel van de demo duurt langer dan 100 tikken.");
    const Verdict damaged = verify_demo(std::vector<std::uint8_t>{'Z', 'W', 'D', 'M'}, 1'000'000);
    EXPECT_EQ(damaged.reason, "De demo is onvolledig: het bestand houdt te vroeg op.");
}

}  // namespace
}  // namespace zwerpel::demo

namespace zwerpel::demo {
namespace {

// A whole game played in a terminal (tmux, on real time), kept as it was
// recorded: it replays headless to its own score and name.
TEST(Demo, AGameRecordedInTheTerminalIsProvenHeadless) {
    std::ifstream file(std::string(ZWERPEL_SOURCE_DIR) + "/drive/terminal_game.zdm", std::ios::binary);
    // The stream buffer iterators take every byte as it is, without skipping whitespace. The extra
    // parentheses keep the line from being parsed as a function declaration.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const Verdict verdict = verify_demo(bytes, 1'000'000);
    EXPECT_TRUE(verdict.ok) << verdict.reason;
    // Fixed values, unlike the tests above that record anew: a change that makes old demos play
    // differently fails here, even if recording and replay still agree with each other.
    EXPECT_EQ(verdict.score, 145);
    EXPECT_EQ(verdict.name, "Terminal");
    EXPECT_LT(bytes.size(), 100u);  // a whole five-turn game
}

}  // namespace
}  // namespace zwerpel::demo
