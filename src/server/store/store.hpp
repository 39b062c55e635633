// Where the world table lives: one small interface, two back ends (an SQLite
// file by default, a PostgreSQL server for several servers behind one load
// balancer). Both run the same migrations over the same schema.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace zwerpel::server {

// A refusal of the database: full disk, lost connection, locked file. `what`
// is one line for the log; the client is told only that the table cannot
// take or give scores now.
struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Entry {
    std::int64_t id = 0;
    std::int64_t rank = 0;   // 1 for the best score; ties keep the order they came in
    std::string name;        // UTF-8
    std::int32_t score = 0;
    std::int64_t date = 0;   // seconds since 1970, UTC
};

// What add() did with a demo.
struct Added {
    bool stored = false;     // false: this very demo is already in the table (entry names it)
    Entry entry;
};

class Store {
public:
    virtual ~Store() = default;
    // Stores a proven score with its demo; durable when it returns.
    virtual Added add(const std::string& name, std::int32_t score, std::span<const std::uint8_t> demo,
                      std::int64_t date) = 0;
    // The best `limit` entries, best first.
    virtual std::vector<Entry> best(int limit) = 0;
    // The demo of entry `id`, or nothing when there is no such entry.
    virtual std::optional<std::vector<std::uint8_t>> demo(std::int64_t id) = 0;
    // The schema version the database is at.
    virtual int schema_version() = 0;
};

// Opens the store `where` names: a postgresql:// (or postgres://) address,
// else the path of an SQLite file, made with its schema when it is not there.
// Throws StoreError when it cannot.
std::unique_ptr<Store> open_store(const std::string& where);

std::unique_ptr<Store> open_sqlite_store(const std::string& path);
std::unique_ptr<Store> open_postgres_store(const std::string& address);

// The schema's steps, oldest first; step i brings the database to version
// i + 1. Written once for both back ends: "{id}" stands for the key column's
// type and "{bytes}" for a byte string's, which each back end fills in.
const std::vector<std::string>& migrations();
std::string for_dialect(const std::string& sql, const std::string& id_type, const std::string& bytes_type);

// A digest of a demo's bytes (64-bit FNV-1a) kept beside it, so the same
// demo sent twice is found by an index instead of comparing every demo.
std::int64_t demo_digest(std::span<const std::uint8_t> demo);

}  // namespace zwerpel::server
