// The JSON API's pure parts: reading a submission, writing the table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/store/store.hpp"

namespace zwerpel::server {

// The largest demo taken. A whole game's demo is a few kilobytes (see
// docs/server.md for the measured sizes); this leaves room for a very long
// game and bounds what one request can make the server hold.
inline constexpr std::size_t kMaxDemoBytes = 64 * 1024;
// A submission's body: the demo in base64 (4 bytes for every 3), the name
// and the JSON around them.
inline constexpr std::size_t kMaxBodyBytes = (kMaxDemoBytes + 2) / 3 * 4 + 1024;
// The most entries one GET /api/scores gives.
inline constexpr int kDefaultListLength = 100;
inline constexpr int kMaxListLength = 1000;

struct Submission {
    std::string name;                 // as table_name() gives it
    std::vector<std::uint8_t> demo;
};

// Reads a POST /api/scores body: a JSON object with "name" (a string the
// name rule takes) and "demo" (base64 of at most kMaxDemoBytes). Nothing,
// with `why` one line and the answer's `status`, when it is not: 400 for a
// body that is not such an object, 422 for a name or demo that is refused.
std::optional<Submission> read_submission(std::string_view body, std::string& why, unsigned& status);

// Strict base64 (RFC 4648, with padding, no blanks); nothing when not.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text, std::size_t max_bytes);
std::string encode_base64(const std::vector<std::uint8_t>& bytes);

// The table as GET /api/scores gives it: a JSON array of objects with rank,
// name, score, date (ISO 8601, UTC) and id.
std::string table_json(const std::vector<Entry>& entries);
// The answer to a stored (or already stored) submission.
std::string added_json(const Added& added);

// The N of "?limit=N" (1 to kMaxListLength), the default when absent; nothing when malformed.
std::optional<int> list_length(const char* limit);

}  // namespace zwerpel::server
