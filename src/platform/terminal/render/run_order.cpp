// The order in which the renderer draws the runs of changed cells: the one
// whose cursor moves and colour changes cost the fewest bytes.
#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <numeric>

#include "platform/terminal/render/renderer.hpp"

namespace zwerpel::terminal {

namespace {

// The pens the search can meet: the pen it starts with, and each of those
// after a run. A run with a glyph leaves the pen that glyph needs, whatever
// came before; a run of blanks changes only the background. So the pens are
// the first one and each run's own, each with its own background or that of
// a run of blanks: at most 1 + 7 * 7 of them for six runs.
constexpr int kMaxPens = 64;
static_assert(1 + (kOrderedRuns + 1) * (kOrderedRuns + 1) <= kMaxPens);

// The pens met so far, each known by its number.
class PenBook {
public:
    // The number of `pen`, given it at first sight.
    int number(const Pen& pen) {
        for (int i = 0; i < count_; ++i)
            if (pens_[static_cast<std::size_t>(i)] == pen) return i;
        pens_[static_cast<std::size_t>(count_)] = pen;
        return count_++;
    }
    const Pen& pen(int number) const { return pens_[static_cast<std::size_t>(number)]; }

private:
    std::array<Pen, kMaxPens> pens_{};
    int count_ = 0;
};

// The cheapest way found to draw a set of runs ending with one of them.
struct OrderStep {
    int cost = INT_MAX;
    std::int8_t before = -1;  // the run drawn before that one
    std::uint8_t pen = 0;     // the number of the pen after it
};

// The steps for every set of n runs (a bit each) and last run.
class OrderTable {
public:
    explicit OrderTable(int n) : n_(n) { std::fill_n(steps_.begin(), static_cast<std::size_t>(n) << n, OrderStep{}); }
    OrderStep& at(int mask, int last) { return steps_[static_cast<std::size_t>(mask * n_ + last)]; }

    // The order of the cheapest way to draw all runs, first run first.
    void cheapest(Renderer::RunOrder& order) {
        const int all = (1 << n_) - 1;
        int last = 0;
        for (int j = 1; j < n_; ++j)
            if (at(all, j).cost < at(all, last).cost) last = j;
        for (int mask = all, k = n_ - 1; last >= 0; --k) {
            order[static_cast<std::size_t>(k)] = last;
            const int before = at(mask, last).before;
            mask &= ~(1 << last);
            last = before;
        }
    }

private:
    int n_;
    std::array<OrderStep, (1 << kOrderedRuns) * kOrderedRuns> steps_;
};

// A run's colour changes depend only on the pen it starts with: each run's
// are kept by pen as they are worked out.
struct Price {
    std::int16_t cost = -1;  // -1 not yet worked out
    std::uint8_t after = 0;  // the number of the pen after the run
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

// The search for the cheapest order of one update's runs: the cursor moves
// between them, the pens met, each run's colour changes by the pen it starts
// with, and the cheapest way to have drawn each set of runs ending with each
// run.
class Renderer::OrderSearch {
public:
    OrderSearch(const Renderer& renderer, const Runs& runs, const ScreenModel& screen, bool blink_on)
        : r_(renderer), runs_(runs), screen_(screen), blink_on_(blink_on), n_(static_cast<int>(runs.size())),
          table_(n_) {
        measure_moves();
        first_pen_ = pens_.number(r_.s_.pen);
    }

    // The cheapest order, or the runs along the rows where no order is
    // cheaper than that.
    void find(RunOrder& order) {
        start_with_each();
        extend_sets();
        const int plain = along_rows();
        table_.cheapest(order);
        if (table_.at(all(), order[static_cast<std::size_t>(n_ - 1)]).cost >= plain)
            std::iota(order.begin(), order.begin() + n_, 0);
    }

private:
    int all() const { return (1 << n_) - 1; }

    // The cursor moves between the runs, from the end of each (and from
    // where the cursor stands, as run n) to the start of each; and whether a
    // run can be reached by writing the cells before it again: only a short
    // way right along the row can.
    void measure_moves() {
        for (int i = 0; i <= n_; ++i) {
            const auto at = static_cast<std::size_t>(i);
            if (i < n_) {
                r_.cursor_after(runs_[at], rows_[at], columns_[at]);
            } else {
                rows_[at] = r_.s_.row;
                columns_[at] = r_.s_.column;
            }
            for (int j = 0; j < n_; ++j) {
                const Run& to = runs_[static_cast<std::size_t>(j)];
                const auto next = static_cast<std::size_t>(j);
                move_[at][next] = r_.moves_.cost(rows_[at], columns_[at], to.row, to.start);
                near_[at][next] = rows_[at] == to.row && columns_[at] >= 0 && to.start > columns_[at] &&
                                  to.start - columns_[at] <= kMaxRewriteGap;
            }
        }
    }

    // The bytes that reach run j from the end of run i (n: from the cursor)
    // with pen number `pen`.
    int reach(int i, int pen, int j) const {
        const auto at = static_cast<std::size_t>(i);
        const auto to = static_cast<std::size_t>(j);
        if (!near_[at][to]) return move_[at][to];
        return r_.reach_cost(rows_[at], columns_[at], pens_.pen(pen), runs_[to], move_[at][to]);
    }

    // The bytes of run j's colour changes from pen number `pen`, which
    // becomes the number of the pen after it.
    int colours(int j, int& pen) {
        Price& price = prices_[static_cast<std::size_t>(j)][static_cast<std::size_t>(pen)];
        if (price.cost < 0) {
            Pen after = pens_.pen(pen);
            price.cost =
                static_cast<std::int16_t>(r_.run_cost(runs_[static_cast<std::size_t>(j)], screen_, blink_on_, after));
            price.after = static_cast<std::uint8_t>(pens_.number(after));
        }
        pen = price.after;
        return static_cast<int>(price.cost);
    }

    // Each run drawn first, from where the cursor stands.
    void start_with_each() {
        for (int j = 0; j < n_; ++j) {
            OrderStep& s = table_.at(1 << j, j);
            int pen = first_pen_;
            s.cost = reach(n_, pen, j) + colours(j, pen);
            s.pen = static_cast<std::uint8_t>(pen);
        }
    }

    // Every set of runs extended by each run not yet in it. The runs of each
    // set are visited by their bits, lowest first, as a loop over all runs
    // would.
    void extend_sets() {
        const int every = all();
        for (int mask = 1; mask < every; ++mask) {
            for (int drawn = mask; drawn != 0; drawn &= drawn - 1) {
                const int last = std::countr_zero(static_cast<unsigned>(drawn));
                const OrderStep from = table_.at(mask, last);
                if (from.cost == INT_MAX) continue;
                for (int left = every & ~mask; left != 0; left &= left - 1) {
                    const int j = std::countr_zero(static_cast<unsigned>(left));
                    int pen = from.pen;
                    const int reached = reach(last, pen, j);  // with the pen before run j
                    const int cost = from.cost + reached + colours(j, pen);
                    OrderStep& to = table_.at(mask | (1 << j), j);
                    if (cost < to.cost)
                        to = OrderStep{cost, static_cast<std::int8_t>(last), static_cast<std::uint8_t>(pen)};
                }
            }
        }
    }

    // The runs along the rows, priced the same way.
    int along_rows() {
        int cost = reach(n_, first_pen_, 0);
        int pen = first_pen_;
        cost += colours(0, pen);
        for (int j = 1; j < n_; ++j) {
            cost += reach(j - 1, pen, j);
            cost += colours(j, pen);
        }
        return cost;
    }

    const Renderer& r_;
    const Runs& runs_;
    const ScreenModel& screen_;
    const bool blink_on_;
    const int n_;
    std::array<int, kOrderedRuns + 1> rows_{}, columns_{};
    std::array<std::array<int, kOrderedRuns>, kOrderedRuns + 1> move_{};
    std::array<std::array<bool, kOrderedRuns>, kOrderedRuns + 1> near_{};
    PenBook pens_;
    int first_pen_ = 0;
    std::array<std::array<Price, kMaxPens>, kOrderedRuns> prices_{};
    OrderTable table_;
};

// The order of the runs that costs the fewest bytes, searched over all
// orders: the cheapest way to have drawn each set of runs ending with each
// run, extended one run at a time.
void Renderer::cheapest_order(const Runs& runs, const ScreenModel& screen, bool blink_on, RunOrder& order) const {
    OrderSearch(*this, runs, screen, blink_on).find(order);
}

// Where the cursor stands after `run`; -1 where that is not known.
void Renderer::cursor_after(const Run& run, int& row, int& column) const {
    const bool margin = run.end >= columns_;
    row = margin && caps_->auto_margins ? -1 : run.row;
    column = margin ? (caps_->auto_margins ? -1 : columns_ - 1) : run.end;
}

}  // namespace zwerpel::terminal
