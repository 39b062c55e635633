// The world table's store, each case against both back ends: an SQLite file
// and a real PostgreSQL server started for this binary.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>

#include "server/store/store.hpp"
#include "support/postgres.hpp"
#include "support/work_dir.hpp"

namespace zwerpel::server {
namespace {

using testing::PostgresServer;
using testing::ScopedTempDir;

using testing::Backend;

class StoreTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        if (GetParam() == Backend::Sqlite) {
            where_ = (dir_.path() / "scores.sqlite").string();
            return;
        }
        if (!PostgresServer::available()) GTEST_SKIP() << "PostgreSQL's binaries are absent: not tested";
        std::string why;
        auto* server = testing::shared_postgres(why);
        ASSERT_NE(server, nullptr) << why;
        where_ = server->new_database();
    }
    std::unique_ptr<Store> open() { return open_store(where_); }

    ScopedTempDir dir_;
    std::string where_;
};

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

TEST_P(StoreTest, MadeAtFirstOpenWithTheWholeSchemaAndKeptAcrossOpens) {
    {
        auto store = open();
        EXPECT_EQ(store->schema_version(), static_cast<int>(migrations().size()));
        EXPECT_TRUE(store->best(10).empty());
        store->add("EERSTE", 120, bytes_of("demo one"), 1700000000);
    }
    auto again = open();
    EXPECT_EQ(again->schema_version(), static_cast<int>(migrations().size()));
    const auto best = again->best(10);
    ASSERT_EQ(best.size(), 1u);
    EXPECT_EQ(best[0].name, "EERSTE");
    EXPECT_EQ(best[0].score, 120);
    EXPECT_EQ(best[0].date, 1700000000);
}

TEST_P(StoreTest, RanksByScoreThenByArrivalAndListsTheBestFirst) {
    auto store = open();
    struct Case {
        const char* name;
        std::int32_t score;
        std::int64_t rank_when_added;
    };
    const Case cases[] = {{"A", 100, 1}, {"B", 300, 1}, {"C", 100, 3}, {"D", 200, 2}, {"E", 300, 2}, {"F", 0, 6}};
    for (const auto& c : cases) {
        const auto added = store->add(c.name, c.score, bytes_of(std::string("demo ") + c.name), 1);
        EXPECT_TRUE(added.stored) << c.name;
        EXPECT_EQ(added.entry.rank, c.rank_when_added) << c.name;
    }
    std::string order;
    for (const auto& entry : store->best(100)) {
        order += entry.name;
        EXPECT_EQ(entry.rank, static_cast<std::int64_t>(order.size()));
    }
    EXPECT_EQ(order, "BEDACF");
    EXPECT_EQ(store->best(2).size(), 2u);
}

TEST_P(StoreTest, GivesBackEachDemoByteForByteAndNothingForAnUnknownId) {
    auto store = open();
    std::vector<std::uint8_t> all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<std::uint8_t>(b));
    const auto added = store->add("BYTES", 5, all, 1);
    EXPECT_EQ(store->demo(added.entry.id), all);
    EXPECT_EQ(store->demo(added.entry.id + 1000), std::nullopt);
}

TEST_P(StoreTest, TheSameDemoTwiceIsStoredOnce) {
    auto store = open();
    const auto first = store->add("EEN", 50, bytes_of("the same demo"), 1);
    const auto second = store->add("ANDER", 50, bytes_of("the same demo"), 2);
    EXPECT_TRUE(first.stored);
    EXPECT_FALSE(second.stored);
    EXPECT_EQ(second.entry.id, first.entry.id);
    EXPECT_EQ(second.entry.name, "EEN");
    EXPECT_EQ(store->best(10).size(), 1u);
}

TEST_P(StoreTest, NamesAreDataNeverStatements) {
    auto store = open();
    const std::vector<std::string> names = {"x'); DROP TABLE scores;--", "\"quoted\" \\ $1 ?", "Ünïcødé ╔═╗ ♥"};
    for (const auto& name : names) store->add(name, 7, bytes_of("demo of " + name), 1);
    const auto best = store->best(10);
    ASSERT_EQ(best.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(best[i].name, names[i]);
}

TEST_P(StoreTest, ADatabaseOfANewerSchemaIsRefused) {
    // A later server migrated this database further than this one knows.
    auto store = open();
    const int current = store->schema_version();
    store.reset();
    {
        // Raise the recorded version through the back end's own client API.
        // SQLite and PostgreSQL both take this statement as it is.
        const std::string sql = "UPDATE schema_version SET version = " + std::to_string(current + 1);
        if (GetParam() == Backend::Sqlite) {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(where_.c_str(), &db), SQLITE_OK);
            EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        } else {
            PGconn* c = PQconnectdb(where_.c_str());
            PQclear(PQexec(c, sql.c_str()));
            PQfinish(c);
        }
    }
    EXPECT_THROW(open(), StoreError);
}

TEST(StoreErrors, AFileThatCannotBeMadeIsAStoreError) {
    EXPECT_THROW(open_store("/nonexistent-folder/scores.sqlite"), StoreError);
    EXPECT_THROW(open_store("postgresql:///nothing?host=/nonexistent-folder&connect_timeout=2"), StoreError);
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreTest, testing::kBothBackends, testing::backend_name);

}  // namespace
}  // namespace zwerpel::server
