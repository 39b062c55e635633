/*
 * Proves a demo's score by replaying it in a child process under limits and turning whatever comes
 * back into a Proof. prove starts the program with --verify-demo and hands its output to
 * parse_proof, which undoes what proof_lines wrote on the child's side, so those two must agree on
 * the number and order of lines. An answer that cannot be used becomes a refusal with limit_hit
 * set.
 */
#include "server/verify/verifier.hpp"

#include <charconv>
#include <sstream>
#include <vector>

namespace zwerpel::server {
namespace {

// A line break within the name or the reason would add a sixth line, and parse_proof would then
// reject the whole answer.
std::string one_line(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

template <typename Number>
bool parse_number(const std::string& text, Number& value) {
    // from_chars stops at the first character that does not fit, so "12x" converts without an
    // error; comparing end with the end of the text refuses it.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

}  // namespace

std::string proof_lines(const Proof& proof) {
    return std::string(proof.ok ? "ok" : "refused") + "\n" + std::to_string(proof.score) + "\n" +
           std::to_string(proof.ticks) + "\n" + one_line(proof.name) + "\n" + one_line(proof.reason) + "\n";
}

Proof parse_proof(const std::string& lines) {
    std::vector<std::string> parts;
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) parts.push_back(line);
    Proof proof;
    // An empty reason still counts: "ok\n120\n900\nJAN\n\n" gives five parts, the last one empty.
    if (parts.size() != 5 || (parts[0] != "ok" && parts[0] != "refused") || !parse_number(parts[1], proof.score) ||
        !parse_number(parts[2], proof.ticks)) {
        proof.reason = "Het naspelen gaf geen antwoord.";
        proof.limit_hit = true;
        return proof;
    }
    proof.ok = parts[0] == "ok";
    proof.name = parts[3];
    proof.reason = parts[4];
    if (!proof.ok && proof.reason.empty()) proof.reason = "Het naspelen weigerde de demo.";
    return proof;
}

Proof prove(const std::string& program, std::span<const std::uint8_t> demo, const VerifyLimits& limits) {
    const ChildResult child =
        run_limited({program, "--verify-demo", std::to_string(limits.max_ticks)}, demo, limits.child);
    // Status 1 also comes with an answer, that of a refused demo; status 2 means the child could
    // not read its input.
    if (child.end == ChildResult::End::Exited && (child.status == 0 || child.status == 1))
        return parse_proof(child.output);
    Proof proof;
    proof.limit_hit = true;
    proof.reason = child.end == ChildResult::End::Exited
                       ? "Het naspelen mislukte (status " + std::to_string(child.status) + ")."
                       : "Het naspelen is gestopt: " + child.why + ".";
    return proof;
}

}  // namespace zwerpel::server
