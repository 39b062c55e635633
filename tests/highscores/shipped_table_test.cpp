// The table shipped in data/ZWERPEL.HS.
#include <filesystem>
#include <string>

#include "frontend/entry.hpp"
#include "highscores/highscore_file.hpp"
#include "support/fixture.hpp"
#include "support/work_dir.hpp"

namespace zwerpel::testing {
namespace {

const std::filesystem::path kShipped = std::filesystem::path(ZWERPEL_SOURCE_DIR) / "data" / "ZWERPEL.HS";

class ShippedTableTest : public HeadlessTest {
protected:
    // Both tests write their copy of the table under a relative name, so loading and saving work
    // on that copy and not on the file in the source tree.
    ScopedWorkDir dir;
};

TEST_F(ShippedTableTest, IsAFullSortedTableThatAFirstGameCanEnter) {
    const std::string bytes = read_file(kShipped.string());
    ASSERT_EQ(bytes.size(), 114u) << kShipped;
    write_file("ZWERPEL.HS", bytes);

    load_high_scores();
    ASSERT_EQ(FileErrorCode, 0);
    EXPECT_EQ(LastError, 0);
    // Ranks count from 1. The comparison is strict, so two equal scores fail as well as a wrong
    // order.
    for (int rank = 1; rank <= 6; ++rank) {
        const HighScoreEntry& entry = HighScoreTable[rank];
        EXPECT_NE(entry.name, kPlaceholderName) << "rank " << rank;
        EXPECT_NE(entry.name[0], ' ') << "rank " << rank;
        for (const char ch : entry.name) EXPECT_TRUE(ch >= 32 && ch <= 126) << "rank " << rank;
        if (rank > 1) {
            EXPECT_LT(entry.score, HighScoreTable[rank - 1].score) << "rank " << rank;
        }
    }
    // The lowest rank must hold 1 to 100 points, which keeps the table within reach of a beginner.
    EXPECT_GT(HighScoreTable[6].score, 0);
    EXPECT_LE(HighScoreTable[6].score, 100);

    // Saving what was just loaded must give back the same bytes, so a difference in padding or
    // layout shows up here too.
    save_high_scores();
    EXPECT_EQ(LastError, 0);
    EXPECT_EQ(read_file("ZWERPEL.HS"), bytes);
}

TEST_F(ShippedTableTest, MenuChoiceThreeShowsItAndLeavesTheFileAsItWas) {
    const std::string bytes = read_file(kShipped.string());
    write_file("ZWERPEL.HS", bytes);
    headless::reset(tick_start_ns(5000));
    std::string rank_one_row;
    // The row is picked up while the heading is on screen, because the program has moved on by the
    // time run_program is left.
    headless::on_present([&](const ScreenModel&) {
        if (headless::text_at(11, 31, 14) == "HOOGSTE SCORES") rank_one_row = headless::text_at(14, 26, 29);
    });
    headless::press(" ", after_seconds(1));  // title
    headless::press("3", after_seconds(2));  // menu
    headless::press("a", after_seconds(3));  // closes the table
    headless::press("9", after_seconds(4));
    EXPECT_THROW(run_program(), headless::ProgramEnded);
    // The hook refers to a local string and must be gone before the test returns.
    headless::on_present(nullptr);
    EXPECT_EQ(rank_one_row, " 1.  Kees Kronkel         500");
    EXPECT_EQ(read_file("ZWERPEL.HS"), bytes);
}

}  // namespace
}  // namespace zwerpel::testing
