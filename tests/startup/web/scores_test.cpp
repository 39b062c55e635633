// The page's kept high-score folder: seeded once, then left as the player left it.
#include "startup/web/scores.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/work_dir.hpp"

namespace zwerpel::startup {
namespace {

using testing::read_file;
using testing::ScopedWorkDir;
using testing::write_file;

// Each test runs seed_scores_dir on an empty kept folder and a shipped table of 114 'S' bytes,
// then checks the returned bool and the bytes of ZWERPEL.HS. A table of 'P' bytes stands for the
// player's own, so the letter read back tells whose table survived.
class ScoresDir : public ::testing::Test {
protected:
    ScopedWorkDir work;
    const std::string kept = "kept";
    const std::string shipped = "shipped.hs";

    void SetUp() override {
        std::filesystem::create_directory(kept);
        write_file(shipped, std::string(114, 'S'));
    }
};

TEST_F(ScoresDir, FirstVisitGetsTheShippedTableAndLaterVisitsKeepWhatIsThere) {
    EXPECT_TRUE(seed_scores_dir(kept, shipped));
    EXPECT_EQ(read_file(kept + "/ZWERPEL.HS"), std::string(114, 'S'));

    write_file(kept + "/ZWERPEL.HS", std::string(114, 'P'));  // a game saved a score
    // Same length as the shipped table, so only the content check below can reveal an overwrite.
    EXPECT_FALSE(seed_scores_dir(kept, shipped));
    EXPECT_EQ(read_file(kept + "/ZWERPEL.HS"), std::string(114, 'P'));
}

TEST_F(ScoresDir, ARemovedTableStaysRemoved) {
    seed_scores_dir(kept, shipped);
    std::filesystem::remove(kept + "/ZWERPEL.HS");
    // False although the table is absent: its absence alone must not trigger seeding again.
    EXPECT_FALSE(seed_scores_dir(kept, shipped));
    EXPECT_FALSE(std::filesystem::exists(kept + "/ZWERPEL.HS"));
}

TEST_F(ScoresDir, ATableKeptFromBeforeTheMarkerIsNotOverwritten) {
    write_file(kept + "/ZWERPEL.HS", std::string(114, 'P'));
    // True even though the existing table stays, so the result does not mean that the table was
    // copied.
    EXPECT_TRUE(seed_scores_dir(kept, shipped));
    EXPECT_EQ(read_file(kept + "/ZWERPEL.HS"), std::string(114, 'P'));
}

TEST_F(ScoresDir, WithoutAShippedTableNothingIsInventedAndALaterVisitStillSeeds) {
    std::filesystem::remove(shipped);
    // The result is left unchecked here; only the absence of a table matters.
    seed_scores_dir(kept, shipped);
    EXPECT_FALSE(std::filesystem::exists(kept + "/ZWERPEL.HS"));

    write_file(shipped, std::string(114, 'S'));  // the site's table is back
    // True shows that the visit without a shipped table did not use up the seeding.
    EXPECT_TRUE(seed_scores_dir(kept, shipped));
    EXPECT_EQ(read_file(kept + "/ZWERPEL.HS"), std::string(114, 'S'));
}

}  // namespace
}  // namespace zwerpel::startup
