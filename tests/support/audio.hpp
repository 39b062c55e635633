// Sample counts of the speaker's output stream, for the sound tests.
#pragma once

#include <cstdint>

namespace zwerpel::testing {

// The rate the speaker asks for (and the test devices give).
inline constexpr int kSampleRate = 48000;

// Samples in `ns` nanoseconds at kSampleRate, rounded to the nearest.
constexpr std::int64_t samples_for(std::int64_t ns) { return (ns * kSampleRate + 500'000'000) / 1'000'000'000; }

}  // namespace zwerpel::testing
