// The table keeps each entry's game beside it: written under the table's
// lock as a whole file, consistent with the table under write errors, a
// kill at any call, and another game saving at the same moment.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "demo/demo_file.hpp"
#include "demo/recorder.hpp"
#include "demo/verify.hpp"
#include "highscores/end_flow.hpp"
#include "highscores/kept_games.hpp"
#include "support/file_faults.hpp"
#include "support/fixture.hpp"
#include "support/recording.hpp"
#include "support/work_dir.hpp"

namespace zwerpel::demo {
namespace {

using testing::read_file;
using testing::write_file;

struct Entry {
    std::string name;
    std::int32_t score;
};

std::string table_file(const std::vector<Entry>& entries) {
    std::string bytes;
    for (const Entry& e : entries) {
        bytes += (e.name + std::string(15, ' ')).substr(0, 15);
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>(static_cast<std::uint32_t>(e.score) >> (8 * i));
    }
    return bytes;
}

const std::vector<Entry> kShippedLike = {
    {"Kees Kronkel", 500}, {"Mientje Mol", 400},    {"Joop de Slang", 300},
    {"Truus Tulp", 200},   {"Henk Hagelslag", 100}, {"Sjaak Snoek", 50},
};

// A demo that reads as the game of `name` and `score` (not one that plays).
std::vector<std::uint8_t> made_up_demo(const std::string& name, std::int32_t score) {
    Demo demo;
    demo.name = name;
    demo.score = score;
    demo.keys = {{1, false, 0, "1"}};
    demo.end_tick = 5;
    return write_demo(demo);
}

std::string dem_file(const std::vector<KeptGame>& games) {
    // Written through the program's own writer: a save with these as the
    // old file's games and nothing new.
    std::string bytes = "ZWKG";
    bytes += '\x01';
    bytes += static_cast<char>(games.size());
    for (const KeptGame& game : games) {
        bytes += static_cast<char>(game.last ? 1 : 0);
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>(static_cast<std::uint32_t>(game.score) >> (8 * i));
        bytes += static_cast<char>(game.name.size());
        bytes += game.name;
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>(game.demo.size() >> (8 * i));
        bytes.append(game.demo.begin(), game.demo.end());
    }
    return bytes;
}

KeptGame kept(const std::string& name, std::int32_t score, bool last = false) {
    return KeptGame{last, name, score, made_up_demo(name, score)};
}

// The whole game of the stored recording, recorded once.
const Demo& played_game() {
    static const Demo demo = [] {
        record_every_game();
        testing::play_recording(testing::read_recording(
            std::string(ZWERPEL_SOURCE_DIR) + "/tests/recordings/whole_game.txt", true));
        tap_game({});
        return *last_game();
    }();
    return demo;
}

Demo ThisGame;
std::vector<std::uint8_t> this_game_file(const std::string& name) {
    Demo demo = ThisGame;
    demo.name = name;
    return write_demo(demo);
}

// The name and score a kept demo says it is the game of.
Entry demo_entry(const std::vector<std::uint8_t>& bytes) {
    std::string why;
    const std::optional<Demo> demo = read_demo(bytes, why);
    return demo ? Entry{demo->name, demo->score} : Entry{"(" + why + ")", -1};
}

class KeptGamesTest : public testing::HeadlessTest {
protected:
    void SetUp() override {
        ThisGame = played_game();
        testing::HeadlessTest::SetUp();
        PlayerCount = 1;
        keep_games_from(this_game_file);
        write_file(kHighScoreFileName, table_file(kShippedLike));
        write_file(kKeptGamesFileName, dem_file({kept("Kees Kronkel", 500), kept("Sjaak Snoek", 50)}));
    }
    void TearDown() override { keep_games_from(nullptr); }

    // This game ends with its score and `typed` for its name.
    void finish_game(std::int32_t score, std::string_view typed) {
        ThisGame.score = score;
        PlayerScores[1] = score;
        headless::type(typed);
        headless::press("x", headless::now() + 1'000'000'000);
        high_score_flow();
    }

    // Every entry of the table in the folder whose game is kept has its own.
    void expect_each_entry_has_its_own_game() {
        load_high_scores();
        for (int rank = 1; rank <= kHighScoreRanks; ++rank) {
            const std::vector<std::uint8_t> demo = kept_game_of(rank);
            if (demo.empty()) continue;
            const Entry entry = demo_entry(demo);
            std::string name = HighScoreTable[rank].name;
            name.erase(name.find_last_not_of(' ') + 1);
            EXPECT_EQ(entry.name, name) << "rank " << rank;
            EXPECT_EQ(entry.score, HighScoreTable[rank].score) << "rank " << rank;
        }
    }

    testing::ScopedWorkDir dir;
};

TEST_F(KeptGamesTest, AGameThatEntersTheTableIsKeptBesideItAndProvesItsEntry) {
    finish_game(played_game().score, "Bonus\r");
    ASSERT_EQ(FileErrorCode, 0);
    load_high_scores();
    EXPECT_EQ(HighScoreTable[1].name, "Bonus          ");
    EXPECT_EQ(last_kept_game(), kept_game_of(1));
    EXPECT_EQ(demo_entry(kept_game_of(2)).name, "Kees Kronkel");
    EXPECT_TRUE(kept_game_of(3).empty());  // an entry from before demos still shows, without one
    expect_each_entry_has_its_own_game();
    // Sjaak Snoek dropped out of the six; his game stays until the next save.
    EXPECT_EQ(read_kept_games().size(), 4u);
    const Verdict verdict = verify_demo(kept_game_of(1), 1'000'000);  // (resets the program)
    EXPECT_TRUE(verdict.ok) << verdict.reason;
    EXPECT_EQ(verdict.name, "Bonus");

    // A game that does not enter is the last game, with no name; the
    // dropped entry's game goes now.
    testing::fresh_start();
    PlayerCount = 1;
    finish_game(10, "");
    std::vector<KeptGame> games = read_kept_games();
    ASSERT_EQ(games.size(), 3u);
    EXPECT_TRUE(games.back().last);
    EXPECT_EQ(demo_entry(games.back().demo).score, 10);
    EXPECT_EQ(demo_entry(games.back().demo).name, "");
    expect_each_entry_has_its_own_game();
    EXPECT_FALSE(std::filesystem::exists("ZWERPEL.DEM.new"));
}

TEST_F(KeptGamesTest, ABrokenOffGameIsTheLastGameAndWithoutATableNothingIsWritten) {
    ThisGame.score = 120;
    PlayerScores[1] = 120;
    keep_broken_off_game();
    EXPECT_EQ(demo_entry(last_kept_game()).score, 120);
    EXPECT_EQ(read_kept_games().size(), 3u);

    std::filesystem::remove(kHighScoreFileName);
    std::filesystem::remove(kKeptGamesFileName);
    keep_broken_off_game();
    EXPECT_FALSE(std::filesystem::exists(kKeptGamesFileName));
    EXPECT_FALSE(std::filesystem::exists(kHighScoreFileName));
}

TEST_F(KeptGamesTest, ABrokenOffGameIsKeptBesideATableThePlayerMayOnlyRead) {
    testing::install_file_faults().check_permissions = true;
    namespace fs = std::filesystem;
    fs::permissions(kHighScoreFileName, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    ThisGame.score = 120;
    PlayerScores[1] = 120;
    keep_broken_off_game();
    EXPECT_EQ(demo_entry(last_kept_game()).score, 120);
    EXPECT_EQ(read_file(kHighScoreFileName), table_file(kShippedLike));
}

TEST_F(KeptGamesTest, AFailedWriteOfTheGamesLeavesTheOldFileAndTheTableIsSavedOrNotAsBefore) {
    const std::string old_games = read_file(kKeptGamesFileName);
    const struct {
        const char* what;
        void (*make_it_fail)();
        bool table_saved;
    } cases[] = {
        {"the rename fails", [] {
             testing::install_file_faults();
             FileCalls.rename = [](const char*, const char*) {
                 errno = EIO;
                 return -1;
             };
         }, true},
        {"the disk is full", [] {
             testing::FileFaults& faults = testing::install_file_faults();
             faults.write_rank = 1;
             faults.write_errno = ENOSPC;
         }, false},
        {"the data do not reach the medium", [] { testing::install_file_faults().fsync_errno = EIO; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        c.make_it_fail();
        finish_game(played_game().score, "Bonus\r");
        reset_highscore_state();  // the real file calls again
        EXPECT_EQ(read_file(kKeptGamesFileName), old_games);
        EXPECT_FALSE(std::filesystem::exists("ZWERPEL.DEM.new"));
        EXPECT_EQ(FileErrorCode == 0, c.table_saved);
        load_high_scores();
        EXPECT_EQ(HighScoreTable[1].name == "Bonus          ", c.table_saved);
        expect_each_entry_has_its_own_game();
    }
}

// What the folder holds after each file call of a save: where a kill could
// leave it.
std::vector<std::pair<std::string, std::string>> Moments;
HighScoreFileCalls Inner;

void keep_moment() {
    Moments.emplace_back(read_file(kHighScoreFileName),
                         std::filesystem::exists(kKeptGamesFileName) ? read_file(kKeptGamesFileName) : "");
}

TEST_F(KeptGamesTest, AKillAtAnyCallOfASaveLeavesEveryEntryWithItsOwnGameOrNone) {
    Moments.clear();
    Inner = FileCalls;
    FileCalls.pwrite = [](int fd, const void* b, std::size_t n, off_t at) {
        const ssize_t r = Inner.pwrite(fd, b, n, at);
        keep_moment();
        return r;
    };
    FileCalls.fsync = [](int fd) {
        const int r = Inner.fsync(fd);
        keep_moment();
        return r;
    };
    FileCalls.rename = [](const char* from, const char* to) {
        const int r = Inner.rename(from, to);
        keep_moment();
        return r;
    };
    finish_game(played_game().score, "Bonus\r");
    reset_highscore_state();
    ASSERT_GE(Moments.size(), 4u);
    for (std::size_t i = 0; i < Moments.size(); ++i) {
        SCOPED_TRACE("after call " + std::to_string(i));
        write_file(kHighScoreFileName, Moments[i].first);
        write_file(kKeptGamesFileName, Moments[i].second);
        expect_each_entry_has_its_own_game();
        // Kees Kronkel is in the table before and after: his game is never lost.
        EXPECT_EQ(demo_entry(kept_game_of(HighScoreTable[1].name == "Kees Kronkel   " ? 1 : 2)).name, "Kees Kronkel");
    }
}

struct OtherGame {
    static void save() {
        write_file(kHighScoreFileName, table_file({{"Ander", 900}, {"Kees Kronkel", 500}, {"Mientje Mol", 400},
                                                   {"Joop de Slang", 300}, {"Truus Tulp", 200},
                                                   {"Henk Hagelslag", 100}}));
        write_file(kKeptGamesFileName,
                   dem_file({kept("Ander", 900), kept("Kees Kronkel", 500), kept("Sjaak Snoek", 50),
                             kept("Ander", 900, true)}));
    }
};

TEST_F(KeptGamesTest, AnotherGameSavingAtTheSameMomentKeepsItsGameAndThisOneKeepsItsOwn) {
    testing::install_file_faults().before_exclusive_lock = OtherGame::save;
    finish_game(played_game().score, "Bonus\r");
    reset_highscore_state();
    load_high_scores();
    EXPECT_EQ(HighScoreTable[1].name, "Bonus          ");
    EXPECT_EQ(HighScoreTable[2].name, "Ander          ");
    expect_each_entry_has_its_own_game();
    EXPECT_EQ(demo_entry(kept_game_of(2)).name, "Ander");
    EXPECT_EQ(demo_entry(kept_game_of(3)).name, "Kees Kronkel");
    EXPECT_EQ(demo_entry(last_kept_game()).name, "Bonus");
    EXPECT_TRUE(verify_demo(kept_game_of(1), 1'000'000).ok);
}

}  // namespace
}  // namespace zwerpel::demo
