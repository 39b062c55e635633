/*
 * Holds what does not depend on one database: the ordered schema steps, the filling in of their
 * type tokens, the demo digest and the choice of back end. A step's position determines the
 * version recorded for it, so new steps belong at the end; reordering would make existing
 * databases skip or repeat work.
 */
#include "server/store/store.hpp"

namespace zwerpel::server {

const std::vector<std::string>& migrations() {
    static const std::vector<std::string> steps = {
        // 1: the table of proven scores. `digest` finds a demo sent again.
        "CREATE TABLE scores ("
        " id {id},"
        " name TEXT NOT NULL,"
        " score INTEGER NOT NULL,"
        " created BIGINT NOT NULL,"
        " digest BIGINT NOT NULL,"
        " demo {bytes} NOT NULL)",
        "CREATE INDEX scores_by_rank ON scores (score DESC, id)",
        "CREATE UNIQUE INDEX scores_by_digest ON scores (digest)",
    };
    return steps;
}

std::string for_dialect(const std::string& sql, const std::string& id_type, const std::string& bytes_type) {
    std::string out = sql;
    for (const auto& [token, value] : {std::pair<std::string, std::string>{"{id}", id_type}, {"{bytes}", bytes_type}}) {
        // The search resumes behind the inserted value, so a value containing its own token cannot
        // loop forever.
        for (std::size_t at = out.find(token); at != std::string::npos; at = out.find(token, at + value.size()))
            out.replace(at, token.size(), value);
    }
    return out;
}

std::int64_t demo_digest(std::span<const std::uint8_t> demo) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const std::uint8_t byte : demo) {
        hash ^= byte;
        hash *= 1099511628211ull;
    }
    // Hashes of 2^63 and above turn negative, which fits the signed BIGINT column and keeps
    // equality intact.
    return static_cast<std::int64_t>(hash);
}

std::unique_ptr<Store> open_store(const std::string& where) {
    if (where.starts_with("postgresql://") || where.starts_with("postgres://")) return open_postgres_store(where);
    return open_sqlite_store(where);
}

}  // namespace zwerpel::server
