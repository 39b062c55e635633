// The world table's API as a client meets it: zwerpel-server started as a
// process, talked to over loopback, against both back ends. Demos are real
// games played by the headless platform with the recorder on; forged ones
// are copies changed where it matters.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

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

// The JSON library escapes quotes and control characters in the name, but by default it throws on
// text that is not UTF-8. A test that needs malformed JSON or bad bytes has to write its body by
// hand.
std::string submission(const std::string& name, const std::vector<std::uint8_t>& demo) {
    return json{{"name", name}, {"demo", encode_base64(demo)}}.dump();
}

// A refusal is one line that says why.
void expect_one_line(const HttpReply& reply) {
    // A failed ASSERT leaves only this helper, not the test that called it. It must come first,
    // because back() on an empty string is undefined.
    ASSERT_FALSE(reply.body.empty());
    EXPECT_EQ(reply.body.back(), '\n') << reply.body;
    // The first line break must also be the last character, so a second line anywhere in the
    // answer fails here.
    EXPECT_EQ(reply.body.find('\n'), reply.body.size() - 1) << reply.body;
    EXPECT_EQ(reply.headers.at("content-type"), "text/plain; charset=utf-8");
}

// Each test runs once for each back end, with its own directory and its own database, so a test
// may count on an empty table at its start.
class ApiTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        std::filesystem::create_directory(dir_.path() / "site");
        write_file((dir_.path() / "site" / "index.html").string(), "page");
        db_ = (dir_.path() / "scores.sqlite").string();
        if (GetParam() == Backend::Postgres) {
            // Skipping or failing an ASSERT inside SetUp also keeps the test body from running, so
            // no test starts a server with a database that was not set up.
            if (!PostgresServer::available()) GTEST_SKIP() << "PostgreSQL's binaries are absent: not tested";
            std::string why;
            auto* postgres = shared_postgres(why);
            ASSERT_NE(postgres, nullptr) << why;
            db_ = postgres->new_database();
        }
    }
    std::unique_ptr<ServerProcess> start(std::vector<std::string> options = {}) {
        // No limit on submissions unless the test sets one.
        options.insert(options.begin(), {"--db", db_, "--submissions-per-minute", "0"});
        // The server keeps its database and log under names fixed by the fixture. A second start
        // within one test therefore meets the scores the first one stored.
        return std::make_unique<ServerProcess>(ZWERPEL_SERVER_PROGRAM, options, (dir_.path() / "site").string(),
                                               (dir_.path() / "server.log").string());
    }
    json table(int port) {
        const auto reply = http_get(port, "/api/scores?limit=1000");
        // An ASSERT cannot be used in a function that returns a value, so a missing reply is noted
        // as a failure and an empty array handed back.
        EXPECT_TRUE(reply && reply->status == 200);
        return reply ? json::parse(reply->body) : json::array();
    }

    ScopedTempDir dir_;
    std::string db_;
};

TEST_P(ApiTest, AProvenScoreIsStoredRankedListedAndItsDemoGivenBack) {
    auto server = start();
    const int port = server->port();
    EXPECT_EQ(table(port), json::array());

    const auto demo = demo_named("Speler");
    // The quote, semicolon and dashes mean something in SQL. They must be stored and returned as
    // plain text, which the checks on the name below confirm.
    const auto added = http_post(port, "/api/scores", submission("Zwerp'; --", demo));
    ASSERT_TRUE(added);
    ASSERT_EQ(added->status, 201) << added->body << server->log();
    const json answer = json::parse(added->body);
    EXPECT_EQ(answer["rank"], 1);
    // The submission carries no score field, only a name and a demo, so the score in the answer
    // has to come from the demo.
    EXPECT_EQ(answer["score"], recorded_game().score);
    EXPECT_EQ(answer["name"], "Zwerp'; --");

    const json list = table(port);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["name"], "Zwerp'; --");
    EXPECT_EQ(list[0]["score"], recorded_game().score);
    EXPECT_EQ(list[0]["rank"], 1);
    EXPECT_EQ(list[0]["id"], answer["id"]);
    // The whole date must match, to the second and with the Z of UTC, so both back ends have to
    // give the same form.
    EXPECT_TRUE(std::regex_match(list[0]["date"].get<std::string>(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));

    const auto watched = http_get(port, "/api/scores/" + std::to_string(answer["id"].get<long>()) + "/demo");
    ASSERT_TRUE(watched);
    EXPECT_EQ(watched->status, 200);
    // The demo must come back byte for byte, not merely as an equal game, so the bytes are
    // compared as one string.
    EXPECT_EQ(watched->body, std::string(demo.begin(), demo.end()));

    // The same demo again: found, not stored twice.
    const auto again = http_post(port, "/api/scores", submission("Ander", demo));
    ASSERT_TRUE(again);
    // The name differs this time but the demo does not. It is the demo that decides: the answer is
    // 200 instead of 201 and carries the first id.
    EXPECT_EQ(again->status, 200);
    EXPECT_EQ(json::parse(again->body)["id"], answer["id"]);
    EXPECT_EQ(table(port).size(), 1u);

    // A second game of the same score ranks after the first.
    const auto second = http_post(port, "/api/scores", submission("Tweede", demo_named("Tweede")));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->status, 201);
    EXPECT_EQ(json::parse(second->body)["rank"], 2);

    // Kept across a restart.
    server.reset();
    auto again_server = start();
    // Both rows can only come from the database, since this process has received no submission.
    EXPECT_EQ(table(again_server->port()).size(), 2u);
}

TEST_P(ApiTest, AGameRecordedInTheTerminalIsAcceptedWithItsScore) {
    auto server = start();
    const std::string bytes = read_file(std::string(ZWERPEL_SOURCE_DIR) + "/drive/terminal_game.zdm");
    std::string why;
    // The file is read here just to learn the score it claims. The bytes sent to the server are
    // the file's own, not a demo written anew.
    const auto demo = demo::read_demo(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), why);
    ASSERT_TRUE(demo) << why;
    const auto added = http_post(server->port(), "/api/scores",
                                 submission("Terminal", std::vector<std::uint8_t>(bytes.begin(), bytes.end())));
    ASSERT_TRUE(added);
    ASSERT_EQ(added->status, 201) << added->body;
    EXPECT_EQ(json::parse(added->body)["score"], demo->score);
}

TEST_P(ApiTest, ForgedDemosAreRefusedWithTheirReasonAndNothingIsStored) {
    auto server = start();
    const int port = server->port();
    struct Forgery {
        const char* what;
        void (*change)(demo::Demo&);
        // An empty reason is found in any text, so those cases check the status and the single
        // line but not the wording.
        const char* reason;  // a part of the answer's line
    };
    const Forgery forgeries[] = {
        {"a raised score", [](demo::Demo& d) { d.score += 1000; }, "punten, niet met de"},
        {"another seed", [](demo::Demo& d) { d.seeds[0] += 1; }, ""},
        {"a changed key",
         [](demo::Demo& d) {
             // The keys are strings and are compared as such. The first one in the range is
             // changed and the loop stops, so the forgery differs from the real game in a single
             // key.
             for (auto& key : d.keys)
                 if (key.key >= "1" && key.key <= "9") {
                     // A \"1\" becomes \"2\" and anything else becomes \"1\", so the key is sure
                     // to change.
                     key.key = key.key == "1" ? "2" : "1";
                     break;
                 }
         },
         ""},
        {"cut short", [](demo::Demo& d) { d.keys.resize(d.keys.size() / 2); }, ""},
        {"another version", [](demo::Demo& d) { d.program_version = "0.1"; }, "ZWERPEL 0.1"},
        {"broken off", [](demo::Demo& d) { d.end = demo::DemoEnd::BrokenOff; }, "afgebroken"},
    };
    for (const auto& forgery : forgeries) {
        // Every forgery starts from a fresh copy, so one change cannot carry over into the next
        // case and hide which of them was refused.
        demo::Demo forged = recorded_game();
        forgery.change(forged);
        const auto reply = http_post(port, "/api/scores", submission("Vals", demo_file(forged)));
        ASSERT_TRUE(reply) << forgery.what;
        EXPECT_EQ(reply->status, 422) << forgery.what << ": " << reply->body;
        expect_one_line(*reply);
        EXPECT_NE(reply->body.find(forgery.reason), std::string::npos) << forgery.what << ": " << reply->body;
    }
    // A demo's bytes damaged anywhere.
    auto damaged = demo_named("Kapot");
    // Flipping one bit with XOR changes the byte whatever it held, where writing a fixed value
    // might leave it as it was.
    damaged[damaged.size() / 2] ^= 0x40;
    const auto reply = http_post(port, "/api/scores", submission("Kapot", damaged));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 422) << reply->body;
    expect_one_line(*reply);
    EXPECT_EQ(table(port), json::array());
}

TEST_P(ApiTest, BadRequestsGetTheirOneLineAndChangeNothing) {
    auto server = start();
    const int port = server->port();
    const std::string demo = encode_base64(demo_named("Goed"));
    // Ten bytes over the limit is enough to be refused, and keeps the test close to the boundary.
    const std::string big(kMaxBodyBytes + 10, 'x');
    struct Case {
        const char* what;
        std::string request;  // without the Host and Connection lines
        int status;
    };
    // The length is taken from the body itself, so these cases fail for what they contain and not
    // for a wrong Content-Length.
    auto post = [](const std::string& body) {
        return "POST /api/scores HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body;
    };
    // Status 400 stands for a body that cannot be read as a JSON object, 422 for a readable one
    // whose name or demo is not acceptable. The bytes C3 28 are not UTF-8, as 28 cannot continue
    // C3. The doubled backslashes reach the server as JSON escapes, so the control byte is a fault
    // of the name, not of the JSON. The long name has 16 characters, one too many.
    const Case cases[] = {
        {"broken JSON", post("{\"name\": \"A\", \"demo\": "), 400},
        {"not UTF-8", post("{\"name\": \"\xC3\x28\", \"demo\": \"" + demo + "\"}"), 400},
        {"not an object", post("[\"A\", \"" + demo + "\"]"), 400},
        {"nested deep", post(std::string(10000, '[') + std::string(10000, ']')), 400},
        {"a name with a control byte", post("{\"name\": \"A\\u0007B\", \"demo\": \"" + demo + "\"}"), 422},
        {"a name with a line break", post("{\"name\": \"A\\nB\", \"demo\": \"" + demo + "\"}"), 422},
        {"a name past 15 characters", post("{\"name\": \"ABCDEFGHIJKLMNOP\", \"demo\": \"" + demo + "\"}"), 422},
        {"a name code page 437 lacks", post("{\"name\": \"A\xE2\x82\xAC\", \"demo\": \"" + demo + "\"}"), 422},
        {"a blank name", post("{\"name\": \"   \", \"demo\": \"" + demo + "\"}"), 422},
        {"a demo not base64", post("{\"name\": \"A\", \"demo\": \"@@@@\"}"), 422},
        {"an empty demo", post("{\"name\": \"A\", \"demo\": \"\"}"), 422},
        {"a body past the limit", post(big), 413},
        {"a body past the limit, chunked",
         "POST /api/scores HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n" + [&] {
             std::string chunks;
             // Each chunk is half of the big body, and four of them make twice its size. No length
             // is announced, so the server has to add up the chunks as they come.
             for (int i = 0; i < 4; ++i) {
                 char size[32];
                 std::snprintf(size, sizeof size, "%zx\r\n", big.size() / 2);
                 chunks += size + big.substr(0, big.size() / 2) + "\r\n";
             }
             return chunks + "0\r\n\r\n";
         }(),
         413},
        {"an unknown part of the API", "GET /api/players HTTP/1.1\r\n\r\n", 404},
        {"a demo that is not there", "GET /api/scores/999/demo HTTP/1.1\r\n\r\n", 404},
        {"a demo id that is not a number", "GET /api/scores/1%20OR%201=1/demo HTTP/1.1\r\n\r\n", 404},
        {"a list of none", "GET /api/scores?limit=0 HTTP/1.1\r\n\r\n", 400},
        {"a list too long", "GET /api/scores?limit=100000 HTTP/1.1\r\n\r\n", 400},
        {"another method", "DELETE /api/scores HTTP/1.1\r\n\r\n", 405},
        // Answered before the body, which never comes.
        {"a body for the site", "POST /index.html HTTP/1.1\r\nContent-Length: 100000000\r\n\r\n", 405},
    };
    for (const auto& c : cases) {
        // The two lines go in right after the request line, past its first line break. HTTP/1.1
        // demands a Host, and the close asks the server to end the connection after its answer.
        std::string request = c.request;
        request.insert(request.find("\r\n") + 2, "Host: 127.0.0.1\r\nConnection: close\r\n");
        const auto reply = http_raw(port, request);
        ASSERT_TRUE(reply) << c.what;
        EXPECT_EQ(reply->status, c.status) << c.what << ": " << reply->body;
        expect_one_line(*reply);
    }
    EXPECT_EQ(table(port), json::array());
    // The refusals must not have cost the server its life, least of all the deep nesting or the
    // oversized bodies.
    EXPECT_TRUE(server->running());
}

TEST_P(ApiTest, TooManyRequestsFromOneAddressAreAnswered429) {
    // start puts its own 0 for this option in front, so the test depends on the later value, 2,
    // being the one that counts.
    auto server = start({"--submissions-per-minute", "2"});
    const int port = server->port();
    // An empty object is refused with 400 but still counts as a submission. The limit is reached
    // without replaying a game: two answers of 400, then 429.
    const std::string body = "{}";
    for (int i = 0; i < 2; ++i) {
        const auto reply = http_post(port, "/api/scores", body);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 400);
    }
    const auto limited = http_post(port, "/api/scores", body);
    ASSERT_TRUE(limited);
    EXPECT_EQ(limited->status, 429);
    expect_one_line(*limited);
    EXPECT_TRUE(limited->headers.contains("retry-after"));
    // Reading is limited apart from sending.
    const auto list = http_get(port, "/api/scores");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->status, 200);
}

INSTANTIATE_TEST_SUITE_P(Backends, ApiTest, testing::kBothBackends, testing::backend_name);

}  // namespace
}  // namespace zwerpel::server
