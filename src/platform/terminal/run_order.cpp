// The order in which the renderer draws the runs of changed cells: the one
// whose cursor moves and colour changes cost the fewest bytes.
#include <algorithm>
#include <climits>

#include "platform/terminal/renderer.hpp"

namespace zwerpel::terminal {

// Bytes of the move to the start of `run`: a cursor move, or the unchanged
// cells before it written again when the pen shows them as they are.
int Renderer::reach_cost(int row, int column, const Pen& pen, const Run& run) const {
    int best = moves_.cost(row, column, run.row, run.start);
    const int gap = run.start - column;
    if (row != run.row || column < 0 || gap <= 0 || gap > kMaxRewriteGap) return best;
    int rewrite = 0;
    for (int c = column; c < run.start; ++c) {
        const Cell& cell = s_.cells[row][c];
        if (!pens_.draws(pen, cell)) return best;
        rewrite += static_cast<int>(glyph_bytes(cell.code, mode_).size());
    }
    return std::min(best, rewrite);
}

// Bytes of the attribute changes that draw `run` from `pen`, which becomes
// the pen after it. Glyphs are left out: every order sends the same.
int Renderer::run_cost(const Run& run, const ScreenModel& screen, bool blink_on, Pen& pen) const {
    int cost = 0;
    for (int c = run.start; c < run.end; ++c) {
        const Cell cell = visible_cell(screen.cells[run.row][c], blink_on);
        const Pen to = pens_.target(pen, cell);
        cost += pens_.cost(pen, to);
        pen = to;
    }
    return cost;
}

// The order of the runs that costs the fewest bytes, searched over all
// orders: the cheapest way to have drawn each set of runs ending with each
// run, extended one run at a time.
std::vector<int> Renderer::cheapest_order(const std::vector<Run>& runs, const ScreenModel& screen,
                                          bool blink_on) const {
    const int n = static_cast<int>(runs.size());
    struct Step {
        int cost = INT_MAX;
        int before = -1;  // the run drawn before the last one
        Pen pen;
    };
    std::vector<Step> best(static_cast<std::size_t>(n) << n);
    // A run's colour changes depend only on the pen it starts with, and few
    // pens occur: each run's are kept as they are worked out.
    struct Priced {
        Pen from, after;
        int cost;
    };
    std::vector<std::vector<Priced>> priced(static_cast<std::size_t>(n));
    auto colours = [&](int j, Pen& pen) {
        for (const Priced& p : priced[static_cast<std::size_t>(j)])
            if (p.from == pen) {
                pen = p.after;
                return p.cost;
            }
        const Pen from = pen;
        const int cost = run_cost(runs[static_cast<std::size_t>(j)], screen, blink_on, pen);
        priced[static_cast<std::size_t>(j)].push_back(Priced{from, pen, cost});
        return cost;
    };
    auto at = [&](int mask, int last) -> Step& { return best[static_cast<std::size_t>(mask) * n + last]; };
    auto end_of = [&](int j, int& row, int& column) {
        const bool margin = runs[j].end >= columns_;
        row = margin && caps_->auto_margins ? -1 : runs[j].row;
        column = margin ? (caps_->auto_margins ? -1 : columns_ - 1) : runs[j].end;
    };
    for (int j = 0; j < n; ++j) {
        Step& s = at(1 << j, j);
        s.pen = s_.pen;
        s.cost = reach_cost(s_.row, s_.column, s_.pen, runs[j]) + colours(j, s.pen);
    }
    for (int mask = 1; mask < (1 << n); ++mask) {
        for (int last = 0; last < n; ++last) {
            const Step& from = at(mask, last);
            if (from.cost == INT_MAX) continue;
            int row = 0, column = 0;
            end_of(last, row, column);
            for (int j = 0; j < n; ++j) {
                if (mask & (1 << j)) continue;
                Pen pen = from.pen;
                const int cost = from.cost + reach_cost(row, column, pen, runs[j]) + colours(j, pen);
                Step& to = at(mask | (1 << j), j);
                if (cost < to.cost) to = Step{cost, last, pen};
            }
        }
    }
    const int all = (1 << n) - 1;
    int last = 0;
    for (int j = 1; j < n; ++j)
        if (at(all, j).cost < at(all, last).cost) last = j;
    std::vector<int> order;
    for (int mask = all; last >= 0;) {
        order.push_back(last);
        const int before = at(mask, last).before;
        mask &= ~(1 << last);
        last = before;
    }
    std::reverse(order.begin(), order.end());
    return order;
}

}  // namespace zwerpel::terminal
