// The embedded back end: one SQLite file in write-ahead-log mode, every
// commit synced before add() returns (synchronous=FULL: in WAL mode NORMAL
// may lose the last commits at a power cut).
#include <sqlite3.h>

#include <mutex>

#include "server/store/store.hpp"

namespace zwerpel::server {
namespace {

// Owns one prepared statement for its whole life. The usual cycle is bind(), step() until the
// wanted rows are read, then done(); column values must be fetched before the next step, bind or
// reset.
class Statement {
public:
    // If preparing fails the destructor does not run, but SQLite leaves stmt_ null then, so
    // nothing leaks.
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK)
            throw StoreError(std::string("SQLite: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds the parameters from the first on; text, numbers and byte spans.
    template <typename... Values>
    Statement& bind(const Values&... values) {
        // SQLite refuses to bind to a statement that is still in the middle of its rows, so the
        // reset comes first. It also lets a caller return early without done().
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        // SQLite counts parameters from 1, and the comma fold below runs left to right, so the
        // order of the arguments is the order of the question marks.
        int at = 1;
        (bind_one(at++, values), ...);
        return *this;
    }
    // One step: true while it gives a row.
    bool step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        // The message is copied before the reset, which may overwrite it.
        const std::string why = sqlite3_errmsg(db_);
        sqlite3_reset(stmt_);
        throw StoreError("SQLite: " + why);
    }
    void run() {
        while (step()) {
        }
        sqlite3_reset(stmt_);
    }
    std::int64_t integer(int column) { return sqlite3_column_int64(stmt_, column); }
    std::string text(int column) {
        const auto* bytes = sqlite3_column_text(stmt_, column);
        // A NULL column gives an empty string. The length comes from SQLite, so text with a zero
        // byte inside is kept whole.
        return bytes == nullptr ? std::string()
                                : std::string(reinterpret_cast<const char*>(bytes),
                                              static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
    }
    std::vector<std::uint8_t> blob(int column) {
        const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
        return std::vector<std::uint8_t>(bytes, bytes + sqlite3_column_bytes(stmt_, column));
    }
    // Ends a statement that was left on a row, so that it no longer holds a read or write open.
    void done() { sqlite3_reset(stmt_); }

private:
    void bind_one(int at, std::int64_t value) { check(sqlite3_bind_int64(stmt_, at, value)); }
    void bind_one(int at, std::int32_t value) { check(sqlite3_bind_int64(stmt_, at, value)); }
    void bind_one(int at, const std::string& value) {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the caller's string need not outlive
        // the bind.
        check(sqlite3_bind_text(stmt_, at, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT));
    }
    void bind_one(int at, std::span<const std::uint8_t> value) {
        check(sqlite3_bind_blob64(stmt_, at, value.data(), value.size(), SQLITE_TRANSIENT));
    }
    void check(int rc) {
        if (rc != SQLITE_OK) throw StoreError(std::string("SQLite: ") + sqlite3_errmsg(db_));
    }

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

void exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        // The message belongs to SQLite's allocator, so it is copied here and freed before the
        // throw.
        const std::string why = error != nullptr ? error : sqlite3_errmsg(db);
        sqlite3_free(error);
        throw StoreError("SQLite: " + why);
    }
}

// One connection and its five reusable statements, shared by all callers. Each public method holds
// mutex_ throughout, because the connection is opened with NOMUTEX and does no locking of its own.
class SqliteStore final : public Store {
public:
    explicit SqliteStore(const std::string& path) {
        const int rc = sqlite3_open_v2(path.c_str(), &db_,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            const std::string why = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            // A failed open can still leave a handle that must be closed; closing null does
            // nothing.
            sqlite3_close(db_);
            throw StoreError("SQLite: " + path + ": " + why);
        }
        // A constructor that throws gets no destructor call, so the handler closes the connection
        // itself.
        try {
            // Another process on the same file (a second server, a backup)
            // is waited for instead of failing at once.
            sqlite3_busy_timeout(db_, 5000);
            exec(db_, "PRAGMA journal_mode=WAL");
            exec(db_, "PRAGMA synchronous=FULL");
            // Must come before the statements below, which cannot be prepared until their table
            // exists.
            migrate();
            insert_ = std::make_unique<Statement>(
                db_, "INSERT INTO scores (name, score, created, digest, demo) VALUES (?, ?, ?, ?, ?) RETURNING id");
            // The digest narrows the search through its index, and comparing the demo itself makes
            // sure that the bytes are equal.
            same_ = std::make_unique<Statement>(
                db_, "SELECT id, name, score, created FROM scores WHERE digest = ? AND demo = ?");
            // Counts the entries ahead of one. With scores 900 (id 1), 700 (id 2) and 700 (id 3),
            // id 3 has two ahead and so gets rank 3. The ordering must match that of best_.
            rank_ = std::make_unique<Statement>(
                db_, "SELECT COUNT(*) FROM scores WHERE score > ? OR (score = ? AND id < ?)");
            best_ = std::make_unique<Statement>(
                db_, "SELECT id, name, score, created FROM scores ORDER BY score DESC, id LIMIT ?");
            demo_ = std::make_unique<Statement>(db_, "SELECT demo FROM scores WHERE id = ?");
        } catch (...) {
            close();
            throw;
        }
    }
    ~SqliteStore() override { close(); }

    Added add(const std::string& name, std::int32_t score, std::span<const std::uint8_t> demo,
              std::int64_t date) override {
        const std::lock_guard lock(mutex_);
        const std::int64_t digest = demo_digest(demo);
        // Takes the write lock before the lookup, so no other process can insert the same demo
        // between the lookup and the insert.
        exec(db_, "BEGIN IMMEDIATE");
        try {
            Added added;
            if (same_->bind(digest, demo).step()) {
                // A demo already present keeps its first name, score and date; the arguments are
                // not used. Rank 0 is a placeholder until the count below.
                added.entry = {same_->integer(0), 0, same_->text(1), static_cast<std::int32_t>(same_->integer(2)),
                               same_->integer(3)};
                same_->done();
            } else {
                if (!insert_->bind(name, score, date, digest, demo).step())
                    throw StoreError("SQLite: the insert gave no id");
                added = {true, {insert_->integer(0), 0, name, score, date}};
                // The statement still stands on its RETURNING row, and SQLite refuses a COMMIT
                // while a writing statement is unfinished.
                insert_->done();
            }
            rank_->bind(std::int64_t{added.entry.score}, std::int64_t{added.entry.score}, added.entry.id).step();
            added.entry.rank = rank_->integer(0) + 1;
            rank_->done();
            exec(db_, "COMMIT");
            return added;
        } catch (...) {
            // Called directly with its result ignored, so a failing rollback cannot replace the
            // exception being passed on.
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    std::vector<Entry> best(int limit) override {
        const std::lock_guard lock(mutex_);
        std::vector<Entry> out;
        best_->bind(std::int64_t{limit});
        // Ranks follow from the position: the first row sees an empty list and gets 1.
        while (best_->step())
            out.push_back({best_->integer(0), static_cast<std::int64_t>(out.size()) + 1, best_->text(1),
                           static_cast<std::int32_t>(best_->integer(2)), best_->integer(3)});
        best_->done();
        return out;
    }

    std::optional<std::vector<std::uint8_t>> demo(std::int64_t id) override {
        const std::lock_guard lock(mutex_);
        if (!demo_->bind(id).step()) return std::nullopt;
        auto bytes = demo_->blob(0);
        demo_->done();
        return bytes;
    }

    int schema_version() override {
        const std::lock_guard lock(mutex_);
        // Declared after the lock, so it is finalized while the mutex is still held.
        Statement version(db_, "SELECT version FROM schema_version");
        return version.step() ? static_cast<int>(version.integer(0)) : 0;
    }

private:
    // Brings the file to the newest schema, each step in the transaction that
    // records it, so a step is all there or not at all.
    void migrate() {
        exec(db_, "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
        // A second server starting on the same file waits here, then reads the version the first
        // one left. All pending steps share this transaction, so a failure in a later one also
        // undoes the earlier ones.
        exec(db_, "BEGIN IMMEDIATE");
        try {
            int version = 0;
            {
                Statement current(db_, "SELECT version FROM schema_version");
                if (current.step()) version = static_cast<int>(current.integer(0));
                else exec(db_, "INSERT INTO schema_version (version) VALUES (0)");
            }
            const auto& steps = migrations();
            if (version > static_cast<int>(steps.size()))
                throw StoreError("SQLite: the database is of a newer schema (" + std::to_string(version) +
                                 ") than this server knows");
            // A file at version 1 runs steps[1] and steps[2] and ends at 3; one already at 3 runs
            // nothing.
            for (auto step = static_cast<std::size_t>(version); step < steps.size(); ++step) {
                // INTEGER PRIMARY KEY makes SQLite assign the id when an insert leaves it out.
                exec(db_, for_dialect(steps[step], "INTEGER PRIMARY KEY", "BLOB"));
                exec(db_, "UPDATE schema_version SET version = " + std::to_string(step + 1));
            }
            exec(db_, "COMMIT");
        } catch (...) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    // Statements go first, since sqlite3_close() refuses a connection that still has some. It also
    // works when only part of them was made.
    void close() {
        insert_.reset();
        same_.reset();
        rank_.reset();
        best_.reset();
        demo_.reset();
        sqlite3_close(db_);
        db_ = nullptr;
    }

    std::mutex mutex_;
    sqlite3* db_ = nullptr;
    std::unique_ptr<Statement> insert_, same_, rank_, best_, demo_;
};

}  // namespace

std::unique_ptr<Store> open_sqlite_store(const std::string& path) { return std::make_unique<SqliteStore>(path); }

}  // namespace zwerpel::server
