/*
 * Turns a demo's bytes into a Verdict in stages: decode, refuse a game broken off early, replay,
 * then compare the ending. Each refusal leaves ok false and puts its cause in reason, while the
 * fields filled so far stay set. Only the last branch sets ok.
 */
#include "demo/verify.hpp"

#include "console/timing.hpp"
#include "demo/demo_file.hpp"
#include "demo/player.hpp"
#include "platform/headless/headless.hpp"

namespace zwerpel::demo {

Verdict verify_demo(std::span<const std::uint8_t> bytes, std::uint64_t max_ticks) {
    Verdict verdict;
    std::string why;
    const std::optional<Demo> demo = read_demo(bytes, why);
    if (!demo) {
        verdict.reason = why;
        return verdict;
    }
    verdict.name = demo->name;
    if (demo->end != DemoEnd::GameOver) {
        verdict.reason = "De demo is van een afgebroken spel; alleen een uitgespeeld spel telt.";
        return verdict;
    }
    // Both refusals above return before this reset, so they leave the running platform state as it
    // was.
    headless::reset(tick_start_ns(demo->start_tick));
    ReplayOptions options;
    options.paced = false;
    options.shown = false;
    options.controls = false;
    options.sounded = false;
    options.hold_at_end = false;
    // A limit past any clock a demo can hold is no limit.
    options.max_ticks = max_ticks >= (std::uint64_t{1} << 62) ? -1 : static_cast<std::int64_t>(max_ticks);
    ReplayResult result;
    try {
        result = replay(*demo, options);
    } catch (const headless::ProgramEnded&) {
        verdict.reason = "Het spel van de demo eindigt het programma.";
        return verdict;
    }
    verdict.score = result.score;
    // A negative count becomes 0; cast directly, -1 would turn into the largest 64-bit value.
    verdict.ticks = static_cast<std::uint64_t>(result.ticks > 0 ? result.ticks : 0);
    // An unfinished replay is reported first, since its score says nothing about how the game
    // ends.
    if (result.end != ReplayResult::End::Finished) {
        verdict.reason = result.why;
    } else if (!result.game_over) {
        verdict.reason = "Het spel van de demo wordt afgebroken, maar de demo zegt dat het uitgespeeld is.";
    } else if (result.score != demo->score) {
        verdict.reason = "Het spel van de demo eindigt met " + std::to_string(result.score) + " punten, niet met de " +
                         std::to_string(demo->score) + " die de demo noemt.";
    } else {
        verdict.ok = true;
        verdict.reason = "Het spel van de demo eindigt met " + std::to_string(result.score) + " punten, zoals de demo zegt.";
    }
    return verdict;
}

}  // namespace zwerpel::demo
