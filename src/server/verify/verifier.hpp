// Proving a submitted score: the demo is replayed on the game's own code by
// this very program started again as a child (`--verify-demo`), under
// run_limited's limits. The child answers in five lines; anything else it
// does (no answer, a crash, a limit hit) is a refusal with the reason.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "server/verify/limited_child.hpp"

namespace zwerpel::server {

struct Proof {
    bool ok = false;
    std::string reason;        // one line when not ok
    std::int32_t score = 0;
    std::string name;          // the name typed in the demo, UTF-8
    std::uint64_t ticks = 0;
    bool limit_hit = false;    // refused by a limit or a failing child, not by the replay's own verdict
};

struct VerifyLimits {
    ChildLimits child;
    std::uint64_t max_ticks = 0;
};

// Runs `program --verify-demo MAX_TICKS` on `demo` and reads its answer.
Proof prove(const std::string& program, std::span<const std::uint8_t> demo, const VerifyLimits& limits);

// The child's five lines: "ok" or "refused", score, ticks, name, reason.
std::string proof_lines(const Proof& proof);
// The lines read back; a malformed answer is a refusal.
Proof parse_proof(const std::string& lines);

// The child's side: reads the demo from standard input (at most
// `max_bytes`), replays it and prints its proof_lines. Returns the exit status.
int verify_child_main(std::uint64_t max_ticks, std::size_t max_bytes);

}  // namespace zwerpel::server
