#include "console/blink.hpp"

namespace zwerpel::blink {

namespace {

constexpr std::int64_t kNsPerSecond = 1'000'000'000;
constexpr std::int64_t kFramesPerSecond = 70;
constexpr std::int64_t kCursorFrames = 8;
constexpr std::int64_t kTextFrames = 16;

// Frames of the 70 Hz refresh since 0, split so that the product does not
// overflow for any clock value.
std::int64_t frame_at(std::int64_t ns) {
    if (ns < 0) return 0;
    return ns / kNsPerSecond * kFramesPerSecond + ns % kNsPerSecond * kFramesPerSecond / kNsPerSecond;
}

// The first nanosecond of `frame`.
std::int64_t frame_start(std::int64_t frame) {
    const std::int64_t seconds = frame / kFramesPerSecond;
    const std::int64_t rest = frame % kFramesPerSecond;
    return seconds * kNsPerSecond + (rest * kNsPerSecond + kFramesPerSecond - 1) / kFramesPerSecond;
}

// The first frame after the one at `ns` that starts a period of `frames`.
std::int64_t next_period_start(std::int64_t ns, std::int64_t frames) {
    return frame_start((frame_at(ns) / frames + 1) * frames);
}

}  // namespace

bool text_on_at(std::int64_t ns) { return frame_at(ns) / kTextFrames % 2 == 0; }

bool cursor_on_at(std::int64_t ns) { return frame_at(ns) / kCursorFrames % 2 == 0; }

std::int64_t next_text_change(std::int64_t ns) { return next_period_start(ns, kTextFrames); }

// The text's changes fall on cursor changes (16 is a multiple of 8).
std::int64_t next_change(std::int64_t ns) { return next_period_start(ns, kCursorFrames); }

// Row by row without a branch per cell, which the compiler can vectorise.
bool any_cell_blinks(const ScreenModel& screen) {
    for (const auto& row : screen.cells) {
        bool blinks = false;
        for (const Cell& cell : row) blinks |= cell.blink;
        if (blinks) return true;
    }
    return false;
}

}  // namespace zwerpel::blink
