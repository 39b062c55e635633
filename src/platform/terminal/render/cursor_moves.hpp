// The shortest cursor move between two cells, from the terminal's own
// sequences: an absolute move (CUP, or HPA/VPA for one coordinate), a
// relative one (right, left, up, down, or backspaces), a carriage return,
// or one vertical and one horizontal step combined. Line feeds are never
// used: the terminal's output processing may turn them into CR LF.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "console/types.hpp"
#include "platform/terminal/render/term_caps.hpp"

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
    // The bytes of a sequence asked of the terminal, where they fit.
    struct Kept {
        char bytes[11];
    };
    using KeptSteps = std::array<std::array<Kept, kColumns + 1>, 11>;
    // The length of every sequence asked so far, per step and count and per
    // cell for the absolute move (0 not yet asked, 255 unavailable), which
    // every choice reads, so that choosing never formats again. The bytes of
    // the relative steps are kept apart, for the writes; they are left unset
    // until asked, so that only the pages of the steps used take memory. An
    // absolute move is formatted when it is written: its bytes would be 22 KB
    // of memory, nearly all of it touched by the first screen.
    struct Table {
        std::array<std::array<std::uint8_t, kColumns + 1>, 11> step_sizes;
        std::array<std::array<std::uint8_t, kColumns>, kRows> cup_sizes;
        std::unique_ptr<KeptSteps> steps{new KeptSteps};
    };
    Plan plan(int from_row, int from_column, int row, int column) const;
    Plan horizontal(int from_column, int column) const;
    int length(Step step, int n) const;
    std::string bytes(Step step, int n) const;
    // The length of a step's sequence for `n` (an absolute move numbers its
    // cells row by row), formatted and kept when first asked.
    int kept_size(Step step, int n) const {
        if (!table_) table_ = std::make_shared<Table>();
        std::uint8_t& size = step == Step::Absolute
                                 ? table_->cup_sizes[static_cast<std::size_t>(n / kColumns)][static_cast<std::size_t>(n % kColumns)]
                                 : table_->step_sizes[static_cast<std::size_t>(step)][static_cast<std::size_t>(n)];
        if (size == 0) keep(size, step, n);
        return size;
    }
    void keep(std::uint8_t& size, Step step, int n) const;
    Kept& kept_bytes(Step step, int n) const;
    void append(std::string& out, Step step, int n) const;

    const TermCaps* caps_ = nullptr;
    // Made at the first move; shared by the copies, whose terminal is the same.
    mutable std::shared_ptr<Table> table_;
};

}  // namespace zwerpel::terminal
