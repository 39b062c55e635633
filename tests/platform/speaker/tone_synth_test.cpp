// The speaker's square waves, rendered offline from a tone schedule.
#include "platform/speaker/tone_synth.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "console/timing.hpp"
#include "console/types.hpp"
#include "support/audio.hpp"

namespace zwerpel::speaker {
namespace {

constexpr int kRate = testing::kSampleRate;
constexpr std::int16_t kLevel = 1000;

using testing::samples_for;

std::vector<std::int16_t> render(ToneSynth& synth, std::size_t count) {
    std::vector<std::int16_t> out(count, 123);
    // In uneven pieces, as an audio device asks for them.
    std::size_t done = 0;
    for (std::size_t piece = 1; done < count; piece = piece * 3 % 1021 + 1) {
        const std::size_t n = std::min(piece, count - done);
        synth.render(out.data() + done, n);
        done += n;
    }
    return out;
}

// The pitch of a stretch of square wave, from its first to its last rising edge.
double measured_pitch(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
    std::size_t first = 0, last = 0, edges = 0;
    for (std::size_t i = from + 1; i < to; ++i) {
        if (s[i - 1] < 0 && s[i] > 0) {
            if (edges == 0) first = i;
            last = i;
            ++edges;
        }
    }
    if (edges < 2) return 0;
    return static_cast<double>(edges - 1) * kRate / static_cast<double>(last - first);
}

std::size_t sounding(const std::vector<std::int16_t>& s) {
    std::size_t n = 0;
    for (const auto v : s) n += v != 0;
    return n;
}

TEST(ToneSynth, OneToneHasItsLengthAndPitchThenSilence) {
    struct Case {
        int frequency;
        int units;  // 1/32 tick
    };
    for (const Case c : {Case{200, 6}, Case{500, 160}, Case{800, 160}, Case{200, 32}}) {
        ToneSynth synth(kRate, kLevel);
        const std::int64_t ns = tone_units_ns(c.units);
        synth.push(speaker_pitch(c.frequency), ns);
        const auto length = static_cast<std::size_t>(samples_for(ns));
        const auto s = render(synth, length + 2000);
        EXPECT_EQ(sounding(s), length) << c.frequency << " Hz, " << c.units << " units";
        for (std::size_t i = 0; i < length; ++i) ASSERT_EQ(std::abs(s[i]), kLevel) << "sample " << i;
        for (std::size_t i = length; i < s.size(); ++i) ASSERT_EQ(s[i], 0) << "sample " << i;
        if (c.units >= 32) {
            EXPECT_NEAR(measured_pitch(s, 0, length), speaker_pitch(c.frequency), speaker_pitch(c.frequency) * 0.002);
        }
        EXPECT_EQ(synth.pending(), 0u);
    }
}

TEST(ToneSynth, QueuedTonesFollowEachOtherWithoutAGap) {
    // The falling tones after a contact: five tones of 5 ticks.
    ToneSynth synth(kRate, kLevel);
    const int frequencies[] = {500, 400, 300, 200, 100};
    const std::int64_t ns = tone_units_ns(160);
    for (const int f : frequencies) synth.push(speaker_pitch(f), ns);
    const auto total = static_cast<std::size_t>(samples_for(5 * ns));
    const auto s = render(synth, total + 500);
    EXPECT_EQ(sounding(s), total);  // not one silent sample inside the run
    for (std::size_t i = 0; i < total; ++i) ASSERT_NE(s[i], 0) << "gap at sample " << i;
    for (int k = 0; k < 5; ++k) {
        const auto from = static_cast<std::size_t>(samples_for(k * ns));
        const auto to = static_cast<std::size_t>(samples_for((k + 1) * ns));
        EXPECT_NEAR(measured_pitch(s, from, to), speaker_pitch(frequencies[k]), speaker_pitch(frequencies[k]) * 0.005)
            << "tone " << k;
    }
}

TEST(ToneSynth, ShortTonesDoNotAddUpRoundingErrors) {
    // A 0.2-tick click is about 494.3 samples; a hundred of them
    // must last as long as the hundred together, not a hundred rounded ones.
    ToneSynth synth(kRate, kLevel);
    const std::int64_t ns = tone_units_ns(6);
    for (int i = 0; i < 100; ++i) synth.push(speaker_pitch(200), ns);
    const auto s = render(synth, static_cast<std::size_t>(samples_for(100 * ns)) + 100);
    EXPECT_EQ(static_cast<std::int64_t>(sounding(s)), samples_for(100 * ns));
    EXPECT_NE(100 * samples_for(ns), samples_for(100 * ns)) << "the case no longer shows rounding";
}

TEST(ToneSynth, AToneAfterSilenceStartsAtOnceAndClearStopsIt) {
    ToneSynth synth(kRate, kLevel);
    auto s = render(synth, 100);
    EXPECT_EQ(sounding(s), 0u);
    synth.push(speaker_pitch(800), tone_units_ns(32));
    s = render(synth, 10);
    EXPECT_EQ(s[0], kLevel);  // the first sample sounds, at the start of a cycle
    synth.clear();
    s = render(synth, 100);
    EXPECT_EQ(sounding(s), 0u);
    EXPECT_EQ(synth.pending(), 0u);
}

}  // namespace
}  // namespace zwerpel::speaker
