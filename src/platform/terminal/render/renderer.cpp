#include "platform/terminal/render/renderer.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace zwerpel::terminal {

Renderer::Renderer(TermCaps caps, GlyphMode mode, int rows, int columns)
    : caps_(std::make_shared<const TermCaps>(std::move(caps))), mode_(mode), rows_(rows), columns_(columns),
      moves_(caps_.get()), pens_(caps_.get(), !caps_->blink.empty()) {}

void Renderer::set_size(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
    given_valid_ = false;  // the bottom right cell may be drawn another way now
}

void Renderer::invalidate() {
    shown_valid_ = false;
    given_valid_ = false;
    s_.row = s_.column = -1;
    cursor_shown_ = -1;
    s_.pen = Pen{};
}

Cell Renderer::visible_cell(const Cell& cell, bool blink_on) const {
    if (cell.blink && !blink_on && emulates_blink()) return Cell{32, cell.fg, cell.bg, cell.blink};
    return cell;
}

// Two cells look the same when the terminal would show them alike: a blank's
// foreground cannot be seen, and without a blink attribute the flag changes
// nothing on the terminal (visible_cell has already applied the phase).
bool Renderer::looks_same(const Cell& a, const Cell& b) const {
    if (a == b) return true;
    if (a.bg != b.bg) return false;
    if (is_blank_glyph(a.code) && is_blank_glyph(b.code)) return true;
    return a.code == b.code && a.fg == b.fg && (emulates_blink() || a.blink == b.blink);
}

namespace {

// Whether two cells are alike in every byte: one comparison of four bytes.
bool same_bytes(const Cell& a, const Cell& b) {
    static_assert(sizeof(Cell) == sizeof(std::uint32_t));
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// The first column from `c` on, before `last`, at which the cells of two
// rows differ in some byte: two cells at a time.
int first_different(const Cell* a, const Cell* b, int c, int last) {
    for (; c + 2 <= last; c += 2) {
        std::uint64_t x = 0;
        std::uint64_t y = 0;
        std::memcpy(&x, a + c, sizeof x);
        std::memcpy(&y, b + c, sizeof y);
        if (x != y) break;
    }
    while (c < last && same_bytes(a[c], b[c])) ++c;
    return c;
}

}  // namespace

// The stretches of cells that look different from what is shown, row by
// row, into runs_; everything after a clear. The bottom right cell of a
// terminal that scrolls when it is written is left to put_bottom_right.
// Rows the same as at the last update, in the same phase of the blink, are
// passed over.
void Renderer::find_changed_runs(const ScreenModel& screen, bool blink_on, std::uint32_t changed_rows) {
    runs_.clear();
    const bool as_given = blink_on || !emulates_blink();  // visible_cell changes nothing
    const bool same_phase = given_valid_ && (given_on_ == blink_on || !emulates_blink());
    for (int r = 0; r < kRows; ++r) {
        if (shown_valid_ && same_phase && (changed_rows >> r & 1u) == 0) continue;
        if (shown_valid_ && as_given &&
            std::memcmp(s_.cells[r].data(), screen.cells[r].data(), sizeof screen.cells[r]) == 0)
            continue;
        find_runs_in_row(r, screen.cells[r], blink_on, as_given);
    }
}

void Renderer::find_runs_in_row(int r, const std::array<Cell, kColumns>& wanted, bool blink_on, bool as_given) {
    const auto& shown = s_.cells[r];
    const int last = r == kRows - 1 && bottom_right_trap() ? kColumns - 1 : kColumns;
    auto differs = [&](int col) {
        if (!shown_valid_) return true;
        if (as_given && same_bytes(shown[col], wanted[col])) return false;
        return !looks_same(shown[col], visible_cell(wanted[col], blink_on));
    };
    // Cells alike in every byte look alike: those are passed over quickly.
    const bool skip_alike = shown_valid_ && as_given;
    int c = 0;
    while (c < last) {
        if (skip_alike) c = first_different(shown.data(), wanted.data(), c, last);
        if (c >= last) break;
        if (!differs(c)) {
            ++c;
            continue;
        }
        const int start = c;
        while (c < last && differs(c)) ++c;
        runs_.push_back(Run{r, start, c});
    }
}

void Renderer::draw_run(const Run& run, const ScreenModel& screen, bool blink_on) {
    for (int c = run.start; c < run.end; ++c) put(run.row, c, visible_cell(screen.cells[run.row][c], blink_on));
}

// The shortest way there: a cursor move, or writing the unchanged cells in
// between again when the pen shows them as they are.
void Renderer::move_to(int row, int column) {
    if (s_.row == row && s_.column == column) return;
    const int gap = column - s_.column;
    const int move = moves_.cost(s_.row, s_.column, row, column);
    if (s_.row == row && s_.column >= 0 && gap > 0 && gap <= kMaxRewriteGap &&
        reach_cost(s_.row, s_.column, s_.pen, Run{row, column, column}, move) < move) {
        for (int c = s_.column; c < column; ++c) s_.out += glyph_bytes(s_.cells[row][c].code, mode_);
    } else {
        moves_.write(s_.out, s_.row, s_.column, row, column);
    }
    s_.row = row;
    s_.column = column;
}

void Renderer::put(int row, int column, const Cell& cell) {
    move_to(row, column);
    const Pen to = pens_.target(s_.pen, cell);
    pens_.write(s_.out, s_.pen, to);
    s_.pen = to;
    s_.out += glyph_bytes(cell.code, mode_);
    s_.cells[row][column] = cell;
    // At the terminal's last column the cursor stays there when the margins
    // do not wrap; else it waits to wrap, or has wrapped: either way its
    // position is not worth guessing.
    if (++s_.column < columns_) return;
    if (caps_->auto_margins) s_.row = s_.column = -1;
    else s_.column = columns_ - 1;
}

// A terminal of exactly 80x25 that wraps at once scrolls when its last cell is
// written.
bool Renderer::bottom_right_trap() const {
    return rows_ == kRows && columns_ == kColumns && caps_->auto_margins && !caps_->newline_glitch;
}

// The classic way round the trap: write the last glyph one cell early, step
// back, and insert the glyph that belongs there, pushing the other one right.
// Without an insert capability the cell is left alone.
void Renderer::put_bottom_right(const ScreenModel& screen, bool blink_on) {
    if (caps_->smir.empty() && caps_->ich1.empty()) return;
    const Cell last = visible_cell(screen.cells[kRows - 1][kColumns - 1], blink_on);
    const Cell before = s_.cells[kRows - 1][kColumns - 2];
    move_to(kRows - 1, kColumns - 2);
    Pen to = pens_.target(s_.pen, last);
    pens_.write(s_.out, s_.pen, to);
    s_.pen = to;
    s_.out += glyph_bytes(last.code, mode_);
    moves_.write(s_.out, -1, -1, kRows - 1, kColumns - 2);  // an absolute move
    if (!caps_->smir.empty()) s_.out += caps_->smir;
    else s_.out += caps_->ich1;
    to = pens_.target(s_.pen, before);
    pens_.write(s_.out, s_.pen, to);
    s_.pen = to;
    s_.out += glyph_bytes(before.code, mode_);
    if (!caps_->smir.empty()) s_.out += caps_->rmir;
    s_.cells[kRows - 1][kColumns - 1] = last;
    s_.row = s_.column = -1;
}

void Renderer::show_cursor(const ScreenModel& screen) {
    if (screen.cursor_visible) {
        move_to(screen.row - 1, screen.column - 1);
        if (cursor_shown_ != 1) s_.out += caps_->cnorm;
        cursor_shown_ = 1;
    } else {
        if (cursor_shown_ != 0) s_.out += caps_->civis;
        cursor_shown_ = 0;
    }
}

// Up to kOrderedRuns runs in the cheapest order the search finds; more
// along the rows.
void Renderer::draw_in_cheapest_order(const ScreenModel& screen, bool blink_on) {
    const std::size_t count = runs_.size();
    if (count > 1 && count <= static_cast<std::size_t>(kOrderedRuns)) {
        RunOrder order{};
        cheapest_order(runs_, screen, blink_on, order);
        for (std::size_t k = 0; k < count; ++k) draw_run(runs_[static_cast<std::size_t>(order[k])], screen, blink_on);
    } else {
        for (const Run& run : runs_) draw_run(run, screen, blink_on);
    }
}

const std::string& Renderer::update(const ScreenModel& screen, bool blink_on, std::uint32_t changed_rows) {
    s_.out.clear();
    if (rows_ < kRows || columns_ < kColumns) return s_.out;
    find_changed_runs(screen, blink_on, changed_rows);
    const bool trap_changed = bottom_right_trap() &&
                              (!shown_valid_ || !looks_same(s_.cells[kRows - 1][kColumns - 1],
                                                            visible_cell(screen.cells[kRows - 1][kColumns - 1], blink_on)));
    if (!shown_valid_) {
        // Cleared in the terminal's own colours, so nothing of an earlier
        // screen stays around the 80x25 area.
        s_.out += caps_->sgr0;
        s_.out += caps_->clear;
        s_.pen = Pen{true, -1, -1, false, false};
        s_.row = s_.column = 0;
        shown_valid_ = true;
    }
    draw_in_cheapest_order(screen, blink_on);
    if (trap_changed) put_bottom_right(screen, blink_on);
    show_cursor(screen);
    given_on_ = blink_on;
    given_valid_ = true;
    return s_.out;
}

std::string Renderer::notice(const std::vector<std::string>& lines) {
    invalidate();
    std::string out = caps_->sgr0 + caps_->clear;
    const int count = static_cast<int>(lines.size());
    for (int i = 0; i < count && i < rows_; ++i) {
        const std::string text = lines[i].substr(0, static_cast<std::size_t>(std::max(columns_, 0)));
        const int row = std::max(0, (rows_ - count) / 2) + i;
        const int column = std::max(0, (columns_ - static_cast<int>(text.size())) / 2);
        out += caps_->cup(row, column);
        out += text;
    }
    out += caps_->civis;
    cursor_shown_ = 0;
    return out;
}

}  // namespace zwerpel::terminal
