/*
 * Picks and writes the cheapest cursor move by comparing the byte lengths of the sequences the
 * terminal offers. cost and write both go through plan, so they settle on the same move. plan
 * weighs an absolute move against a vertical step joined to whatever horizontal finds best. The
 * lengths come from a table that kept_size fills on first use, so even these const methods change
 * state, which copies may share.
 */
#include "platform/terminal/render/cursor_moves.hpp"

#include <cstdlib>
#include <cstring>

namespace zwerpel::terminal {

namespace {

// The largest value a table byte can hold. Used as a cost it rules a step out by itself: a sum
// that includes it is 255 or more, and so never beats the best so far, which is 255 at most.
constexpr int kUnavailable = 255;

}  // namespace

std::string CursorMoves::bytes(Step step, int n) const {
    const TermCaps& c = *caps_;
    auto call = [n](const std::function<std::string(int)>& f) { return f ? f(n) : std::string{}; };
    switch (step) {
        case Step::Absolute: return c.cup(n / kColumns, n % kColumns);
        case Step::Right: return call(c.cuf);
        case Step::Left: return call(c.cub);
        case Step::Up: return call(c.cuu);
        case Step::Down: return call(c.cud);
        case Step::Column: return call(c.hpa);
        case Step::Row: return call(c.vpa);
        case Step::Return: return c.cr;
        case Step::Backspaces:  // only a one-byte step left is worth repeating
            return c.cub && c.cub(1) == "\b" ? std::string(static_cast<std::size_t>(n), '\b') : std::string{};
        default: return {};
    }
}

CursorMoves::Kept& CursorMoves::kept_bytes(Step step, int n) const {
    return (*table_->steps)[static_cast<std::size_t>(step)][static_cast<std::size_t>(n)];
}

// Zero is never stored, since kept_size takes it to mean not yet asked: a missing sequence becomes
// 255 and is not formatted again at each choice.
void CursorMoves::keep(std::uint8_t& size, Step step, int n) const {
    const std::string s = bytes(step, n);
    size = static_cast<std::uint8_t>(s.empty() || s.size() >= kUnavailable ? kUnavailable : s.size());
    if (step != Step::Absolute && s.size() <= sizeof(Kept::bytes)) std::memcpy(kept_bytes(step, n).bytes, s.data(), s.size());
}

// The length of a step's sequence for `n`.
int CursorMoves::length(Step step, int n) const {
    if (n < 0 || n > kColumns) return kUnavailable;
    return kept_size(step, n);
}

// Appends a step's sequence for `n`; an absolute move, or a step too long
// to keep, is formatted again.
void CursorMoves::append(std::string& out, Step step, int n) const {
    // kept_size has to come first: it makes the table and fills in the bytes read below. A step
    // the terminal lacks has size 255, more than Kept holds, so it goes to bytes and adds nothing.
    const auto size = static_cast<std::size_t>(kept_size(step, n));
    if (step != Step::Absolute && size <= sizeof(Kept::bytes)) out.append(kept_bytes(step, n).bytes, size);
    else out += bytes(step, n);
}

CursorMoves::Plan CursorMoves::horizontal(int from_column, int column) const {
    Plan best{0, Step::None, Step::None};
    if (from_column == column) return best;
    const int n = std::abs(column - from_column);
    best = column > from_column ? Plan{length(Step::Right, n), Step::None, Step::Right}
                                : Plan{length(Step::Left, n), Step::None, Step::Left};
    // Only a strictly shorter step replaces the best, so the earlier one wins a tie. Where a left
    // step is ESC [ n D, three columns back cost 4 bytes against 3 backspaces, but four columns
    // tie and keep the left step.
    auto consider = [&best](int cost, Step step) {
        if (cost < best.cost) best = {cost, Step::None, step};
    };
    if (column < from_column) consider(length(Step::Backspaces, n), Step::Backspaces);
    consider(length(Step::Column, column), Step::Column);
    if (column == 0) consider(length(Step::Return, 0), Step::Return);
    else consider(length(Step::Return, 0) + length(Step::Right, column), Step::ReturnRight);
    return best;
}

CursorMoves::Plan CursorMoves::plan(int from_row, int from_column, int row, int column) const {
    // The cell number packs both coordinates: row 2, column 5 becomes 2 * 80 + 5 = 165, which
    // bytes splits again with / and %.
    Plan best{kept_size(Step::Absolute, row * kColumns + column), Step::Absolute, Step::None};
    if (from_row < 0 || from_column < 0) return best;
    Plan across = horizontal(from_column, column);
    if (from_row != row) {
        const int n = std::abs(row - from_row);
        const Step relative = row > from_row ? Step::Down : Step::Up;
        const bool by_row = length(Step::Row, row) < length(relative, n);
        across.vertical = by_row ? Step::Row : relative;
        across.cost += by_row ? length(Step::Row, row) : length(relative, n);
    }
    return across.cost < best.cost ? across : best;
}

int CursorMoves::cost(int from_row, int from_column, int row, int column) const {
    if (from_row == row && from_column == column) return 0;
    return plan(from_row, from_column, row, column).cost;
}

void CursorMoves::write(std::string& out, int from_row, int from_column, int row, int column) const {
    if (from_row == row && from_column == column) return;
    const Plan p = plan(from_row, from_column, row, column);
    if (p.vertical == Step::Absolute) {
        append(out, Step::Absolute, row * kColumns + column);
        return;
    }
    // An unknown start never gets this far, since plan then answers with an absolute move; the
    // distances below are counted from a real cell.
    if (p.vertical == Step::Row) append(out, Step::Row, row);
    else if (p.vertical != Step::None) append(out, p.vertical, std::abs(row - from_row));
    switch (p.horizontal) {
        case Step::None: break;
        case Step::Column: append(out, Step::Column, column); break;
        case Step::Return: append(out, Step::Return, 0); break;
        case Step::ReturnRight:
            append(out, Step::Return, 0);
            append(out, Step::Right, column);
            break;
        default: append(out, p.horizontal, std::abs(column - from_column)); break;
    }
}

}  // namespace zwerpel::terminal
