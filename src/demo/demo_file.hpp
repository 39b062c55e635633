// A demo: what one game took from outside, enough to play it again exactly,
// and its file form (docs/demo-format.md describes the bytes).
//
// The game is deterministic given its seeds and the keys at the console's
// looks at the keyboard, so a demo holds the clock tick at the game's start,
// the tick behind each seed, each key the console took with the look that
// took it and its tick, how the game ended, its score and the name typed for
// it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "console/types.hpp"

namespace zwerpel::demo {

// The file form's version. A reader refuses any other.
inline constexpr std::uint8_t kFormatVersion = 1;
// The version of the program, written into every demo it records; a demo of
// another program version may play another game, so it is refused.
extern const char* const kProgramVersion;

// A demo file is never larger than this; one that says it is, is refused
// before anything is allocated for it. (A whole game takes a few hundred
// bytes.)
inline constexpr std::size_t kMaxDemoBytes = 1 << 20;
inline constexpr std::size_t kMaxSeeds = 4096;
inline constexpr std::size_t kMaxNameBytes = 15;
inline constexpr std::size_t kMaxVersionBytes = 32;

// One key the console took from the machine during the game.
struct DemoKey {
    // The console's look at the keyboard that took it, counted from 1 at the
    // game's start (see looks.hpp).
    std::uint64_t look = 0;
    // Taken after that look waited for a key (a key wait), not at once.
    bool waited = false;
    // Clock ticks from the game's start.
    std::int64_t tick = 0;
    KeyString key;  // one code, or 0 and a scan code

    friend bool operator==(const DemoKey&, const DemoKey&) = default;
};

enum class DemoEnd : std::uint8_t {
    GameOver = 1,  // the last turn ended
    BrokenOff = 2, // Esc
};

struct Demo {
    std::string program_version = kProgramVersion;
    std::int64_t start_tick = 0;      // clock tick at the game's start
    std::vector<std::int64_t> seeds;  // the tick each seed was taken from, in order
    std::vector<DemoKey> keys;        // in the order the console took them
    std::int64_t end_tick = 0;        // ticks from the start to the game's end
    DemoEnd end = DemoEnd::GameOver;
    std::string name;                 // as typed into the editor (code page 437), "" for none
    std::int32_t score = 0;           // the score the game ended with

    friend bool operator==(const Demo&, const Demo&) = default;
};

// Reads a demo file. On refusal returns nothing and puts one Dutch line in
// `why` that says what is wrong (not a demo, cut short, damaged, another
// version, ...). Every length in the file is checked against the bytes that
// are there before anything is allocated for it.
std::optional<Demo> read_demo(std::span<const std::uint8_t> bytes, std::string& why);
// The file form of `demo`.
std::vector<std::uint8_t> write_demo(const Demo& demo);

// The CRC-32 (of zip and PNG) of `bytes`; a demo ends with the one of the
// bytes before it.
std::uint32_t crc32(std::span<const std::uint8_t> bytes);

}  // namespace zwerpel::demo
