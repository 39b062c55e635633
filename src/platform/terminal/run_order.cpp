// The order in which the renderer draws the runs of changed cells: the one
// whose cursor moves and colour changes cost the fewest bytes.
#include <algorithm>
#include <climits>
#include <functional>
#include <numeric>
#include <utility>
#include <vector>

#include "platform/terminal/renderer.hpp"

namespace zwerpel::terminal {

namespace {

// The cheapest way found to draw a set of runs ending with one of them.
struct OrderStep {
    int cost = INT_MAX;
    int before = -1;  // the run drawn before that one
    Pen pen;          // the pen after it
};

// The steps for every set of n runs (a bit each) and last run.
class OrderTable {
public:
    explicit OrderTable(int n) : n_(n), steps_(static_cast<std::size_t>(n) << n) {}
    OrderStep& at(int mask, int last) { return steps_[static_cast<std::size_t>(mask) * n_ + last]; }

    // The order of the cheapest way to draw all runs, first run first.
    std::vector<int> cheapest() {
        const int all = (1 << n_) - 1;
        int last = 0;
        for (int j = 1; j < n_; ++j)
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

private:
    int n_;
    std::vector<OrderStep> steps_;
};

// A run's colour changes depend only on the pen it starts with, and few pens
// occur: each run's are kept as they are worked out.
class ColourPrices {
public:
    ColourPrices(int n, std::function<int(int, Pen&)> price)
        : price_(std::move(price)), known_(static_cast<std::size_t>(n)) {}

    // The bytes of run j's colour changes from `pen`, which becomes the pen
    // after it.
    int cost(int j, Pen& pen) {
        for (const Known& k : known_[static_cast<std::size_t>(j)])
            if (k.from == pen) {
                pen = k.after;
                return k.cost;
            }
        const Pen from = pen;
        const int cost = price_(j, pen);
        known_[static_cast<std::size_t>(j)].push_back(Known{from, pen, cost});
        return cost;
    }

private:
    struct Known {
        Pen from, after;
        int cost;
    };
    std::function<int(int, Pen&)> price_;
    std::vector<std::vector<Known>> known_;
};

}  // namespace

// Bytes of the move to the start of `run` from (row, column): the cursor
// move, which costs `move`, or the unchanged cells before it written again
// when the pen shows them as they are.
int Renderer::reach_cost(int row, int column, const Pen& pen, const Run& run, int move) const {
    int best = move;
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
    OrderTable table(n);
    // The cursor moves between the runs, from the end of each (and from
    // where the cursor stands, as run n) to the start of each.
    std::vector<int> rows(static_cast<std::size_t>(n) + 1), columns(static_cast<std::size_t>(n) + 1);
    std::vector<int> move(static_cast<std::size_t>((n + 1) * n));
    for (int i = 0; i <= n; ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (i < n) {
            cursor_after(runs[at], rows[at], columns[at]);
        } else {
            rows[at] = s_.row;
            columns[at] = s_.column;
        }
        for (int j = 0; j < n; ++j) {
            const Run& to = runs[static_cast<std::size_t>(j)];
            move[static_cast<std::size_t>(i * n + j)] = moves_.cost(rows[at], columns[at], to.row, to.start);
        }
    }
    auto reach = [&](int i, const Pen& pen, int j) {
        const auto at = static_cast<std::size_t>(i);
        const Run& to = runs[static_cast<std::size_t>(j)];
        const int cursor_move = move[static_cast<std::size_t>(i * n + j)];
        // Only a short way right along the row can be written over instead.
        if (rows[at] != to.row || columns[at] < 0 || to.start <= columns[at] || to.start - columns[at] > kMaxRewriteGap)
            return cursor_move;
        return reach_cost(rows[at], columns[at], pen, to, cursor_move);
    };
    ColourPrices colours(n, [&](int j, Pen& pen) { return run_cost(runs[static_cast<std::size_t>(j)], screen, blink_on, pen); });
    for (int j = 0; j < n; ++j) {
        OrderStep& s = table.at(1 << j, j);
        s.pen = s_.pen;
        s.cost = reach(n, s_.pen, j) + colours.cost(j, s.pen);
    }
    for (int mask = 1; mask < (1 << n); ++mask) {
        for (int last = 0; last < n; ++last) {
            const OrderStep from = table.at(mask, last);
            if (from.cost == INT_MAX) continue;
            for (int j = 0; j < n; ++j) {
                if (mask & (1 << j)) continue;
                Pen pen = from.pen;
                const int cost = from.cost + reach(last, pen, j) + colours.cost(j, pen);
                OrderStep& to = table.at(mask | (1 << j), j);
                if (cost < to.cost) to = OrderStep{cost, last, pen};
            }
        }
    }
    // Along the rows, priced the same way: kept unless the search found
    // something cheaper.
    int along_rows = reach(n, s_.pen, 0);
    Pen pen = s_.pen;
    along_rows += colours.cost(0, pen);
    for (int j = 1; j < n; ++j) along_rows += reach(j - 1, pen, j) + colours.cost(j, pen);
    std::vector<int> order = table.cheapest();
    if (table.at((1 << n) - 1, order.back()).cost >= along_rows) std::iota(order.begin(), order.end(), 0);
    return order;
}

// Where the cursor stands after `run`; -1 where that is not known.
void Renderer::cursor_after(const Run& run, int& row, int& column) const {
    const bool margin = run.end >= columns_;
    row = margin && caps_->auto_margins ? -1 : run.row;
    column = margin ? (caps_->auto_margins ? -1 : columns_ - 1) : run.end;
}

}  // namespace zwerpel::terminal
