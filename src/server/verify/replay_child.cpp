// The replay's child side: the demo from standard input, replayed on the
// game's own code by the headless platform, the verdict as proof_lines.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "console/cp437.hpp"
#include "demo/verify.hpp"
#include "server/verify/verifier.hpp"

namespace zwerpel::server {

int verify_child_main(std::uint64_t max_ticks, std::size_t max_bytes) {
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = read(0, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return 2;
        if (n == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
        if (bytes.size() > max_bytes) {
            Proof refused;
            refused.reason = "de demo is te lang";
            std::fputs(proof_lines(refused).c_str(), stdout);
            return 1;
        }
    }
    const demo::Verdict verdict = demo::verify_demo(bytes, max_ticks);
    Proof proof;
    proof.ok = verdict.ok;
    proof.reason = verdict.reason;
    proof.score = verdict.score;
    proof.name = cp437_to_utf8(verdict.name);
    proof.ticks = verdict.ticks;
    std::fputs(proof_lines(proof).c_str(), stdout);
    return std::fflush(stdout) == 0 && proof.ok ? 0 : 1;
}

}  // namespace zwerpel::server
