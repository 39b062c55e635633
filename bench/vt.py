"""A terminal emulator for the benchmark: pyte, plus what ncurses sends for
xterm-256color that pyte lacks (REP, CSI b), and colours kept as exact palette
numbers so that a change of colour is a change of the cell.

Also prices a set of changed cells at the fewest bytes a renderer could send
for them: the lower bound that bytes per tick are compared with.
"""
import pyte

ROWS, COLS = 25, 80


class Screen(pyte.Screen):
    """pyte's screen with REP and exact SGR colours.

    Cell attributes: fg and bg are palette numbers as strings ("0".."255") or
    "default"; bold, reverse, underscore as usual; blink is kept in the
    "italics" field (the program never uses italics)."""

    def __init__(self, columns=COLS, lines=ROWS):
        super().__init__(columns, lines)
        self.last_char = None

    def draw(self, data):
        super().draw(data)
        if data:
            self.last_char = data[-1]

    def repeat_last(self, count=1, *args, **kwargs):
        if self.last_char is not None:
            super().draw(self.last_char * max(1, count))

    def select_graphic_rendition(self, *attrs, **kwargs):
        if kwargs.get("private"):
            return
        attrs = list(attrs) or [0]
        a = self.cursor.attrs._asdict()
        i = 0
        while i < len(attrs):
            p = attrs[i]
            if p == 0:
                a.update(fg="default", bg="default", bold=False, italics=False,
                         underscore=False, reverse=False, strikethrough=False)
            elif p == 1:
                a["bold"] = True
            elif p == 22:
                a["bold"] = False
            elif p in (5, 6):
                a["italics"] = True      # blink
            elif p == 25:
                a["italics"] = False
            elif p == 4:
                a["underscore"] = True
            elif p == 24:
                a["underscore"] = False
            elif p == 7:
                a["reverse"] = True
            elif p == 27:
                a["reverse"] = False
            elif 30 <= p <= 37:
                a["fg"] = str(p - 30)
            elif p == 39:
                a["fg"] = "default"
            elif 40 <= p <= 47:
                a["bg"] = str(p - 40)
            elif p == 49:
                a["bg"] = "default"
            elif 90 <= p <= 97:
                a["fg"] = str(p - 90 + 8)
            elif 100 <= p <= 107:
                a["bg"] = str(p - 100 + 8)
            elif p in (38, 48) and i + 1 < len(attrs):
                key = "fg" if p == 38 else "bg"
                if attrs[i + 1] == 5 and i + 2 < len(attrs):
                    a[key] = str(attrs[i + 2])
                    i += 2
                elif attrs[i + 1] == 2 and i + 4 < len(attrs):
                    a[key] = "#%02x%02x%02x" % tuple(attrs[i + 2:i + 5])
                    i += 4
            i += 1
        self.cursor.attrs = self.cursor.attrs._replace(**a)


class Stream(pyte.ByteStream):
    csi = dict(pyte.ByteStream.csi)
    csi["b"] = "repeat_last"
    events = pyte.ByteStream.events | {"repeat_last"}


class Terminal:
    def __init__(self, respond=None):
        self.screen = Screen()
        if respond is not None:
            self.screen.write_process_input = respond
        self.stream = Stream(self.screen)

    def feed(self, data):
        self.stream.feed(data)

    def row(self, r):
        """Text of screen row r (1-based)."""
        line = self.screen.buffer[r - 1]
        return "".join(line[x].data for x in range(COLS))

    def char(self, r, c):
        return self.screen.buffer[r - 1][c - 1].data

    def cell(self, r, c):
        return self.screen.buffer[r - 1][c - 1]

    def text(self):
        return [self.row(r) for r in range(1, ROWS + 1)]

    def snapshot(self):
        buf = self.screen.buffer
        return tuple(tuple(buf[y][x] for x in range(COLS)) for y in range(ROWS))

    def cursor_state(self):
        c = self.screen.cursor
        return (c.y, c.x, c.attrs)

    def cursor_hidden(self):
        return self.screen.cursor.hidden


# ---- the lower bound on bytes for a set of changed cells -------------------

def _digits(n):
    return len(str(n))


def move_cost(fr, fc, tr, tc):
    """Fewest bytes that move the cursor from (fr, fc) to (tr, tc), 0-based:
    the shortest of CUP and its short forms, HPA, VPA, the relative moves,
    CR, LF and BS, alone or CR/LF combined."""
    if (fr, fc) == (tr, tc):
        return 0
    r1, c1 = tr + 1, tc + 1
    best = 2 + (_digits(r1) if r1 > 1 else 0) + (1 + _digits(c1) if c1 > 1 else 0) + 1
    if fr == tr:
        d = tc - fc
        n = abs(d)
        rel = 3 if n == 1 else 3 + _digits(n)   # ESC [ n C / D
        best = min(best, rel, 3 + _digits(c1) if c1 > 1 else 3)  # HPA
        if d < 0:
            best = min(best, n)                  # BS each
        if tc == 0:
            best = min(best, 1)                  # CR
    else:
        dr = tr - fr
        n = abs(dr)
        vert = 3 if n == 1 else 3 + _digits(n)
        vpa = 3 + _digits(r1) if r1 > 1 else 3
        if tc == fc:
            best = min(best, vert, vpa)
            if 0 < dr <= 2:
                best = min(best, dr)             # LF each
        else:
            horiz = move_cost(tr, fc, tr, tc)
            best = min(best, min(vert, vpa) + horiz)
            if 0 < dr <= 2:
                best = min(best, dr + horiz)
            if tc == 0 and 0 < dr <= 2:
                best = min(best, 1 + dr)         # CR LF
    return best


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


def sgr_cost(a, b):
    """Fewest bytes of one SGR that turns attributes a into b (0 when equal)."""
    if a == b:
        return 0
    def params(frm, to):
        p = []
        if frm.fg != to.fg:
            p.append(_colour_param_len(to.fg, "fg"))
        if frm.bg != to.bg:
            p.append(_colour_param_len(to.bg, "bg"))
        for field, on, off in (("bold", 1, 2), ("italics", 1, 2), ("underscore", 1, 2), ("reverse", 1, 2)):
            if getattr(frm, field) != getattr(to, field):
                p.append(on if getattr(to, field) else off)
        return p
    p = params(a, b)
    best = 3 + sum(p) + max(0, len(p) - 1)
    # Or reset first, then set what differs from the defaults.
    d = a._replace(fg="default", bg="default", bold=False, italics=False,
                   underscore=False, reverse=False, strikethrough=False)
    p0 = params(d, b)
    best = min(best, 3 + (1 + sum(p0) + len(p0) if p0 else 0))
    return best


def attrs_of(ch):
    return ch._replace(data=" ")


def lower_bound(before, after, cursor):
    """Bytes a renderer must send to turn screen `before` into `after`.

    Changed cells are taken row by row, left to right, in runs; each run costs
    the shortest cursor move from where the last one ended (or the rewrite of
    the unchanged cells between, when that is shorter and their colours are
    those in effect), an SGR where the colours change, and the UTF-8 bytes of
    its glyphs. The cursor's place and colours at the start come from the
    terminal. Cursor visibility and a final cursor move are not counted.
    Returns (bytes, changed cells, runs)."""
    cy, cx, cattr = cursor
    cattr = attrs_of(cattr)
    total = changed = runs = 0
    for y in range(ROWS):
        rb, ra = before[y], after[y]
        x = 0
        while x < COLS:
            if rb[x] == ra[x]:
                x += 1
                continue
            start = x
            while x < COLS and rb[x] != ra[x]:
                x += 1
            runs += 1
            # Reaching the run: a cursor move, or rewriting the cells in between.
            cost = move_cost(cy, cx, y, start)
            if cy == y and cx < start:
                gap = ra[cx:start]
                if all(attrs_of(g) == cattr for g in gap):
                    cost = min(cost, sum(len(g.data.encode()) for g in gap))
            total += cost
            for ch in ra[start:x]:
                a = attrs_of(ch)
                total += sgr_cost(cattr, a)
                cattr = a
                total += len(ch.data.encode())
                changed += 1
            cy, cx = y, x
            if cx >= COLS:
                cx = COLS - 1
    return total, changed, runs
