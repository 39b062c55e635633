// Plain records shared by the console and the platform beneath it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace zwerpel {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;

// One character cell of the text display.
struct Cell {
    std::uint8_t code = 32;  // code page 437
    std::uint8_t fg = 7;     // 0-15
    std::uint8_t bg = 0;     // 0-7
    bool blink = false;

    friend bool operator==(const Cell&, const Cell&) = default;
};

// The whole display as the program sees it. Rows and columns are 1-based in
// every console operation; the array itself is 0-based.
struct ScreenModel {
    std::array<std::array<Cell, kColumns>, kRows> cells{};
    int row = 1;                 // cursor, 1-25
    int column = 1;              // cursor, 1-80
    bool cursor_visible = false;
    std::uint8_t fg = 7;         // current colours
    std::uint8_t bg = 0;
    bool blink = false;

    Cell& at(int r, int c) { return cells[r - 1][c - 1]; }
    const Cell& at(int r, int c) const { return cells[r - 1][c - 1]; }
};

// What inkey returns: empty, one character code, or code 0 followed by a scan code.
using KeyString = std::string;

// Builds the two-character KeyString of a key without a character code.
inline KeyString extended_key(int scan_code) {
    return KeyString{'\0', static_cast<char>(scan_code)};
}

// Character codes of the control keys the program tests.
namespace ascii {
inline constexpr int Backspace = 8;
inline constexpr int Tab = 9;
inline constexpr int Enter = 13;
inline constexpr int CtrlY = 25;
inline constexpr int Esc = 27;
}  // namespace ascii

// True when `key` is Esc.
inline bool is_escape(const KeyString& key) { return key.size() == 1 && key[0] == ascii::Esc; }

// Scan codes of the keys without a character code: the ones the program
// tests, and the others a PC keyboard gives, so that every platform delivers
// them as what they are instead of as something else.
namespace scan {
inline constexpr int CtrlAt = 3;  // Ctrl+@ (Ctrl+Space), the one control key with a scan code
inline constexpr int ShiftTab = 15;
inline constexpr int F1 = 59;
inline constexpr int F10 = 68;
inline constexpr int Home = 71;
inline constexpr int Up = 72;
inline constexpr int PageUp = 73;
inline constexpr int Left = 75;
inline constexpr int Right = 77;
inline constexpr int End = 79;
inline constexpr int Down = 80;
inline constexpr int PageDown = 81;
inline constexpr int Insert = 82;
inline constexpr int Delete = 83;
// Shift, Ctrl and Alt with F1-F10 count on from these; F11 and F12 likewise.
inline constexpr int ShiftF1 = 84;
inline constexpr int CtrlF1 = 94;
inline constexpr int AltF1 = 104;
inline constexpr int F11 = 133;
inline constexpr int F12 = 134;
inline constexpr int ShiftF11 = 135;
inline constexpr int CtrlF11 = 137;
inline constexpr int AltF11 = 139;
// The cursor block with Ctrl and with Alt.
inline constexpr int CtrlLeft = 115, CtrlRight = 116, CtrlEnd = 117, CtrlPageDown = 118, CtrlHome = 119;
inline constexpr int CtrlPageUp = 132, CtrlUp = 141, CtrlDown = 145, CtrlInsert = 146, CtrlDelete = 147;
inline constexpr int AltHome = 151, AltUp = 152, AltPageUp = 153, AltLeft = 155, AltRight = 157;
inline constexpr int AltEnd = 159, AltDown = 160, AltPageDown = 161, AltInsert = 162, AltDelete = 163;
}  // namespace scan

// One tone of the speaker's schedule. Times are nanoseconds on the platform clock.
struct Tone {
    std::int64_t start_ns = 0;
    std::int64_t duration_ns = 0;
    int frequency = 0;  // as asked for, in Hz
    int units = 0;      // duration in 1/32 clock ticks
};

// The speaker is driven by the PC's programmable interval timer; every pitch is
// this clock divided by a whole number.
inline constexpr int kTimerClockHz = 1193182;

// The pitch a tone really sounds at: the timer clock over the whole divisor.
inline double speaker_pitch(int frequency) {
    return static_cast<double>(kTimerClockHz) / (kTimerClockHz / frequency);
}

}  // namespace zwerpel
