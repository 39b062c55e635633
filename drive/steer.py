"""Reads the game off the reconstructed screen and picks row keys.

The real binary seeds its random numbers from the clock, so a run cannot be
scripted in advance. Instead the driver follows the game frame by frame:
it rebuilds the board, the snake and the monster from the screen, has the
program's own game run forward for each possible row key (drive/rules_probe
under the headless platform), and presses the key that
serves its aim: keep the snake alive (for long uninterrupted stretches of
ticks, and to build up a score), or send it into the monster (to reach the
end of the game in reasonable time).
"""
import json
import random
import subprocess

import screens as S


class Rules:
    """The game's rules as the program itself gives them: drive/rules_probe
    prints the board's geometry, codes, deflectors, row keys, start cells and
    turning rule, and plays the look-ahead with the program's own ticks."""

    def __init__(self, probe):
        d = json.loads(subprocess.run([probe, "rules"], check=True, capture_output=True, text=True).stdout)
        self.cols, self.rows = d["field"]
        self.first_cell = tuple(d["screen_of_first_cell"])
        c = d["codes"]
        self.dot, self.empty, self.slash, self.backslash = c["dot"], c["empty"], c["slash"], c["backslash"]
        self.table = {int(r): tuple(cols) for r, cols in d["table"].items()}
        self.row_key = {int(r): k for r, k in d["row_keys"].items()}
        self.deflector_cells = {tuple(cell) for cell in d["deflector_cells"]}
        self.snake_start, self.snake_direction = tuple(d["snake_start"]), tuple(d["snake_direction"])
        self.monster_start, self.monster_direction = tuple(d["monster_start"]), tuple(d["monster_direction"])
        self.turn = {(dc, dr, slant): (nc, nr) for dc, dr, slant, nc, nr in d["deflect"]}
        self.star_rows = d["star_rows"]
        self.glyph = {"∙": self.dot, " ": self.empty, "/": self.slash, "\\": self.backslash}
        self.flip = {self.slash: self.backslash, self.backslash: self.slash,
                     -self.slash: -self.backslash, -self.backslash: -self.slash}
        self.char = {self.dot: ".", self.empty: " ", self.slash: "/", self.backslash: "\\"}
        self.probe = subprocess.Popen([probe, "simulate"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                      text=True, bufsize=1)

    def deflect(self, d, slant):
        return self.turn[(d[0], d[1], slant)]

    def screen_cell(self, c, r):
        """Screen row and column (1-based) of playfield cell (c, r)."""
        return r + self.first_cell[0] - 1, c + self.first_cell[1] - 1

    def simulate(self, field, snake, sdir, mpos, mdir, flips, horizon):
        """The program's own ticks from this state, after flipping `flips`.
        Returns (tick of the contact or None, dots eaten)."""
        cells = "".join(self.char.get(abs(field.get((c, r), self.empty)), " ")
                        for r in range(1, self.rows + 1) for c in range(1, self.cols + 1))
        request = "%d %s %s %d,%d %d,%d %d,%d %s\n" % (
            horizon, ",".join(map(str, flips)) or "-", ";".join("%d,%d" % cell for cell in snake),
            sdir[0], sdir[1], mpos[0], mpos[1], mdir[0], mdir[1], cells)
        self.probe.stdin.write(request)
        answer = self.probe.stdout.readline().split()
        if answer[0] == "contact":
            return int(answer[1]), int(answer[2])
        if answer[0] == "none":
            return None, int(answer[1])
        raise RuntimeError("rules_probe: " + " ".join(answer))


def add(a, b):
    return (a[0] + b[0], a[1] + b[1])


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1])


class GameModel:
    """The board, the snake and the monster as far as the screen shows them."""

    def __init__(self, rules):
        self.rules = rules
        self.field = {}
        self.snake = []          # head first, at most five cells
        self.last_at = set()
        self.turn_start()
        self.valid = False

    def turn_start(self):
        self.snake = []
        self.sdir = self.rules.snake_direction
        self.mpos = self.rules.monster_start
        self.mdir = self.rules.monster_direction
        self.valid = True

    def update(self, term):
        """Reads a frame of the game screen. Returns True when the snake's
        cells changed in it (a tick frame)."""
        at, monster = set(), None
        rules = self.rules
        for r in range(1, rules.rows + 1):
            for c in range(1, rules.cols + 1):
                ch = term.char(*rules.screen_cell(c, r))
                if ch == "@":
                    at.add((c, r))
                elif ch == "☺":
                    monster = (c, r)
                elif ch in rules.glyph:
                    self.field[(c, r)] = rules.glyph[ch]
        moved = bool(at) and at != self.last_at
        previous_at, self.last_at = self.last_at, at
        if not at:
            self.turn_start()
            return False
        for cell in at:
            if cell not in rules.deflector_cells:
                self.field[cell] = rules.empty   # the head ate it
        if not moved:
            return False
        if not self.snake:
            # The first frame of a turn shows the start cell and the first step.
            start = rules.snake_start
            first_step = add(start, rules.snake_direction)
            self.snake = [first_step, start] if at == {start, first_step} else []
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
        self.sdir = rules.deflect(d, self.field[head]) if head in rules.deflector_cells else d
        if monster is not None and monster != self.mpos:
            step = sub(monster, self.mpos)
            if abs(step[0]) + abs(step[1]) == 1:
                self.mdir = rules.deflect(step, self.field[monster]) if monster in rules.deflector_cells else step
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
        for c in self.rules.table[row]:
            self.field[(c, row)] = self.rules.flip[self.field[(c, row)]]

    def simulate(self, flips, horizon):
        """Runs the game `horizon` ticks on, after flipping `flips`.
        Returns (tick of the contact or None, dots eaten)."""
        return self.rules.simulate(self.field, self.snake, self.sdir, self.mpos, self.mdir, flips, horizon)


class Steering:
    """Chooses the row keys for one frame. Modes: 'avoid' presses a key only
    to escape a contact; 'farm' also presses one when it eats clearly more
    dots; 'seek' drives the snake into the monster."""

    HORIZON = 80

    def __init__(self, rules, seed=8):
        self.rules = rules
        self.model = GameModel(rules)
        self.rng = random.Random(seed)
        self.idle = 0
        self.keys_sent = 0

    def press(self, term, mode):
        """Presses the row keys `mode` calls for in this frame (term.key) and
        tells the model."""
        for row in self.choose(mode):
            self.keys_sent += 1
            term.key(self.rules.row_key[row])
            self.model.pressed(row)

    def play_to_end(self, term, score, min_score):
        """One frame of a game to be played to its end: keeps the snake alive
        until the score passes `min_score`, then drives it into the monster.
        Returns the score shown, or None when the frame is no game tick."""
        if not S.game(term) or S.message(term) or not self.model.update(term):
            return None
        score = S.score(term) or score
        self.press(term, "farm" if score <= min_score else "seek")
        return score

    def choose(self, mode):
        m = self.model
        if not m.valid or len(m.snake) < 2:
            return []
        options = [()] + [(r,) for r in self.rules.table]
        results = {o: m.simulate(o, self.HORIZON) for o in options}
        if mode == "seek":
            hits = [(t, len(o), o) for o, (t, _) in results.items() if t is not None]
            if not hits:
                pairs = [(a, b) for a in self.rules.table for b in self.rules.table if a < b]
                for o in pairs:
                    t, _ = m.simulate(o, self.HORIZON)
                    if t is not None:
                        hits.append((t, 2, o))
            if hits:
                self.idle = 0
                return list(min(hits)[2])
            self.idle += 1
            if self.idle % 5 == 0:
                return [self.rng.choice(list(self.rules.table))]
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
