// The speaker's decisions without a device: which waiting tones still sound
// once the device is ready, when an unused device closes, when the end of
// the program may close it.
#include "platform/speaker/speaker_state.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "console/timing.hpp"
#include "console/types.hpp"
#include "support/audio.hpp"

namespace zwerpel::speaker {
namespace {

constexpr int kRate = testing::kSampleRate;
constexpr std::int16_t kLevel = 1000;
constexpr std::size_t kBuffer = 1024;
constexpr std::int64_t kMs = 1'000'000;
constexpr std::int64_t kT0 = 1'000'000 * kMs;  // an arbitrary monotonic moment

const std::int64_t kOneTick = tone_units_ns(32);
const std::int64_t kClick = tone_units_ns(6);

using testing::samples_for;

// Plays the device from `now` in buffers until `count` samples have been
// rendered; returns the samples.
std::vector<std::int16_t> play(SpeakerState& state, std::size_t count, std::int64_t& now) {
    std::vector<std::int16_t> out(count, 123);
    for (std::size_t done = 0; done < count; done += kBuffer) {
        state.render(out.data() + done, std::min(kBuffer, count - done), now);
        now += static_cast<std::int64_t>(kBuffer) * 1'000'000'000 / kRate;
    }
    return out;
}

// The runs of sound in `s`: (first sample, length, rising edges).
struct Run {
    std::size_t from;
    std::size_t length;
    int edges;
};

std::vector<Run> runs(const std::vector<std::int16_t>& s) {
    std::vector<Run> out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == 0) continue;
        if (out.empty() || (i > 0 && s[i - 1] == 0)) out.push_back(Run{i, 0, 0});
        ++out.back().length;
        if (i > 0 && s[i - 1] < 0 && s[i] > 0) ++out.back().edges;
    }
    return out;
}

TEST(SpeakerState, TonesQueuedWhileTheDeviceOpensPlayInFullAndInOrder) {
    // A wrong key on the title (one tick), then the two tones of a bonus,
    // while the device takes 40 ms to open: the first tone's time by the
    // schedule is partly gone, but it still sounds whole, and the others
    // follow it without a gap.
    SpeakerState state(kLevel);
    state.add(speaker_pitch(200), kOneTick, kT0 + kOneTick);
    state.add(speaker_pitch(500), 2 * kOneTick, kT0 + 3 * kOneTick);
    state.add(speaker_pitch(800), 2 * kOneTick, kT0 + 5 * kOneTick);
    EXPECT_TRUE(state.wants_device());
    std::int64_t now = kT0 + 40 * kMs;
    state.device_opened(kRate, now);
    EXPECT_FALSE(state.wants_device());
    EXPECT_EQ(state.waiting(), 0u);

    const auto s = play(state, static_cast<std::size_t>(samples_for(5 * kOneTick)) + 4 * kBuffer, now);
    const auto found = runs(s);
    ASSERT_EQ(found.size(), 1u) << "a gap inside the tones";
    EXPECT_EQ(found[0].from, 0u);
    EXPECT_EQ(static_cast<std::int64_t>(found[0].length), samples_for(5 * kOneTick));
    // Order: the 200 Hz tone first, then 500, then 800 Hz.
    const auto first_end = static_cast<std::size_t>(samples_for(kOneTick));
    const auto second_end = static_cast<std::size_t>(samples_for(3 * kOneTick));
    const std::vector<std::int16_t> first(s.begin(), s.begin() + static_cast<long>(first_end));
    const std::vector<std::int16_t> second(s.begin() + static_cast<long>(first_end), s.begin() + static_cast<long>(second_end));
    const std::vector<std::int16_t> third(s.begin() + static_cast<long>(second_end),
                                          s.begin() + static_cast<long>(samples_for(5 * kOneTick)));
    EXPECT_NEAR(runs(first)[0].edges, 11, 1);   // 200 Hz for 55 ms
    EXPECT_NEAR(runs(second)[0].edges, 55, 1);  // 500 Hz for 110 ms
    EXPECT_NEAR(runs(third)[0].edges, 88, 1);   // 800 Hz for 110 ms
}

TEST(SpeakerState, OnlyTonesLongPastWhenTheDeviceIsReadyAreDropped) {
    struct Case {
        const char* what;
        std::int64_t end_before_ready;  // how long before the device was ready the tone's time ended
        bool heard;
    };
    const Case cases[] = {
        {"still sounding by the schedule", -20 * kMs, true},
        {"ended just before", 5 * kMs, true},
        {"ended a while before", 400 * kMs, true},
        {"ended exactly the limit before", SpeakerState::kStaleNs, true},
        {"ended longer ago than the limit", SpeakerState::kStaleNs + kMs, false},
        {"ended seconds before", 3000 * kMs, false},
    };
    for (const Case& c : cases) {
        SpeakerState state(kLevel);
        const std::int64_t ready = kT0 + 10'000 * kMs;
        state.add(speaker_pitch(200), kClick, ready - c.end_before_ready);
        std::int64_t now = ready;
        state.device_opened(kRate, ready);
        const auto found = runs(play(state, 4 * kBuffer, now));
        if (c.heard) {
            ASSERT_EQ(found.size(), 1u) << c.what;
            EXPECT_EQ(static_cast<std::int64_t>(found[0].length), samples_for(kClick)) << c.what;
        } else {
            EXPECT_TRUE(found.empty()) << c.what;
        }
    }
}

TEST(SpeakerState, AStaleToneIsDroppedAndTheFreshOnesAfterItStillPlay) {
    SpeakerState state(kLevel);
    const std::int64_t ready = kT0 + 2000 * kMs;
    state.add(speaker_pitch(800), kOneTick, kT0 + kOneTick);  // long past
    state.add(speaker_pitch(200), kClick, ready - 100 * kMs);
    state.add(speaker_pitch(500), kOneTick, ready + kOneTick);
    std::int64_t now = ready;
    state.device_opened(kRate, ready);
    const auto found = runs(play(state, 8 * kBuffer, now));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(static_cast<std::int64_t>(found[0].length), samples_for(kClick + kOneTick));
}

TEST(SpeakerState, TimePausedDoesNotMakeWaitingTonesStale) {
    // Ctrl+Z right after a tone, before the device was ready; continued a
    // minute later.
    const std::int64_t pause = kT0 + 5 * kMs;
    const std::int64_t resume = pause + 60'000 * kMs;
    {
        SpeakerState state(kLevel);
        state.add(speaker_pitch(200), kOneTick, kT0 + kOneTick);
        state.pause(pause);
        state.resume(resume);
        std::int64_t now = resume + 30 * kMs;
        state.device_opened(kRate, now);
        EXPECT_EQ(runs(play(state, 8 * kBuffer, now)).size(), 1u) << "ready after the pause";
    }
    {
        SpeakerState state(kLevel);
        state.add(speaker_pitch(200), kOneTick, kT0 + kOneTick);
        state.pause(pause);
        std::int64_t now = resume;
        state.device_opened(kRate, now);  // ready during the pause
        EXPECT_TRUE(state.paused());
        state.resume(now);
        EXPECT_EQ(runs(play(state, 8 * kBuffer, now)).size(), 1u) << "ready during the pause";
    }
}

TEST(SpeakerState, AnIdleDeviceMayCloseOnlyLongAfterTheLastToneRanOut) {
    SpeakerState state(kLevel);
    EXPECT_FALSE(state.idle_close_at()) << "no device";
    state.add(speaker_pitch(200), kOneTick, kT0 + kOneTick);
    std::int64_t now = kT0;
    state.device_opened(kRate, now);
    EXPECT_FALSE(state.idle_close_at()) << "a tone to play";

    // The buffer in which the tone runs out starts at `dry`.
    const std::size_t buffers_of_tone = static_cast<std::size_t>(samples_for(kOneTick)) / kBuffer + 1;
    play(state, (buffers_of_tone - 1) * kBuffer, now);
    EXPECT_FALSE(state.idle_close_at()) << "the tone is still sounding";
    const std::int64_t dry = now;
    play(state, 3 * kBuffer, now);
    ASSERT_TRUE(state.idle_close_at());
    EXPECT_EQ(*state.idle_close_at(), dry + SpeakerState::kIdleCloseNs);

    // A new tone keeps the device: the count starts again when it has run out.
    state.add(speaker_pitch(200), kClick, now + kClick);
    EXPECT_FALSE(state.idle_close_at());
    const std::int64_t again = now;
    play(state, 2 * kBuffer, now);
    ASSERT_TRUE(state.idle_close_at());
    EXPECT_EQ(*state.idle_close_at(), again + SpeakerState::kIdleCloseNs);

    // Closed, the next tone waits for a device again and the closed one is not idle.
    state.device_closed();
    EXPECT_FALSE(state.idle_close_at());
    state.add(speaker_pitch(200), kClick, now + kClick);
    EXPECT_TRUE(state.wants_device());
}

TEST(SpeakerState, OpenedWithEverythingStaleTheDeviceIsIdleAtOnce) {
    SpeakerState state(kLevel);
    state.add(speaker_pitch(200), kClick, kT0);
    state.device_opened(kRate, kT0 + 5000 * kMs);
    ASSERT_TRUE(state.idle_close_at());
    EXPECT_EQ(*state.idle_close_at(), kT0 + 5000 * kMs + SpeakerState::kIdleCloseNs);
    EXPECT_TRUE(state.drained());
}

TEST(SpeakerState, DrainedOnlyOnceTheLastToneHasGoneOutWithSomeSilenceAfterIt) {
    SpeakerState state(kLevel);
    EXPECT_TRUE(state.drained()) << "nothing ever queued";
    state.add(speaker_pitch(200), kClick, kT0 + kClick);
    EXPECT_FALSE(state.drained()) << "the tone waits for the device";
    std::int64_t now = kT0 + 20 * kMs;
    state.device_opened(kRate, now);
    EXPECT_FALSE(state.drained()) << "not rendered yet";
    play(state, kBuffer, now);  // the click (494 samples) and 530 silent ones
    EXPECT_FALSE(state.drained()) << "less silence after it than the trail";
    play(state, kBuffer, now);
    EXPECT_TRUE(state.drained());

    // A buffer that holds a click and the silence it needs after it is the last.
    state.add(speaker_pitch(500), kClick, now + kClick);
    EXPECT_FALSE(state.drained());
    std::vector<std::int16_t> out(static_cast<std::size_t>(samples_for(kClick + SpeakerState::kTrailNs)) + 1);
    state.render(out.data(), out.size(), now);
    EXPECT_TRUE(state.drained());

    // A tone queued after that has to go out too.
    state.add(speaker_pitch(200), kClick, now + kClick);
    EXPECT_FALSE(state.drained());

    // A device that closed while idle leaves nothing behind.
    play(state, 2 * kBuffer, now);
    state.device_closed();
    EXPECT_TRUE(state.drained());
}

}  // namespace
}  // namespace zwerpel::speaker
