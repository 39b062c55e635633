// The shortest cursor move between two cells, from the terminal's own
// sequences: an absolute move (CUP, or HPA/VPA for one coordinate), a
// relative one (right, left, up, down, or backspaces), a carriage return,
// or one vertical and one horizontal step combined. Line feeds are never
// used: the terminal's output processing may turn them into CR LF.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/types.hpp"
#include "platform/terminal/term_caps.hpp"

namespace zwerpel::terminal {

class CursorMoves {
public:
    CursorMoves() = default;
    explicit CursorMoves(const TermCaps* caps) : caps_(caps) {}

    // Bytes of the shortest move from (from_row, from_column) to (row,
    // column), all 0-based inside the 80x25 area; from_row -1: the cursor's
    // place is unknown, so only an absolute move will do.
    int cost(int from_row, int from_column, int row, int column) const;
    // Appends that move to `out`.
    void write(std::string& out, int from_row, int from_column, int row, int column) const;

private:
    enum class Step : std::uint8_t { None, Absolute, Right, Left, Backspaces, Up, Down, Column, Row, Return, ReturnRight };
    struct Plan {
        int cost = 0;
        Step vertical = Step::None;
        Step horizontal = Step::None;
    };
    Plan plan(int from_row, int from_column, int row, int column) const;
    Plan horizontal(int from_column, int column) const;
    int length(Step step, int n) const;
    std::string bytes(Step step, int n) const;

    const TermCaps* caps_ = nullptr;
    // Lengths already asked of the terminal's sequences, per step and count
    // (0 not yet known, 255 unavailable), so that choosing costs no
    // formatting.
    mutable std::array<std::array<std::uint8_t, kColumns + 1>, 11> lengths_{};
    mutable std::array<std::array<std::uint8_t, kColumns>, kRows> cup_lengths_{};
};

}  // namespace zwerpel::terminal
