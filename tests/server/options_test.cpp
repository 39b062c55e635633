// zwerpel-server's command line: a database password never rides on it.
#include "server/options.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace zwerpel::server {
namespace {

TEST(ServerOptions, APasswordInTheDatabaseAddressIsRefusedOnTheCommandLineAndTakenFromTheEnvironment) {
    struct Case {
        const char* db;
        bool refused;
    };
    const Case cases[] = {
        {"postgresql://zwerpel:geheim@db.example/scores", true},
        {"postgres://zwerpel:geheim@db.example:5432/scores", true},
        {"postgresql://zwerpel@db.example/scores?sslmode=require&password=geheim", true},
        {"postgresql:///scores?password=geheim", true},
        {"postgresql://zwerpel@db.example/scores", false},
        {"postgresql:///scores?host=/run/postgresql", false},
        {"postgresql://zwerpel@[::1]:5432/scores?passfile=/etc/zwerpel/pgpass", false},
        {"/var/lib/zwerpel-server/scores.sqlite", false},
        {"scores:geheim@.sqlite", false},
    };
    unsetenv("ZWERPEL_SERVER_DB");
    for (const Case& c : cases) {
        std::string why;
        const auto options = parse_options({"--db", c.db, "site"}, why);
        EXPECT_EQ(!options.has_value(), c.refused) << c.db;
        if (c.refused) {
            EXPECT_NE(why.find("ZWERPEL_SERVER_DB"), std::string::npos) << why;
        }
    }
    setenv("ZWERPEL_SERVER_DB", "postgresql://zwerpel:geheim@db.example/scores", 1);
    std::string why;
    const auto from_environment = parse_options({"site"}, why);
    ASSERT_TRUE(from_environment.has_value()) << why;
    EXPECT_EQ(from_environment->db, "postgresql://zwerpel:geheim@db.example/scores");
    const auto given = parse_options({"--db", "/tmp/scores.sqlite", "site"}, why);
    ASSERT_TRUE(given.has_value()) << why;
    EXPECT_EQ(given->db, "/tmp/scores.sqlite") << "the command line's choice comes first";
    unsetenv("ZWERPEL_SERVER_DB");
}

}  // namespace
}  // namespace zwerpel::server
