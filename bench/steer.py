"""Reads the game off the reconstructed screen and picks row keys.

The real binary seeds its random numbers from the clock, so a run cannot be
scripted in advance. Instead the benchmark follows the game frame by frame:
it rebuilds the board, the snake and the monster from the screen, runs the
game's rules forward for each possible row key, and presses the key that
serves its aim: keep the snake alive (for long uninterrupted stretches of
ticks, and to build up a score), or send it into the monster (to reach the
end of the game in reasonable time).
"""
import random

FIELD_COLS, FIELD_ROWS = 57, 13
# Deflector columns per row (rows 2-12) and the key that flips each row.
TABLE = {2: (20, 33), 3: (13, 45), 4: (3, 23, 38), 5: (7, 53), 6: (28, 43), 7: (18, 50),
         8: (11, 35), 9: (25, 55), 10: (5, 48), 11: (15, 40), 12: (9, 30)}
ROW_KEY = {2: "1", 3: "2", 4: "3", 5: "4", 6: "5", 7: "6", 8: "7", 9: "8", 10: "9", 11: "0", 12: "-"}
DOT, EMPTY, SLASH, BACKSLASH = 249, 32, 47, 92
GLYPH = {"∙": DOT, " ": EMPTY, "/": SLASH, "\\": BACKSLASH}
FLIP = {SLASH: BACKSLASH, BACKSLASH: SLASH, -SLASH: -BACKSLASH, -BACKSLASH: -SLASH}
SNAKE_START = (2, 2)
MONSTER_START = (56, 12)


def is_ring(c, r):
    return c in (1, FIELD_COLS) or r in (1, FIELD_ROWS)


DEFLECTOR_CELLS = {(c, r) for r, cols in TABLE.items() for c in cols} | {
    (c, r) for c in range(1, FIELD_COLS + 1) for r in range(1, FIELD_ROWS + 1) if is_ring(c, r)}


def deflect(d, slant):
    dc, dr = d
    if slant == SLASH:
        return (0, -dc) if dr == 0 else (-dr, 0)
    return (0, dc) if dr == 0 else (dr, 0)


def add(a, b):
    return (a[0] + b[0], a[1] + b[1])


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1])


def screen_cell(c, r):
    """Screen row and column (1-based) of playfield cell (c, r)."""
    return r + 4, c + 10


class GameModel:
    """The board, the snake and the monster as far as the screen shows them."""

    def __init__(self):
        self.field = {}
        self.snake = []          # head first, at most five cells
        self.sdir = (1, 0)
        self.mpos = MONSTER_START
        self.mdir = (-1, 0)
        self.valid = False
        self.last_at = set()

    def turn_start(self):
        self.snake = []
        self.sdir = (1, 0)
        self.mpos = MONSTER_START
        self.mdir = (-1, 0)
        self.valid = True

    def update(self, term):
        """Reads a frame of the game screen. Returns True when the snake's
        cells changed in it (a tick frame)."""
        at, monster = set(), None
        for r in range(1, FIELD_ROWS + 1):
            for c in range(1, FIELD_COLS + 1):
                ch = term.char(*screen_cell(c, r))
                if ch == "@":
                    at.add((c, r))
                elif ch == "☺":
                    monster = (c, r)
                elif ch in GLYPH:
                    self.field[(c, r)] = GLYPH[ch]
        moved = bool(at) and at != self.last_at
        previous_at, self.last_at = self.last_at, at
        if not at:
            self.turn_start()
            return False
        for cell in at:
            if cell not in DEFLECTOR_CELLS:
                self.field[cell] = EMPTY   # the head ate it
        if not moved:
            return False
        if not self.snake:
            # The first frame of a turn shows the start cell and the first step.
            self.snake = [(3, 2), SNAKE_START] if at == {SNAKE_START, (3, 2)} else []
        else:
            # The new head, or heads when a frame was missed, each next to the last.
            new = at - set(self.snake)
            while new:
                nxt = [c for c in new if abs(c[0] - self.snake[0][0]) + abs(c[1] - self.snake[0][1]) == 1]
                if len(nxt) != 1:
                    break
                self.snake.insert(0, nxt[0])
                new.discard(nxt[0])
            del self.snake[5:]
        self.valid = len(self.snake) >= 2 and set(self.snake) == at
        if not self.valid:
            self.valid = self.rebuild(at, at - previous_at)
        if not self.valid:
            return True
        head = self.snake[0]
        d = sub(head, self.snake[1])
        self.sdir = deflect(d, self.field[head]) if head in DEFLECTOR_CELLS else d
        if monster is not None and monster != self.mpos:
            step = sub(monster, self.mpos)
            if abs(step[0]) + abs(step[1]) == 1:
                self.mdir = deflect(step, self.field[monster]) if monster in DEFLECTOR_CELLS else step
            else:
                self.valid = False
            self.mpos = monster
        return True

    def rebuild(self, at, fresh):
        """Orders the snake's cells again from its new head, when each cell
        has exactly one unused neighbour among them."""
        if len(fresh) != 1:
            return False
        order = [next(iter(fresh))]
        left = set(at) - set(order)
        while left:
            nxt = [c for c in left if abs(c[0] - order[-1][0]) + abs(c[1] - order[-1][1]) == 1]
            if len(nxt) != 1:
                return False
            order.append(nxt[0])
            left.discard(nxt[0])
        self.snake = order
        return len(order) >= 2

    def pressed(self, row):
        """The model's side of a row key: the deflectors under the snake are
        flipped too, where the screen cannot show it."""
        for c in TABLE[row]:
            self.field[(c, row)] = FLIP[self.field[(c, row)]]

    def simulate(self, flips, horizon):
        """Runs the game's rules `horizon` ticks on, after flipping `flips`.
        Returns (tick of the contact or None, dots eaten)."""
        f = dict(self.field)
        for cell in self.snake:
            if cell in DEFLECTOR_CELLS:
                f[cell] = -abs(f[cell])
        for row in flips:
            for c in TABLE[row]:
                f[(c, row)] = FLIP[f[(c, row)]]
        head = self.snake[0]
        body = self.snake[1:] + [None] * (5 - len(self.snake))
        sdir, mpos, mdir = self.sdir, self.mpos, self.mdir
        dots = 0
        for t in range(1, horizon + 1):
            tail = body[3]
            if tail is not None:
                f[tail] = abs(f[tail])
            body = [head] + body[:3]
            head = add(head, sdir)
            v = f[head]
            if head == mpos and v not in (SLASH, BACKSLASH):
                return t, dots
            if v == DOT:
                f[head] = EMPTY
                dots += 1
            elif v in (SLASH, BACKSLASH):
                sdir = deflect(sdir, v)
                f[head] = -v
            n = add(mpos, mdir)
            if f[n] < 0:
                continue
            if n == head or n in body:
                return t, dots
            mpos = n
            if f[n] in (SLASH, BACKSLASH):
                mdir = deflect(mdir, f[n])
        return None, dots


class Steering:
    """Chooses the row keys for one frame. Modes: 'avoid' presses a key only
    to escape a contact; 'farm' also presses one when it eats clearly more
    dots; 'seek' drives the snake into the monster."""

    HORIZON = 80

    def __init__(self, seed=8):
        self.model = GameModel()
        self.rng = random.Random(seed)
        self.idle = 0
        self.keys_sent = 0

    def choose(self, mode):
        m = self.model
        if not m.valid or len(m.snake) < 2:
            return []
        options = [()] + [(r,) for r in TABLE]
        results = {o: m.simulate(o, self.HORIZON) for o in options}
        if mode == "seek":
            hits = [(t, len(o), o) for o, (t, _) in results.items() if t is not None]
            if not hits:
                pairs = [(a, b) for a in TABLE for b in TABLE if a < b]
                for o in pairs:
                    t, _ = m.simulate(o, self.HORIZON)
                    if t is not None:
                        hits.append((t, 2, o))
            if hits:
                self.idle = 0
                return list(min(hits)[2])
            self.idle += 1
            if self.idle % 5 == 0:
                return [self.rng.choice(list(TABLE))]
            return []
        t0, dots0 = results[()]
        safe = [(d, o) for o, (t, d) in results.items() if t is None]
        if mode == "avoid":
            if t0 is None or t0 > 20:
                return []
        else:  # farm
            if t0 is None and not (safe and max(safe)[0] >= dots0 + 4):
                return []
        if safe:
            best = max(safe, key=lambda s: (s[0], -len(s[1])))
            return list(best[1])
        latest = max(results.items(), key=lambda kv: kv[1][0])
        return list(latest[0])
