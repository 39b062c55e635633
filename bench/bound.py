"""The tight bound on bytes for the changes between two screens of vt.py's
terminal, which the benchmark compares the bytes per frame with.

The price of the changes between two screens when every choice is made
well: only the cells that look different are drawn, the runs of changed
cells in the cheapest order, each reached by the shortest cursor move (or
by writing the unchanged cells before it again), with SGR sequences that
change only the attributes that differ. Of a blank only the background
(and reverse, underline) can be seen, so its foreground is free. Line
feeds are not counted as moves: the terminal's output processing (ONLCR)
may send them as CR LF.
"""
from vt import ROWS, COLS


def _digits(n):
    return len(str(n))


def move_cost(fr, fc, tr, tc):
    """Fewest bytes that move the cursor from (fr, fc) to (tr, tc), 0-based:
    the shortest of CUP, HPA, VPA, the relative moves, BS and CR, alone or
    one vertical and one horizontal combined."""
    if (fr, fc) == (tr, tc):
        return 0
    r1, c1 = tr + 1, tc + 1
    cup = 2 + (_digits(r1) if r1 > 1 else 0) + (1 + _digits(c1) if c1 > 1 else 0) + 1
    return min(cup, _rel_cost(fr, fc, tr, tc))


def _horizontal(fc, tc):
    if fc == tc:
        return 0
    n = abs(tc - fc)
    best = min(3 if n == 1 else 3 + _digits(n),            # ESC [ n C / D
               3 if tc == 0 else 3 + _digits(tc + 1))      # HPA
    if tc < fc:
        best = min(best, n)                                 # BS each
    if tc == 0:
        best = 1                                            # CR
    else:
        best = min(best, 1 + (3 if tc == 1 else 3 + _digits(tc)))  # CR, then right
    return best


def _rel_cost(fr, fc, tr, tc):
    if fr == tr:
        return _horizontal(fc, tc)
    n = abs(tr - fr)
    vert = min(3 if n == 1 else 3 + _digits(n), 3 if tr == 0 else 3 + _digits(tr + 1))  # CUD/CUU, VPA
    return vert + _horizontal(fc, tc)


def _colour_param_len(value, ground):
    if value == "default":
        return 2  # 39 / 49
    if value.startswith("#"):
        return 2 + 1 + 1 + 1 + 3 * 3 + 2
    n = int(value)
    if n < 8:
        return 2
    if n < 16:
        return 2 if ground == "fg" else 3   # 9x / 10x
    return 2 + 3 + _digits(n)               # 38;5;n


def _params(frm, to):
    p = []
    if frm.fg != to.fg:
        p.append(_colour_param_len(to.fg, "fg"))
    if frm.bg != to.bg:
        p.append(_colour_param_len(to.bg, "bg"))
    for field in ("bold", "italics", "underscore", "reverse"):
        if getattr(frm, field) != getattr(to, field):
            p.append(1 if getattr(to, field) else 2)
    return p


def attrs_of(ch):
    return ch._replace(data=" ")


def _plain(a):
    return a._replace(fg="default", bg="default", bold=False, italics=False,
                      underscore=False, reverse=False, strikethrough=False)


def sgr_cost(a, b):
    """Fewest bytes of one SGR that turns attributes a into b (0 when equal):
    the attributes that differ, or a reset and those that differ from the
    defaults."""
    if a == b:
        return 0
    p = _params(a, b)
    best = 3 + sum(p) + max(0, len(p) - 1)
    p0 = _params(_plain(a), b)
    return min(best, 3 + (1 + sum(p0) + len(p0) if p0 else 0))


def visible(ch):
    """What can be seen of a cell."""
    if ch.data == " ":
        return (" ", ch.bg, ch.reverse, ch.underscore)
    return ch


def _pen_for(pen, ch):
    """(bytes, pen) of the cheapest SGR from `pen` that draws `ch` right."""
    if ch.data != " ":
        a = attrs_of(ch)
        return sgr_cost(pen, a), a
    seen = dict(bg=ch.bg, reverse=ch.reverse, underscore=ch.underscore)
    keep, reset = pen._replace(**seen), _plain(pen)._replace(**seen)
    return min((sgr_cost(pen, keep), keep), (sgr_cost(pen, reset), reset), key=lambda t: t[0])


def _draws(pen, ch):
    return _pen_for(pen, ch)[0] == 0


def _runs(before, after):
    out = []
    for y in range(ROWS):
        rb, ra = before[y], after[y]
        x = 0
        while x < COLS:
            if visible(rb[x]) == visible(ra[x]):
                x += 1
                continue
            start = x
            while x < COLS and visible(rb[x]) != visible(ra[x]):
                x += 1
            out.append((y, start, x))
    return out


def _draw_run(after, run, cursor, pen):
    """Bytes to reach and draw `run` from the cursor and pen; the cursor and
    pen after it."""
    y, start, end = run
    cy, cx = cursor
    cost = move_cost(cy, cx, y, start)
    if cy == y and cx < start:
        gap = after[y][cx:start]
        if all(_draws(pen, g) for g in gap):
            cost = min(cost, sum(len(g.data.encode()) for g in gap))
    for ch in after[y][start:end]:
        c, pen = _pen_for(pen, ch)
        cost += c + len(ch.data.encode())
    # The program switches automatic margins off where it can (xterm): the
    # cursor stays at the last column.
    return cost, (y, min(end, COLS - 1)), pen


def _in_row_order(after, runs, cursor, pen):
    total = 0
    for run in runs:
        c, cursor, pen = _draw_run(after, run, cursor, pen)
        total += c
    return total


def _best_order(after, runs, cursor, pen):
    """The cheapest order of the runs, exactly, over every order (runs
    separated by changed cells only, so no gap rewrite crosses a run)."""
    n = len(runs)
    states = {(0, -1): {(cursor, pen): 0}}
    for _ in range(n):
        nxt = {}
        for (mask, _last), by_state in states.items():
            for j in range(n):
                if mask & (1 << j):
                    continue
                for (cur, p), cost in by_state.items():
                    c, cur2, p2 = _draw_run(after, runs[j], cur, p)
                    slot = nxt.setdefault((mask | 1 << j, j), {})
                    key = (cur2, p2)
                    if cost + c < slot.get(key, 1 << 30):
                        slot[key] = cost + c
        states = nxt
    return min(v for by_state in states.values() for v in by_state.values())


EXACT_ORDER_RUNS = 7  # above this many runs, row order (the search grows as n! / 2^n)


def tight_bound(before, after, cursor):
    """Bytes a renderer that chooses well sends to turn screen `before` into
    `after` (see above). The cursor's place and colours at the start come
    from the terminal; cursor visibility and a final cursor move are not
    counted. Returns (bytes, changed cells, runs)."""
    cy, cx, cattr = cursor
    pen = attrs_of(cattr)
    runs = _runs(before, after)
    changed = sum(e - s for _, s, e in runs)
    start = (cy, cx)
    if not runs:
        return 0, 0, 0
    total = _in_row_order(after, runs, start, pen)
    if len(runs) <= EXACT_ORDER_RUNS:
        total = min(total, _best_order(after, runs, start, pen))
    return total, changed, len(runs)
