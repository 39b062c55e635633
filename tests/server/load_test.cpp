// zwerpel-server under load and faults, as a process: 200 clients at once,
// a SIGKILL in the middle of a flood of submissions, a database that cannot
// grow, clients that never read or never finish their request.
#include <gtest/gtest.h>
#include <poll.h>
#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "server/api.hpp"
#include "support/demos.hpp"
#include "support/http_client.hpp"
#include "support/postgres.hpp"
#include "support/server_process.hpp"
#include "support/work_dir.hpp"

namespace zwerpel::server {
namespace {

using namespace zwerpel::testing;
using nlohmann::json;

using testing::Backend;

// Long enough for hundreds of replays queued on a loaded machine.
constexpr int kPatientSeconds = 600;

// The options that lift the per-address limits: every client here is 127.0.0.1.
const std::vector<std::string> kOneAddressMany = {"--submissions-per-minute", "0", "--requests-per-minute", "0",
                                                  "--connections-per-address", "2000"};

std::string submission(const std::string& name, const std::vector<std::uint8_t>& demo) {
    return json{{"name", name}, {"demo", encode_base64(demo)}}.dump();
}

std::optional<HttpReply> submit(int port, const std::string& name) {
    // The name goes into the demo as well, so each name makes a different demo. Equal demos would
    // be answered 200 with the id already stored, and the tests here count 201s.
    const std::string body = submission(name, demo_named(name));
    return http_raw(port,
                    "POST /api/scores HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Type: "
                    "application/json\r\nContent-Length: " +
                        std::to_string(body.size()) + "\r\n\r\n" + body,
                    kPatientSeconds);
}

std::set<long> listed_ids(int port) {
    std::set<long> ids;
    // A list holds at most 1000 rows here, so a test that stores more would take the rest for
    // lost. Any failure gives an empty set.
    const auto reply = http_get(port, "/api/scores?limit=1000");
    if (reply && reply->status == 200)
        for (const auto& entry : json::parse(reply->body)) ids.insert(entry["id"].get<long>());
    return ids;
}

class LoadTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        std::filesystem::create_directory(dir_.path() / "site");
        write_file((dir_.path() / "site" / "index.html").string(), "page");
        // At 8 MiB the file is far larger than the small receive buffer of a client that does not
        // read, so its answer gets stuck halfway.
        write_file((dir_.path() / "site" / "big.data").string(), std::string(8 << 20, 'z'));
        db_ = (dir_.path() / "scores.sqlite").string();
        if (GetParam() == Backend::Postgres) {
            if (!PostgresServer::available()) GTEST_SKIP() << "PostgreSQL's binaries are absent: not tested";
            std::string why;
            auto* postgres = shared_postgres(why);
            ASSERT_NE(postgres, nullptr) << why;
            db_ = postgres->new_database();
        }
        recorded_game();  // recorded before any thread needs it
    }
    std::unique_ptr<ServerProcess> start(std::vector<std::string> options = {}, rlim_t file_size_limit = 0) {
        // Unlike the API tests, no limit is lifted here. A test that sends much from the one
        // address has to pass kOneAddressMany or its own options.
        options.insert(options.begin(), {"--db", db_});
        return std::make_unique<ServerProcess>(ZWERPEL_SERVER_PROGRAM, options, (dir_.path() / "site").string(),
                                               (dir_.path() / "server.log").string(), file_size_limit);
    }

    ScopedTempDir dir_;
    std::string db_;
};

TEST_P(LoadTest, TwoHundredClientsAtOnceSubmitAndReadAndEachGetsItsAnswer) {
    auto server = start(kOneAddressMany);
    const int port = server->port();
    constexpr int kClients = 200;
    // The vectors have their full size before a thread starts, and each thread writes only its own
    // element. That needs no lock, as long as nothing is read before the joins.
    std::vector<int> submitted(kClients), read(kClients);
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i) {
        // The index is captured by value, because the loop moves on while the thread runs.
        clients.emplace_back([&, i] {
            const auto added = submit(port, "Speler " + std::to_string(i));
            // A missing answer is kept as 0, which is no HTTP status, so the checks below report
            // it as a failure of that client.
            submitted[static_cast<std::size_t>(i)] = added ? added->status : 0;
            const auto list = http_get(port, "/api/scores");
            read[static_cast<std::size_t>(i)] = list ? list->status : 0;
        });
    }
    for (auto& client : clients) client.join();
    for (int i = 0; i < kClients; ++i) {
        EXPECT_EQ(submitted[static_cast<std::size_t>(i)], 201) << "client " << i;
        EXPECT_EQ(read[static_cast<std::size_t>(i)], 200) << "client " << i;
    }
    // Ids are gathered in a set, so 200 of them means that no two clients were given the same row.
    EXPECT_EQ(listed_ids(port).size(), static_cast<std::size_t>(kClients));
    EXPECT_TRUE(server->running());
}

TEST_P(LoadTest, KilledInAFloodOfSubmissionsItKeepsEveryScoreItAnswered) {
    auto server = start(kOneAddressMany);
    const int port = server->port();
    std::mutex mutex;
    std::condition_variable answered_more;
    std::set<long> answered;
    std::atomic<bool> killed{false};
    std::vector<std::thread> flood;
    for (int t = 0; t < 8; ++t) {
        flood.emplace_back([&, t] {
            // The thread number and the counter together make every name in the flood unique, so
            // each submission is a new score.
            for (int n = 0; !killed; ++n) {
                const auto reply = submit(port, "F" + std::to_string(t) + "-" + std::to_string(n));
                if (!reply) continue;  // cut off by the kill
                if (reply->status != 201) continue;
                // The set is shared by the eight threads and the waiting test, so it is changed
                // and counted under the mutex only, until the threads have been joined.
                const std::lock_guard lock(mutex);
                answered.insert(json::parse(reply->body)["id"].get<long>());
                answered_more.notify_all();
            }
        });
    }
    {
        std::unique_lock lock(mutex);
        // The wait gives up the mutex while it sleeps, so the threads can go on adding ids. If it
        // runs out of time instead, the count after the joins fails the test.
        answered_more.wait_for(lock, std::chrono::seconds(kPatientSeconds), [&] { return answered.size() >= 40; });
    }
    // The kill comes before the flag, so submissions are still under way when the server dies. The
    // other way round the flood could run dry first.
    server->kill_hard();
    killed = true;
    for (auto& client : flood) client.join();
    ASSERT_GE(answered.size(), 40u);

    if (GetParam() == Backend::Sqlite) {
        // Nothing half written: the file is whole.
        sqlite3* db = nullptr;
        // The file is checked before a new server touches it, so the result speaks for what the
        // killed process left behind. SQLite itself recovers from a leftover journal when it
        // reads.
        ASSERT_EQ(sqlite3_open(db_.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* check = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr);
        // The check answers with a single row \"ok\" for a sound file, and otherwise with rows
        // that describe the damage.
        ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
        // The statement has to go first, since sqlite3_close refuses to close a connection that
        // still has one.
        sqlite3_finalize(check);
        sqlite3_close(db);
    }
    auto again = start(kOneAddressMany);
    const auto kept = listed_ids(again->port());
    // There may be more rows than answers: a score can be stored just before the kill cuts off its
    // reply. So the test asks only that each answered id is there, not that the sets are equal.
    for (const long id : answered) EXPECT_TRUE(kept.contains(id)) << "score " << id << " was answered, then lost";
}

TEST_P(LoadTest, ClientsThatNeverReadOrNeverFinishAreClosedAndOthersServedMeanwhile) {
    // The test holds 300 connections open from one address, hence the raised limit. The timeout of
    // 2 seconds keeps the wait for their end short.
    auto server = start({"--connections-per-address", "2000", "--requests-per-minute", "0", "--timeout", "2"});
    const int port = server->port();
    std::vector<int> unread, unfinished;
    auto connect_one = [&](const std::string& request, std::vector<int>& into) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A small receive window, so a big answer is left unread in the server.
        const int small = 4096;
        // The buffer is set before connecting, because the window is agreed on while the
        // connection is made.
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
        into.push_back(fd);
    };
    for (int i = 0; i < 150; ++i) connect_one("GET /big.data HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", unread);
    // The request breaks off inside its Host line and lacks the blank line that ends the headers,
    // so the server has to go on waiting for the rest.
    for (int i = 0; i < 150; ++i) connect_one("GET /index.html HTTP/1.1\r\nHost: 12", unfinished);
    // An ordinary client must get its page while the 300 stuck connections are still there.
    const auto served = http_get(port, "/index.html");
    ASSERT_TRUE(served);
    EXPECT_EQ(served->status, 200);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kPatientSeconds);
    // A request never finished is closed once silent past the timeout: the
    // client sees the server's end of the connection.
    std::size_t closed = 0;
    for (const int fd : unfinished) {
        for (;;) {
            // POLLRDHUP reports that the other side has stopped sending, without reading anything.
            // Each poll lasts at most 100 ms, so the deadline is looked at again between them.
            pollfd p{fd, POLLRDHUP, 0};
            if (poll(&p, 1, 100) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) {
                ++closed;
                break;
            }
            if (std::chrono::steady_clock::now() > deadline) break;
        }
        close(fd);
    }
    EXPECT_EQ(closed, unfinished.size());
    // An answer never read is given up once no byte of it moved past the
    // timeout (the client cannot see that: the server's close waits behind
    // the bytes it never read); the server logs each one.
    auto given_up = [&] {
        // The server is still writing its log, so every call reads it afresh.
        const std::string log = server->log();
        std::size_t count = 0;
        // An entry counts when the nine characters before its line break are \"timed out\"; a big
        // answer that went through has the same start but another end.
        for (auto at = log.find("\"/big.data\" 200"); at != std::string::npos; at = log.find("\"/big.data\" 200", at + 1))
            if (log.compare(log.find('\n', at) - 9, 9, "timed out") == 0) ++count;
        return count;
    };
    while (given_up() < unread.size() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(given_up(), unread.size());
    // These stay open until the count is done. Closed earlier, the connections would have ended by
    // the client's doing and not by the timeout.
    for (const int fd : unread) close(fd);
    EXPECT_TRUE(server->running());
}

TEST(FullDisk, ADatabaseThatCannotGrowRefusesScoresAndTheServerServesOn) {
    ScopedTempDir dir;
    std::filesystem::create_directory(dir.path() / "site");
    write_file((dir.path() / "site" / "index.html").string(), "page");
    const std::string db = (dir.path() / "scores.sqlite").string();
    // The file size limit stands in for a full disk: every write past it fails.
    ServerProcess server(ZWERPEL_SERVER_PROGRAM, {"--db", db, "--submissions-per-minute", "0"},
                         (dir.path() / "site").string(), (dir.path() / "server.log").string(), 96 * 1024);
    std::set<long> stored;
    int refused = 0;
    // Three refusals are wanted, so the server is seen to go on answering after the first. The 400
    // is an upper bound, in case the limit of 96 KiB is not reached.
    for (int n = 0; n < 400 && refused < 3; ++n) {
        const auto reply = submit(server.port(), "Vol " + std::to_string(n));
        ASSERT_TRUE(reply) << "no answer to submission " << n << server.log();
        if (reply->status == 201) {
            // A score accepted between two refusals is counted as well, since the refusals need
            // not follow each other.
            stored.insert(json::parse(reply->body)["id"].get<long>());
            continue;
        }
        EXPECT_EQ(reply->status, 503) << reply->body;
        EXPECT_EQ(reply->body.find('\n'), reply->body.size() - 1);
        ++refused;
    }
    EXPECT_FALSE(stored.empty());
    EXPECT_EQ(refused, 3) << "the database never filled up";
    ASSERT_TRUE(server.running()) << server.log();
    // Here the sets must be equal: an accepted score may not be missing, and a refused one may not
    // turn up.
    EXPECT_EQ(listed_ids(server.port()), stored);
    const auto page = http_get(server.port(), "/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
}

INSTANTIATE_TEST_SUITE_P(Backends, LoadTest, testing::kBothBackends, testing::backend_name);

}  // namespace
}  // namespace zwerpel::server
