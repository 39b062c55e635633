// The end-of-game flow: which scores enter, the names asked for, the file
// written back, the box when the file fails; and the order of the sort.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "game/turns.hpp"
#include "highscores/end_flow.hpp"
#include "highscores/highscore_file.hpp"
#include "program/state.hpp"
#include "support/file_faults.hpp"
#include "support/fixture.hpp"
#include "support/work_dir.hpp"

namespace zwerpel::testing {
namespace {

// Names are written here without padding; table_file brings them to their stored width.
struct Entry {
    std::string name;
    std::int32_t score;
};

// The bytes of a table file: names padded to 15 bytes, scores least
// significant byte first.
std::string table_file(const std::vector<Entry>& entries) {
    std::string bytes;
    for (const Entry& e : entries) {
        // Adding 15 blanks before cutting at 15 handles short and long names alike: a name of 12
        // letters gets 3 blanks, an empty one becomes 15.
        bytes += (e.name + std::string(15, ' ')).substr(0, 15);
        // The conversion to unsigned gives negative scores their two's complement bytes. A score
        // of 500 is 0x1F4 and becomes F4 01 00 00; -1 becomes four bytes FF.
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>(static_cast<std::uint32_t>(e.score) >> (8 * i));
    }
    // An entry takes 15 + 4 = 19 bytes, so six entries make 114.
    return bytes;
}

// The scores fall strictly from rank to rank, so the place of a new score is easy to predict. The
// 50 at rank 6 is the score to beat.
const std::vector<Entry> kShippedLike = {
    {"Kees Kronkel", 500}, {"Mientje Mol", 400},    {"Joop de Slang", 300},
    {"Truus Tulp", 200},   {"Henk Hagelslag", 100}, {"Sjaak Snoek", 50},
};

class SortHighScoresTest : public HeadlessTest {};

// The expected orders follow from comparing a rank with each lower one in turn and swapping when
// the lower one is strictly higher. Equal scores can change places: the new 70 swaps with 60A,
// which lands at rank 6 and then passes the 50, so it ends below 60B. A stable sort would fail the
// first two cases.
TEST_F(SortHighScoresTest, OrdersAsTheExchangeSortDoes) {
    // The table as the flow hands it over: the new entry ("new") at rank 6.
    const struct {
        const char* what;
        std::vector<Entry> before;
        std::vector<std::string> after;  // names, rank 1 first
    } cases[] = {
        {"six zeros A to F, F replaced by 10",
         {{"A", 0}, {"B", 0}, {"C", 0}, {"D", 0}, {"E", 0}, {"new", 10}},
         {"new", "B", "C", "D", "E", "A"}},
        {"70 among two equal 60s",
         {{"100", 100}, {"80", 80}, {"60A", 60}, {"60B", 60}, {"50", 50}, {"new", 70}},
         {"100", "80", "new", "60B", "60A", "50"}},
        {"a new 80 goes below the old 80",
         {{"100", 100}, {"90", 90}, {"80", 80}, {"70", 70}, {"60", 60}, {"new", 80}},
         {"100", "90", "80", "new", "70", "60"}},
        {"reversed", {{"1", 1}, {"2", 2}, {"3", 3}, {"4", 4}, {"5", 5}, {"6", 6}}, {"6", "5", "4", "3", "2", "1"}},
        {"negative scores", {{"-1", -1}, {"min", INT32_MIN}, {"0", 0}, {"-2", -2}, {"max", INT32_MAX}, {"new", -1}},
         {"max", "0", "-1", "new", "-2", "min"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int rank = 1; rank <= 6; ++rank) HighScoreTable[rank] = {c.before[rank - 1].name, c.before[rank - 1].score};
        sort_high_scores();
        // Several cases contain equal scores, so only the names can tell which entry went where.
        for (int rank = 1; rank <= 6; ++rank) EXPECT_EQ(HighScoreTable[rank].name, c.after[rank - 1]) << "rank " << rank;
    }
}

// The same padding rule as in table_file, for comparing names in memory or on the screen with what
// a test typed.
std::string padded(const std::string& name) { return (name + std::string(15, ' ')).substr(0, 15); }

// The key that closes the final screen comes a second after the names.
constexpr std::int64_t kLaterNs = 1'000'000'000;

class HighScoreFlowTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        PlayerCount = 1;
        // Which rows the player edited in, in order: the cursor is visible
        // only while the name editor waits for a key.
        headless::on_present([this](const ScreenModel& screen) {
            // The editor may present the same row many times, once or more per key. A row is added
            // only when it differs from the last one, so each edit in a new row gives one element.
            if (screen.cursor_visible && (edit_rows.empty() || edit_rows.back() != screen.row))
                edit_rows.push_back(screen.row);
            // Only the first frame with a visible cursor is kept, before any typed letter has
            // reached the field.
            if (screen.cursor_visible && field_before_typing.empty())
                field_before_typing = headless::text_at(screen.row, 26, 29);
        });
    }
    // The hook holds a pointer to this fixture, so it must be gone before the fixture is
    // destroyed.
    void TearDown() override { headless::on_present(nullptr); }

    // A fresh machine and program for the next case of a table.
    void restart() {
        // Both records must be emptied first. The hook fills field_before_typing only while it is
        // empty, so otherwise the row of the previous case would be compared again.
        edit_rows.clear();
        field_before_typing.clear();
        // This repeats the setup but keeps the working directory, so a file from the previous case
        // is still there until the test writes or removes it.
        SetUp();
    }

    // Runs one whole end of game for a single player. The typed keys answer the name editor; the x
    // a second later closes whichever screen comes last, the table or the error box. No key may be
    // left over, which shows that this last screen really waited.
    void play(std::int32_t score, std::string_view typed = "") {
        PlayerScores[1] = score;
        headless::type(typed);
        headless::press("x", kLaterNs);
        high_score_flow();
        EXPECT_EQ(headless::keys_pending(), 0);
    }

    ScopedWorkDir dir;
    std::vector<int> edit_rows;
    std::string field_before_typing;  // columns 26-54 of the row edited first
};

TEST_F(HighScoreFlowTest, AScoreEqualToRankSixDoesNotEnterAndTheFileIsStillRewritten) {
    write_file("ZWERPEL.HS", table_file(kShippedLike));
    FileFaults& faults = install_file_faults();
    // The score equals that of rank 6, and a tie is not enough to enter.
    play(50);
    EXPECT_TRUE(edit_rows.empty());
    EXPECT_EQ(faults.writes, 1) << "the whole table in one write";
    EXPECT_EQ(read_file("ZWERPEL.HS"), table_file(kShippedLike));
    EXPECT_EQ(headless::text_at(19, 26, 29), " 6.  Sjaak Snoek           50");
    EXPECT_EQ(headless::text_at(22, 31, 17), "Druk op een toets");
    EXPECT_EQ(headless::text_at(1, 1, 6), "   * *");  // the star background stays above the table
}

TEST_F(HighScoreFlowTest, AQualifyingScoreAsksForTheNameInItsRowAndSavesIt) {
    const struct {
        std::int32_t score;
        // The rank the score must get in kShippedLike: 51 just beats the 50 at rank 6, 1000 beats
        // them all, and 300 comes after the entry it ties with.
        int rank;
    } cases[] = {{51, 6}, {1000, 1}, {300, 4}};  // equal to the old 300: below it
    for (const auto& c : cases) {
        SCOPED_TRACE("score " + std::to_string(c.score));
        restart();
        write_file("ZWERPEL.HS", table_file(kShippedLike));
        play(c.score, "Piet\r");

        EXPECT_EQ(edit_rows, std::vector<int>{13 + c.rank});
        // Before typing, the new entry's row shows its rank and score and an empty name field.
        std::string empty_row(1, ' ');
        // The row adds up to 29 columns: a blank, the rank and the point are 3, then 19 blanks for
        // the 15 of the name with 2 on either side, then 7 for the score.
        empty_row += std::to_string(c.rank);
        empty_row += '.';
        empty_row.append(19, ' ');
        empty_row += format_using("#######", c.score);
        EXPECT_EQ(field_before_typing, empty_row);
        std::vector<Entry> expected = kShippedLike;
        // The new entry goes in at index rank - 1 and the old rank 6 drops off. For 300 that is
        // index 3, right behind the entry with the same score.
        expected.insert(expected.begin() + (c.rank - 1), Entry{"Piet", c.score});
        expected.pop_back();
        EXPECT_EQ(read_file("ZWERPEL.HS"), table_file(expected));
        EXPECT_EQ(headless::text_at(13 + c.rank, 31, 15), padded("Piet"));
        EXPECT_EQ(FileErrorCode, 0);
    }
}

TEST_F(HighScoreFlowTest, EnterAtOnceStoresABlankName) {
    write_file("ZWERPEL.HS", table_file(kShippedLike));
    play(60, "\r");
    std::vector<Entry> expected = kShippedLike;
    // 60 beats the 50 but not the 100 above it, so the new entry simply replaces rank 6. Its name
    // is 15 blanks, not the hyphens of a placeholder.
    expected.back() = {"", 60};
    EXPECT_EQ(read_file("ZWERPEL.HS"), table_file(expected));
    EXPECT_EQ(headless::text_at(19, 26, 29), " 6.                        60");
}

TEST_F(HighScoreFlowTest, PlaceholderNamesFromTheFileAreAskedForFromRankOneDown) {
    const std::vector<Entry> file = {
        {"A", 500}, {"---------------", 400}, {"C", 300}, {"---------------", 200}, {"E", 100}, {"F", 50},
    };
    write_file("ZWERPEL.HS", table_file(file));
    // The 250 enters at rank 4, pushes the 200 to rank 5 and drops F. Names are then missing at
    // ranks 2, 4 and 5, which are rows 15, 17 and 18. The player's own entry therefore gets the
    // second name typed, Y.
    play(250, "X\rY\rZ\r");
    EXPECT_EQ(edit_rows, (std::vector<int>{15, 17, 18}));
    EXPECT_EQ(read_file("ZWERPEL.HS"),
              table_file({{"A", 500}, {"X", 400}, {"C", 300}, {"Y", 250}, {"Z", 200}, {"E", 100}}));
}

TEST_F(HighScoreFlowTest, PlaceholderNamesAreLeftAloneWhenNoScoreEnters) {
    const std::vector<Entry> file = {
        {"A", 500}, {"---------------", 400}, {"C", 300}, {"D", 200}, {"E", 100}, {"F", 50},
    };
    write_file("ZWERPEL.HS", table_file(file));
    // 10 does not beat the 50 at rank 6, so no name is asked for. The hyphens go back to the file
    // and appear on the final table as they were read.
    play(10);
    EXPECT_TRUE(edit_rows.empty());
    EXPECT_EQ(read_file("ZWERPEL.HS"), table_file(file));
    EXPECT_EQ(headless::text_at(15, 31, 15), "---------------");
}

TEST_F(HighScoreFlowTest, WithoutTheFileTheBoxSaysNotFoundAndNothingIsCreated) {
    // The score would enter any of the tables above, but without a loaded table no name is asked
    // for, and the save must not create the file.
    play(1000);
    EXPECT_TRUE(edit_rows.empty());
    EXPECT_EQ(FileErrorCode, 53);
    EXPECT_EQ(headless::text_at(16, 25, 30), "║   Bestand niet gevonden   ║ ");
    EXPECT_FALSE(std::filesystem::exists("ZWERPEL.HS"));
}

TEST_F(HighScoreFlowTest, AFailedSaveShowsTheBoxAndKeepsTheNewEntryInMemory) {
    const struct {
        const char* what;
        void (*make_it_fail)();
        int code;
        const char* message;
    } cases[] = {
        {"read-only medium", [] { install_file_faults().open_read_write = EROFS; }, 70,
         "║   Disk schrijfbeveiligd   ║ "},
        {"file marked read-only",
         [] {
             // Mode 0444 still allows reading, so the load succeeds and the name is asked for.
             // Only the save is refused.
             chmod("ZWERPEL.HS", 0444);
             if (geteuid() == 0) install_file_faults().check_permissions = true;  // root ignores the mode bits
         },
         54, "║         Disk fout         ║ "},
        {"disk full",
         [] {
             FileFaults& faults = install_file_faults();
             faults.write_rank = 6;
             faults.write_errno = ENOSPC;
         },
         57, "║         Disk fout         ║ "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        // The file left by the previous case may be read-only, and then writing over it would fail
        // for anyone but root. Removing it needs only write access to the folder.
        std::filesystem::remove("ZWERPEL.HS");
        write_file("ZWERPEL.HS", table_file(kShippedLike));
        // This has to come after the file is written, because one of the cases changes the mode of
        // the existing file.
        c.make_it_fail();
        play(1000, "Anneke\x1b");

        EXPECT_EQ(FileErrorCode, c.code);
        EXPECT_EQ(headless::text_at(16, 25, 30), c.message);
        EXPECT_EQ(HighScoreTable[1].name, padded("Anneke"));  // Esc kept the typed name
        EXPECT_EQ(HighScoreTable[1].score, 1000);
        // Rank 2 holds the old rank 1, so the table was loaded and the new entry was placed above
        // it before the save failed.
        EXPECT_EQ(HighScoreTable[2].name, padded("Kees Kronkel"));  // loaded from the read-only file
    }
}

// What another game in the same folder saved while this game's name was typed.
struct OtherGame {
    // Kept static because save takes no arguments and has no other way to reach the bytes of the
    // current case.
    static inline std::string saved;
    static void save() { write_file("ZWERPEL.HS", saved); }
};

// The name is typed against the table that was loaded, but the save must work from what the file
// holds once the lock is taken. In the first case 471 entered at rank 2, and the 562 saved
// meanwhile moves it to rank 3. In the second the last score is now also 471, and a tie stays out.
// In the third X still belongs to the entry with 400, although that is no longer where it was
// typed.
TEST_F(HighScoreFlowTest, AScoreAnotherGameSavedMeanwhileStaysAndThisOneEntersByTheSameRule) {
    std::vector<Entry> shipped_with_562 = kShippedLike;
    shipped_with_562.insert(shipped_with_562.begin(), Entry{"B", 562});
    shipped_with_562.pop_back();
    const std::vector<Entry> all_above_471 = {{"P", 900}, {"Q", 800}, {"R", 700},
                                              {"S", 600}, {"T", 500}, {"U", 471}};
    const std::vector<Entry> placeholder_kept = {{"B", 562}, {"---------------", 400}, {"C", 300},
                                                 {"D", 200}, {"E", 100}, {"F", 50}};
    const struct {
        const char* what;
        std::vector<Entry> loaded;
        std::vector<Entry> saved_meanwhile;
        std::string typed;
        std::vector<Entry> expected;
    } cases[] = {
        {"the other game's 562 is kept", kShippedLike, shipped_with_562, "A\r",
         {{"B", 562}, {"Kees Kronkel", 500}, {"A", 471}, {"Mientje Mol", 400}, {"Joop de Slang", 300},
          {"Truus Tulp", 200}}},
        {"471 no longer beats rank 6 and stays out", kShippedLike, all_above_471, "A\r", all_above_471},
        {"a placeholder still waiting gets its typed name",
         {{"---------------", 400}, {"C", 300}, {"D", 200}, {"E", 100}, {"F", 50}, {"G", 10}}, placeholder_kept,
         "A\rX\r",
         {{"B", 562}, {"A", 471}, {"X", 400}, {"C", 300}, {"D", 200}, {"E", 100}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        write_file("ZWERPEL.HS", table_file(c.loaded));
        FileFaults& faults = install_file_faults();
        // The other game saves just before this one gets the lock: the latest
        // moment it can, and the one a table read before the lock would miss.
        OtherGame::saved = table_file(c.saved_meanwhile);
        faults.before_exclusive_lock = OtherGame::save;
        play(471, c.typed);

        EXPECT_EQ(read_file("ZWERPEL.HS"), table_file(c.expected));
        EXPECT_EQ(FileErrorCode, 0);
        EXPECT_EQ(faults.unlocked_transfers, 0);
        // The final screen must show the merged table that went into the file, not the one the
        // name was typed in.
        for (int rank = 1; rank <= 6; ++rank)
            EXPECT_EQ(headless::text_at(13 + rank, 31, 15), padded(c.expected[rank - 1].name)) << "rank " << rank;
    }
}

TEST_F(HighScoreFlowTest, AFileThatBecomesALinkToADeviceWhileTheNameIsTypedShowsTheDiskErrorBox) {
    write_file("ZWERPEL.HS", table_file(kShippedLike));
    bool replaced = false;
    headless::on_present([&](const ScreenModel& screen) {
        // The first frame with a visible cursor comes after the load and before the save. The flag
        // makes the swap happen once, since later frames show the cursor too.
        if (!screen.cursor_visible || replaced) return;
        replaced = true;
        std::filesystem::remove("ZWERPEL.HS");
        ASSERT_EQ(symlink("/dev/null", "ZWERPEL.HS"), 0);
    });
    play(1000, "Anneke\r");
    EXPECT_TRUE(replaced);
    // The null device accepts and discards whatever is written to it, so a save that looked only
    // at the result of the write would report success.
    EXPECT_EQ(FileErrorCode, 57);
    EXPECT_EQ(headless::text_at(16, 25, 30), "║         Disk fout         ║ ");
}

}  // namespace
}  // namespace zwerpel::testing
