// Turns the 80x25 cell model into terminal output, sending only what changed.
//
// The renderer remembers what the terminal shows (cells, colours, where the
// cursor stands) and produces the bytes that bring it to the next model:
// the cells that look different only, in runs along the rows, the runs in
// the cheapest order (up to a few of them), each reached by the shortest
// cursor move or by writing the unchanged cells before it again, with the
// shortest change of attributes. It does no I/O; the platform writes its
// bytes, and the tests read them.
//
// This is the face of render/: the rest of the terminal includes only this
// header (the layers test holds it to that).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/types.hpp"
#include "platform/terminal/render/cursor_moves.hpp"
#include "platform/terminal/render/glyphs.hpp"
#include "platform/terminal/render/pen.hpp"
#include "platform/terminal/render/term_caps.hpp"

namespace zwerpel::terminal {

// Rewriting a few unchanged cells is often shorter than a cursor move; beyond
// this many it never is.
inline constexpr int kMaxRewriteGap = 8;
// Up to this many runs of changed cells are drawn in the cheapest order,
// searched over all orders; more (a new screen) are drawn along the rows.
inline constexpr int kOrderedRuns = 6;
// A bit for each row of the screen.
inline constexpr std::uint32_t kAllRows = (1u << kRows) - 1;

class Renderer {
public:
    Renderer() : Renderer(TermCaps{}, GlyphMode::Unicode, kRows, kColumns) {}
    Renderer(TermCaps caps, GlyphMode mode, int rows, int columns);

    // The terminal's current size; the model is drawn at its top left.
    void set_size(int rows, int columns);

    // Bytes that make the terminal show `screen`. `blink_on` is the phase of
    // the blink the renderer does itself where the terminal has none: cells
    // that blink show their glyph when it is true and a blank when false.
    // `changed_rows` has bit r set for each row r (0-based) that may differ
    // from the screen of the last update; the others the caller knows to be
    // the same, and they are passed over. The bytes stay valid until the
    // next update.
    const std::string& update(const ScreenModel& screen, bool blink_on, std::uint32_t changed_rows = kAllRows);

    // Forgets what the terminal shows; the next update clears the terminal
    // and draws every cell. For a resize, a resume, or anything else that may
    // have disturbed the terminal.
    void invalidate();

    // Bytes that clear the terminal and show `lines` centred on it, in its
    // own colours, cursor hidden. The next update redraws everything.
    std::string notice(const std::vector<std::string>& lines);

    // True when the terminal has no blink attribute, so update's `blink_on`
    // matters.
    bool emulates_blink() const { return caps_->blink.empty(); }

    // A stretch of changed cells of one row, [start, end).
    struct Run {
        int row, start, end;
    };
    using Runs = std::vector<Run>;
    // The order of up to kOrderedRuns runs, by their index.
    using RunOrder = std::array<int, kOrderedRuns>;

private:
    // What the terminal shows and where its cursor and pen are; the bytes
    // that brought it there.
    struct Shown {
        std::array<std::array<Cell, kColumns>, kRows> cells{};
        int row = -1;  // the cursor; -1 unknown
        int column = -1;
        Pen pen;
        std::string out;
    };

    Cell visible_cell(const Cell& cell, bool blink_on) const;
    bool looks_same(const Cell& a, const Cell& b) const;
    void find_changed_runs(const ScreenModel& screen, bool blink_on, std::uint32_t changed_rows);
    void find_runs_in_row(int r, const std::array<Cell, kColumns>& wanted, bool blink_on, bool as_given);
    // In run_order.cpp: the cheapest order of the runs, its search, and
    // the parts it prices.
    class OrderSearch;
    void cheapest_order(const Runs& runs, const ScreenModel& screen, bool blink_on, RunOrder& order) const;
    int reach_cost(int row, int column, const Pen& pen, const Run& run, int move) const;
    int run_cost(const Run& run, const ScreenModel& screen, bool blink_on, Pen& pen) const;
    void cursor_after(const Run& run, int& row, int& column) const;
    void draw_in_cheapest_order(const ScreenModel& screen, bool blink_on);
    void draw_run(const Run& run, const ScreenModel& screen, bool blink_on);
    void move_to(int row, int column);
    void put(int row, int column, const Cell& cell);
    void put_bottom_right(const ScreenModel& screen, bool blink_on);
    bool bottom_right_trap() const;
    void show_cursor(const ScreenModel& screen);

    // Shared by the copies of a renderer, and by its moves and pens.
    std::shared_ptr<const TermCaps> caps_;
    GlyphMode mode_ = GlyphMode::Unicode;
    int rows_ = kRows;
    int columns_ = kColumns;
    CursorMoves moves_;
    PenWriter pens_;

    Shown s_;
    Runs runs_;  // the runs of the update under way, kept for its storage
    // After an update every cell looks as its screen asks, so a row that is
    // the same again, in the same phase of the blink, has nothing to draw.
    // (What is shown can differ from the screen where that cannot be seen,
    // such as a blank's foreground.) The phase of that update, and whether
    // it drew the screen.
    bool given_on_ = false;
    bool given_valid_ = false;
    bool shown_valid_ = false;
    int cursor_shown_ = -1;  // 0 hidden, 1 shown, -1 unknown
};

}  // namespace zwerpel::terminal
