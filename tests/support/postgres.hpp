// A real PostgreSQL server for one test binary: Debian's postgresql-15
// binaries run initdb and pg_ctl in a temporary folder, the server listening
// on a Unix socket in that folder only (no TCP port). PostgreSQL refuses to
// run as root, so under root they run as `nobody`, who owns the folder.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <libpq-fe.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/work_dir.hpp"

namespace zwerpel::testing {

class PostgresServer {
public:
    // Where Debian puts the binaries; ZWERPEL_PG_BIN names another folder.
    static std::string bin_dir() {
        const char* bin = std::getenv("ZWERPEL_PG_BIN");
        return bin != nullptr ? bin : "/usr/lib/postgresql/15/bin";
    }
    static bool available() { return access((bin_dir() + "/initdb").c_str(), X_OK) == 0; }

    PostgresServer() {
        const auto root = dir_.path();
        std::filesystem::permissions(root, std::filesystem::perms::owner_all | std::filesystem::perms::group_exec |
                                               std::filesystem::perms::others_exec);
        std::filesystem::create_directory(root / "sock");
        if (getuid() == 0) {
            for (const auto& p : {root, root / "sock"})
                if (chown(p.c_str(), kNobody, kNobody) != 0) throw std::runtime_error("chown failed");
        }
        data_ = (root / "data").string();
        socket_ = (root / "sock").string();
        log_ = (root / "server.log").string();
        run({bin_dir() + "/initdb", "-D", data_, "-U", "zwerpel", "-A", "trust", "--no-sync", "-E", "UTF8",
             "--locale=C"},
            (root / "initdb.log").string());
        run({bin_dir() + "/pg_ctl", "-D", data_, "-l", log_, "-w", "-t", "120", "-o",
             "-c listen_addresses='' -k " + socket_ + " -p 5432 -c fsync=off", "start"},
            (root / "pg_ctl.log").string());
        started_ = true;
    }
    ~PostgresServer() {
        if (started_) {
            try {
                run({bin_dir() + "/pg_ctl", "-D", data_, "-m", "immediate", "-w", "stop"},
                    (dir_.path() / "stop.log").string());
            } catch (...) {
            }
        }
    }
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    std::string address(const std::string& database) const {
        return "postgresql:///" + database + "?host=" + socket_ + "&port=5432&user=zwerpel";
    }

    // A new, empty database of its own for one test.
    std::string new_database() {
        static std::atomic<int> count{0};
        const std::string name = "test" + std::to_string(getpid()) + "_" + std::to_string(++count);
        PGconn* c = PQconnectdb(address("postgres").c_str());
        if (PQstatus(c) != CONNECTION_OK) {
            const std::string why = PQerrorMessage(c);
            PQfinish(c);
            throw std::runtime_error("PostgreSQL: " + why);
        }
        PGresult* r = PQexec(c, ("CREATE DATABASE " + name).c_str());
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        const std::string why = PQresultErrorMessage(r);
        PQclear(r);
        PQfinish(c);
        if (!ok) throw std::runtime_error("PostgreSQL: " + why);
        return address(name);
    }

private:
    static constexpr uid_t kNobody = 65534;

    // Runs a program (as nobody under root), its output to `log`; throws
    // with the log's end when it fails.
    static void run(const std::vector<std::string>& argv, const std::string& log) {
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            if (getuid() == 0) {
                if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(126);
            }
            const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out >= 0) {
                dup2(out, 1);
                dup2(out, 2);
            }
            execv(args[0], args.data());
            _exit(127);
        }
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            throw std::runtime_error(argv[0] + " failed: " + read_file(log));
    }

    ScopedTempDir dir_;
    std::string data_, socket_, log_;
    bool started_ = false;
};

// The one server of this test binary, started at its first use and stopped
// when the binary ends; nullptr (with the reason in `why`) where PostgreSQL
// is not installed or does not start.
inline PostgresServer* shared_postgres(std::string& why) {
    static std::unique_ptr<PostgresServer> server;
    static std::string failure;
    static bool tried = false;
    if (!tried) {
        tried = true;
        if (!PostgresServer::available()) {
            failure = "PostgreSQL's binaries are not in " + PostgresServer::bin_dir() +
                      " (Debian's postgresql-15): the PostgreSQL back end is not tested";
        } else {
            try {
                server = std::make_unique<PostgresServer>();
            } catch (const std::exception& error) {
                failure = error.what();
            }
        }
    }
    why = failure;
    return server.get();
}

// The two stores every server test runs against, and their names in the
// tests' names: INSTANTIATE_TEST_SUITE_P(Backends, T, kBothBackends, backend_name).
enum class Backend { Sqlite, Postgres };
inline const auto kBothBackends = ::testing::Values(Backend::Sqlite, Backend::Postgres);
inline std::string backend_name(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
}

}  // namespace zwerpel::testing
