// The shared back end: a PostgreSQL server through libpq, for several
// servers behind one load balancer. Each server keeps a few connections,
// each with the statements prepared once; a connection that broke is
// re-opened at its next use.
#include <libpq-fe.h>

#include <condition_variable>
#include <cstring>
#include <mutex>

#include "server/store/store.hpp"

namespace zwerpel::server {
namespace {

// One result, freed when it goes.
class Result {
public:
    // Takes ownership of the result. A null one, which libpq gives when it runs out of memory,
    // counts as a failure in Connection::ok().
    explicit Result(PGresult* result) : result_(result) {}
    ~Result() { PQclear(result_); }
    // The source is left null, which PQclear ignores, so the result is freed once.
    Result(Result&& other) noexcept : result_(other.result_) { other.result_ = nullptr; }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    PGresult* get() const { return result_; }
    int rows() const { return PQntuples(result_); }
    // Takes the length from libpq instead of stopping at a NUL.
    std::string text(int row, int column) const {
        return std::string(PQgetvalue(result_, row, column), static_cast<std::size_t>(PQgetlength(result_, row, column)));
    }
    // Parses decimal text, so it suits results asked for in text format, not those of a `binary`
    // run.
    std::int64_t integer(int row, int column) const { return std::stoll(text(row, column)); }
    // The five-character SQLSTATE, or empty when the error did not come from the server.
    std::string state() const {
        const char* code = PQresultErrorField(result_, PG_DIAG_SQLSTATE);
        return code != nullptr ? code : "";
    }

private:
    PGresult* result_;
};

// The first line of libpq's message (it may run over several).
std::string first_line(const char* message) {
    std::string line = message != nullptr ? message : "";
    if (const auto end = line.find('\n'); end != std::string::npos) line.resize(end);
    return "PostgreSQL: " + line;
}

// A statement's name within a connection and its text.
struct Prepared {
    const char* name;
    const char* sql;
};
// The numbered parameters follow the order in which run() sends them: the texts first, then the
// bytes, so the demo has the highest number. "rank" counts the rows ahead of a score, with equal
// scores going to the lower id, which is the order "best" sorts by; change both together. "same"
// compares the demo as well, since different demos may share a digest.
constexpr Prepared kStatements[] = {
    {"insert", "INSERT INTO scores (name, score, created, digest, demo) VALUES ($1, $2, $3, $4, $5) RETURNING id"},
    {"same", "SELECT id, name, score, created FROM scores WHERE digest = $1 AND demo = $2"},
    {"rank", "SELECT COUNT(*) FROM scores WHERE score > $1 OR (score = $1 AND id < $2)"},
    {"best", "SELECT id, name, score, created FROM scores ORDER BY score DESC, id LIMIT $1"},
    {"demo", "SELECT demo FROM scores WHERE id = $1"},
};

// Any two servers that migrate at once take turns on this lock.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(7405517)";

// One session with the server. Except between a failed reopen() and the next one, conn_ is a live
// handle; libpq accepts a null one in PQstatus and PQfinish, so a failed reopen can be tried
// again.
class Connection {
public:
    explicit Connection(const std::string& address) : address_(address) { open(); }
    ~Connection() { PQfinish(conn_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // A statement without parameters; throws unless it succeeded.
    void exec(const std::string& sql) {
        Result result(PQexec(conn_, sql.c_str()));
        check(result);
    }
    Result query(const std::string& sql) {
        Result result(PQexec(conn_, sql.c_str()));
        check(result);
        return result;
    }

    // A prepared statement; text parameters, and byte strings sent as they
    // are. `binary` asks for the result's columns as bytes.
    Result run(const char* name, std::initializer_list<std::string> texts, std::span<const std::uint8_t> bytes = {},
               bool binary = false, bool throw_on_error = true) {
        // Room for eight parameters in one call; the longest here, "insert", uses five.
        const char* values[8];
        int lengths[8];
        int formats[8];
        int count = 0;
        for (const auto& text : texts) {
            // Only pointers are stored; the texts live in the caller's list until the call below
            // has returned.
            values[count] = text.c_str();
            lengths[count] = static_cast<int>(text.size());
            formats[count] = 0;
            ++count;
        }
        static const char empty = 0;
        // The default span has a null pointer and adds no parameter. An empty span with a real
        // pointer does add one, and then points at `empty`, because libpq reads a null pointer as
        // SQL NULL.
        if (bytes.data() != nullptr || !bytes.empty()) {
            values[count] = bytes.empty() ? &empty : reinterpret_cast<const char*>(bytes.data());
            lengths[count] = static_cast<int>(bytes.size());
            formats[count] = 1;
            ++count;
        }
        Result result(PQexecPrepared(conn_, name, count, values, lengths, formats, binary ? 1 : 0));
        // With throw_on_error off the caller gets the failed result and can read its state(), as
        // add() does.
        if (throw_on_error) check(result);
        return result;
    }

    // Naming no parameter types leaves the server to infer them from the columns. A prepared
    // statement belongs to its session, so it must be prepared again after reopen().
    void prepare(const char* name, const char* sql) {
        Result result(PQprepare(conn_, name, sql, 0, nullptr));
        check(result);
    }

    // Tells what libpq learned at its last use of the connection; one the server dropped while
    // idle still looks whole until a statement fails on it.
    bool broken() const { return PQstatus(conn_) != CONNECTION_OK; }
    void reopen() {
        PQfinish(conn_);
        conn_ = nullptr;
        open();
    }
    // A command without rows and a query with rows report success under different codes.
    bool ok(const Result& result) const {
        const auto status = PQresultStatus(result.get());
        return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    }

private:
    void open() {
        conn_ = PQconnectdb(address_.c_str());
        if (PQstatus(conn_) != CONNECTION_OK) {
            // The message is copied first, because PQfinish frees the memory it lies in. Closing
            // here also matters for the constructor: when that throws, the destructor does not
            // run.
            const std::string why = first_line(PQerrorMessage(conn_));
            PQfinish(conn_);
            conn_ = nullptr;
            throw StoreError(why);
        }
        // Notices (such as "relation already exists, skipping") are not errors.
        PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
    }
    void check(const Result& result) const {
        if (!ok(result)) throw StoreError(first_line(PQresultErrorMessage(result.get())));
    }

    std::string address_;
    PGconn* conn_ = nullptr;
};

// A pool of connections shared by the server's threads. opened_ counts those idle and those lent
// out, at most kConnections; mutex_ guards it and idle_, and is not held while a statement runs.
class PostgresStore final : public Store {
public:
    static constexpr int kConnections = 4;

    // The migration goes first, as the statements can be prepared only once their tables exist. A
    // failure here throws, so there is no store without a working database.
    explicit PostgresStore(const std::string& address) : address_(address) {
        auto first = std::make_unique<Connection>(address);
        migrate(*first);
        prepare(*first);
        idle_.push_back(std::move(first));
        opened_ = 1;
    }

    // Stores a demo once and returns its entry with its rank. If the demo is already there, the
    // entry is the stored row, and the name, score and date passed in are not used.
    Added add(const std::string& name, std::int32_t score, std::span<const std::uint8_t> demo,
              std::int64_t date) override {
        return with([&](Connection& c) {
            const std::string digest = std::to_string(demo_digest(demo));
            // Two servers may store the same demo at once: the unique index
            // refuses the second, which then finds the first one's row.
            for (int attempt = 0;; ++attempt) {
                c.exec("BEGIN");
                try {
                    Added added;
                    Result same = c.run("same", {digest}, demo);
                    if (same.rows() > 0) {
                        added.entry = {same.integer(0, 0), 0, same.text(0, 1),
                                       static_cast<std::int32_t>(same.integer(0, 2)), same.integer(0, 3)};
                    } else {
                        // Errors are not thrown here, so that a refusal by the unique index can be
                        // told from other failures.
                        Result inserted = c.run("insert", {name, std::to_string(score), std::to_string(date), digest},
                                                demo, false, false);
                        // After a failed statement the server refuses further ones until the
                        // transaction is rolled back. 23505 is a unique violation: the second
                        // attempt then finds the other server's row through "same". On other
                        // errors, or a second violation, the throw passes through the catch below,
                        // where another ROLLBACK merely draws a notice.
                        if (!c.ok(inserted)) {
                            c.exec("ROLLBACK");
                            if (inserted.state() == "23505" && attempt == 0) continue;
                            throw StoreError(first_line(PQresultErrorMessage(inserted.get())));
                        }
                        added = {true, {inserted.integer(0, 0), 0, name, score, date}};
                    }
                    Result rank = c.run("rank", {std::to_string(added.entry.score), std::to_string(added.entry.id)});
                    // With two higher scores and one equal score of a lower id, three rows are
                    // ahead and the rank is 4.
                    added.entry.rank = rank.integer(0, 0) + 1;
                    c.exec("COMMIT");
                    return added;
                } catch (...) {
                    // The connection goes back to the pool, so it must not stay inside a
                    // transaction. An error of the rollback itself is dropped to let the first one
                    // through.
                    try {
                        if (!c.broken()) c.exec("ROLLBACK");
                    } catch (const StoreError&) {
                    }
                    throw;
                }
            }
        });
    }

    std::vector<Entry> best(int limit) override {
        return with([&](Connection& c) {
            Result rows = c.run("best", {std::to_string(limit)});
            std::vector<Entry> out;
            // The rows come sorted from the top, so the row number gives the rank: row 0 is rank
            // 1.
            for (int row = 0; row < rows.rows(); ++row)
                out.push_back({rows.integer(row, 0), row + 1, rows.text(row, 1),
                               static_cast<std::int32_t>(rows.integer(row, 2)), rows.integer(row, 3)});
            return out;
        });
    }

    std::optional<std::vector<std::uint8_t>> demo(std::int64_t id) override {
        return with([&](Connection& c) -> std::optional<std::vector<std::uint8_t>> {
            // Asks for bytes, since in text format a BYTEA column arrives as an escaped string.
            // The vector below copies them before `rows` frees its memory.
            Result rows = c.run("demo", {std::to_string(id)}, {}, true);
            if (rows.rows() == 0) return std::nullopt;
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(PQgetvalue(rows.get(), 0, 0));
            return std::vector<std::uint8_t>(bytes, bytes + PQgetlength(rows.get(), 0, 0));
        });
    }

    int schema_version() override {
        return with([&](Connection& c) {
            Result rows = c.query("SELECT version FROM schema_version");
            return rows.rows() > 0 ? static_cast<int>(rows.integer(0, 0)) : 0;
        });
    }

private:
    // Brings the schema up to date in one transaction; PostgreSQL rolls back table changes too, so
    // a failed step leaves the old schema and version.
    static void migrate(Connection& c) {
        c.exec("BEGIN");
        try {
            // Taken before the version is read and held until the transaction ends: a second
            // server waits here and then reads the version the first one left.
            c.exec(kMigrationLock);
            c.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
            Result current = c.query("SELECT version FROM schema_version");
            int version = 0;
            if (current.rows() > 0) version = static_cast<int>(current.integer(0, 0));
            else c.exec("INSERT INTO schema_version (version) VALUES (0)");
            const auto& steps = migrations();
            if (version > static_cast<int>(steps.size()))
                throw StoreError("PostgreSQL: the database is of a newer schema (" + std::to_string(version) +
                                 ") than this server knows");
            // The version is the number of steps done: at 2 of 3 steps, the loop runs the one with
            // index 2 and records 3. Steps already released must therefore keep their place in the
            // list.
            for (auto step = static_cast<std::size_t>(version); step < steps.size(); ++step) {
                c.exec(for_dialect(steps[step], "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY", "BYTEA"));
                c.exec("UPDATE schema_version SET version = " + std::to_string(step + 1));
            }
            c.exec("COMMIT");
        } catch (...) {
            if (!c.broken()) {
                try {
                    c.exec("ROLLBACK");
                } catch (const StoreError&) {
                }
            }
            throw;
        }
    }

    static void prepare(Connection& c) {
        for (const auto& statement : kStatements) c.prepare(statement.name, statement.sql);
    }

    // Runs `work` on an idle connection (opening one while fewer than
    // kConnections are open, else waiting for one). A connection that broke
    // is opened again once before the work fails.
    template <typename Work>
    auto with(Work work) -> decltype(work(std::declval<Connection&>())) {
        // Declared before `give_back`, whose destructor runs first and still needs it.
        std::unique_ptr<Connection> c;
        {
            std::unique_lock lock(mutex_);
            free_.wait(lock, [&] { return !idle_.empty() || opened_ < kConnections; });
            if (!idle_.empty()) {
                c = std::move(idle_.back());
                idle_.pop_back();
            } else {
                // Claims the place under the lock but connects after releasing it, so a slow
                // connection does not hold up other threads and the count cannot pass
                // kConnections.
                ++opened_;
            }
        }
        struct GiveBack {
            PostgresStore& store;
            std::unique_ptr<Connection>& c;
            // Runs on return and on an exception alike. An empty `c`, from a failed connect or a
            // dropped connection, gives up its place; either way one waiting thread can go on.
            ~GiveBack() {
                const std::lock_guard lock(store.mutex_);
                if (c) store.idle_.push_back(std::move(c));
                else --store.opened_;
                store.free_.notify_one();
            }
        } give_back{*this, c};
        if (!c) {
            c = std::make_unique<Connection>(address_);
            prepare(*c);
        }
        // A new session knows none of the statements, so they are prepared again before the work.
        if (c->broken()) {
            c->reopen();
            prepare(*c);
        }
        try {
            return work(*c);
        } catch (const StoreError&) {
            // Dropping the connection makes GiveBack lower opened_, and a later call can open a
            // fresh one. The work itself is not repeated: the caller gets the error.
            if (c->broken()) c.reset();
            throw;
        }
    }

    std::string address_;
    std::mutex mutex_;
    std::condition_variable free_;
    std::vector<std::unique_ptr<Connection>> idle_;
    int opened_ = 0;
};

}  // namespace

// Connects and migrates before returning, and throws StoreError when either fails.
std::unique_ptr<Store> open_postgres_store(const std::string& address) {
    return std::make_unique<PostgresStore>(address);
}

}  // namespace zwerpel::server
