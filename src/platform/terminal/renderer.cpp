#include "platform/terminal/renderer.hpp"

#include <algorithm>
#include <utility>

namespace zwerpel::terminal {

namespace {
// Rewriting a few unchanged cells is often shorter than a cursor move; beyond
// this many it never is.
constexpr int kMaxRewriteGap = 8;
}  // namespace

Renderer::Renderer(TermCaps caps, GlyphMode mode, int rows, int columns)
    : caps_(std::move(caps)), mode_(mode), rows_(rows), columns_(columns) {}

void Renderer::set_size(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
}

void Renderer::invalidate() {
    shown_valid_ = false;
    cursor_row_ = cursor_column_ = -1;
    cursor_shown_ = -1;
    pen_ = Pen{};
}

Cell Renderer::visible_cell(const Cell& cell, bool blink_on) const {
    if (cell.blink && emulates_blink() && !blink_on) return Cell{32, cell.fg, cell.bg, cell.blink};
    return cell;
}

// Two cells look the same when the terminal would show them alike: a blank's
// foreground cannot be seen, and without a blink attribute the flag changes
// nothing on the terminal (visible_cell has already applied the phase).
bool Renderer::looks_same(const Cell& a, const Cell& b) const {
    if (a.bg != b.bg) return false;
    if (is_blank_glyph(a.code) && is_blank_glyph(b.code)) return true;
    return a.code == b.code && a.fg == b.fg && (emulates_blink() || a.blink == b.blink);
}

// Whether writing `cell`'s glyph with the current attributes shows it right.
bool Renderer::pen_draws(const Cell& cell) const {
    if (!pen_.known || pen_.bg != cell.bg) return false;
    if (is_blank_glyph(cell.code)) return true;
    const bool bold = caps_.bright_is_bold && cell.fg >= 8;
    const bool blink = !emulates_blink() && cell.blink;
    return pen_.fg == cell.fg && pen_.bold == bold && pen_.blink == blink;
}

void Renderer::set_pen(const Cell& cell) {
    const bool blank = is_blank_glyph(cell.code);
    const bool bold = !blank && caps_.bright_is_bold && cell.fg >= 8;
    const bool blink = !blank && !emulates_blink() && cell.blink;
    // Bold and blink can only be switched off by resetting everything.
    if (!pen_.known || (!blank && ((pen_.bold && !bold) || (pen_.blink && !blink)))) {
        out_ += caps_.sgr0;
        pen_ = Pen{true, -1, -1, false, false};
    }
    if (!blank) {
        if (bold && !pen_.bold) out_ += caps_.bold;
        if (blink && !pen_.blink) out_ += caps_.blink;
        pen_.bold = pen_.bold || bold;
        pen_.blink = pen_.blink || blink;
        if (pen_.fg != cell.fg) {
            if (pen_.fg < 0 || caps_.fg[pen_.fg] != caps_.fg[cell.fg]) out_ += caps_.fg[cell.fg];
            pen_.fg = cell.fg;
        }
    }
    if (pen_.bg != cell.bg) {
        out_ += caps_.bg[cell.bg];
        pen_.bg = cell.bg;
    }
}

// Picks the shortest way there: an absolute move, a move to the right, or
// writing the unchanged cells in between again when the attributes allow.
void Renderer::move_to(int row, int column) {
    if (cursor_row_ == row && cursor_column_ == column) return;
    std::string best = caps_.cup(row, column);
    if (cursor_row_ == row && cursor_column_ >= 0 && cursor_column_ < column) {
        const int gap = column - cursor_column_;
        if (caps_.cuf) {
            std::string right = caps_.cuf(gap);
            if (!right.empty() && right.size() < best.size()) best = std::move(right);
        }
        if (shown_valid_ && gap <= kMaxRewriteGap) {
            std::string rewrite;
            bool drawable = true;
            for (int c = cursor_column_; c < column && drawable; ++c) {
                drawable = pen_draws(shown_[row][c]);
                rewrite += glyph_bytes(shown_[row][c].code, mode_);
            }
            if (drawable && rewrite.size() < best.size()) best = std::move(rewrite);
        }
    }
    out_ += best;
    cursor_row_ = row;
    cursor_column_ = column;
}

void Renderer::put(int row, int column, const Cell& cell) {
    move_to(row, column);
    set_pen(cell);
    out_ += glyph_bytes(cell.code, mode_);
    shown_[row][column] = cell;
    // At the terminal's last column the cursor waits to wrap, or has wrapped:
    // either way its position is not worth guessing.
    if (++cursor_column_ >= columns_) cursor_row_ = cursor_column_ = -1;
}

// A terminal of exactly 80x25 that wraps at once scrolls when its last cell is
// written.
bool Renderer::bottom_right_trap() const {
    return rows_ == kRows && columns_ == kColumns && caps_.auto_margins && !caps_.newline_glitch;
}

// The classic way round the trap: write the last glyph one cell early, step
// back, and insert the glyph that belongs there, pushing the other one right.
// Without an insert capability the cell is left alone.
void Renderer::put_bottom_right(const ScreenModel& screen, bool blink_on) {
    if (caps_.smir.empty() && caps_.ich1.empty()) return;
    const Cell last = visible_cell(screen.cells[kRows - 1][kColumns - 1], blink_on);
    const Cell before = shown_[kRows - 1][kColumns - 2];
    move_to(kRows - 1, kColumns - 2);
    set_pen(last);
    out_ += glyph_bytes(last.code, mode_);
    out_ += caps_.cup(kRows - 1, kColumns - 2);
    if (!caps_.smir.empty()) out_ += caps_.smir;
    else out_ += caps_.ich1;
    set_pen(before);
    out_ += glyph_bytes(before.code, mode_);
    if (!caps_.smir.empty()) out_ += caps_.rmir;
    shown_[kRows - 1][kColumns - 1] = last;
    cursor_row_ = cursor_column_ = -1;
}

std::string Renderer::update(const ScreenModel& screen, bool blink_on) {
    out_.clear();
    if (rows_ < kRows || columns_ < kColumns) return out_;
    const bool everything = !shown_valid_;
    if (everything) {
        // Cleared in the terminal's own colours, so nothing of an earlier
        // screen stays around the 80x25 area.
        out_ += caps_.sgr0;
        out_ += caps_.clear;
        pen_ = Pen{true, -1, -1, false, false};
        cursor_row_ = cursor_column_ = 0;
        shown_valid_ = true;
    }
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            const Cell cell = visible_cell(screen.cells[r][c], blink_on);
            if (!everything && looks_same(shown_[r][c], cell)) continue;
            if (r == kRows - 1 && c == kColumns - 1 && bottom_right_trap()) put_bottom_right(screen, blink_on);
            else put(r, c, cell);
        }
    }
    if (screen.cursor_visible) {
        move_to(screen.row - 1, screen.column - 1);
        if (cursor_shown_ != 1) out_ += caps_.cnorm;
        cursor_shown_ = 1;
    } else {
        if (cursor_shown_ != 0) out_ += caps_.civis;
        cursor_shown_ = 0;
    }
    return out_;
}

std::string Renderer::notice(const std::vector<std::string>& lines) {
    invalidate();
    out_.clear();
    out_ += caps_.sgr0;
    out_ += caps_.clear;
    const int count = static_cast<int>(lines.size());
    for (int i = 0; i < count && i < rows_; ++i) {
        const std::string text = lines[i].substr(0, static_cast<std::size_t>(std::max(columns_, 0)));
        const int row = std::max(0, (rows_ - count) / 2) + i;
        const int column = std::max(0, (columns_ - static_cast<int>(text.size())) / 2);
        out_ += caps_.cup(row, column);
        out_ += text;
    }
    out_ += caps_.civis;
    cursor_shown_ = 0;
    return out_;
}

}  // namespace zwerpel::terminal
