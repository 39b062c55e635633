#!/usr/bin/python3
"""The benchmark table of ZWERPEL: the real program in a pseudo-terminal of
the benchmark's own at 80x25, its audio through a libasound configuration of
the benchmark's own (a null device, a device that writes a file, or none),
and the headless simulation speed from Google Benchmark.

Usage: bench.py BUILD_DIR [--sim-json FILE] [--quick]
"""
import argparse
import json
import os
import shutil
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(1, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "drive"))

import audio  # noqa: E402
import memory  # noqa: E402
import peers  # noqa: E402
import screens as S  # noqa: E402
from pty_run import Proc, first_chunk_where, now_ns, replay  # noqa: E402
from steer import Rules, Steering  # noqa: E402
from bound import tight_bound  # noqa: E402

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
HS_FILE = os.path.join(REPO, "data", "ZWERPEL.HS")


class AtMost:
    """A value at most `bound`, or at most `bound` times a scale the row
    gives at run time (`of` names it); with bound None the row gives the
    bound at run time, and `of` names it."""

    def __init__(self, bound, of=None):
        self.bound, self.of = bound, of

    def text(self, unit, bound=None, scale=None):
        if self.bound is None:
            return "<= " + self.of
        if self.of:
            return "<= %g x %s" % (self.bound, self.of)
        return "<= %g%s" % (self.bound, shown_unit(unit))

    def met(self, value, bound=None, scale=None):
        if self.bound is None:
            return None if bound is None else value <= bound
        if self.of:
            return None if scale is None else value <= self.bound * scale
        return value <= self.bound


class AtLeast:
    def __init__(self, bound):
        self.bound = bound

    def text(self, unit):
        return ">= {:,}{}".format(self.bound, shown_unit(unit))

    def met(self, value):
        return value >= self.bound


class Near:
    """A value within `tolerance` of a centre, the row's own or given at run
    time; in % of the centre when `percent`."""

    def __init__(self, tolerance, percent=False, centre=None):
        self.tolerance, self.percent, self.centre = tolerance, percent, centre

    def text(self, unit, centre=None):
        c = self.centre if centre is None else centre
        if c is None:
            return "+-%g%s" % (self.tolerance, "%" if self.percent else shown_unit(unit))
        if self.percent:
            return "%.2f +-%g%%" % (c, self.tolerance)
        return "%.2f +-%g%s" % (c, self.tolerance, shown_unit(unit))

    def met(self, value, centre=None):
        c = self.centre if centre is None else centre
        return abs(value - c) <= (c * self.tolerance / 100 if self.percent else self.tolerance)


class Shown:
    """No target: the row is there for scale, for the reason given."""

    def __init__(self, reason):
        self.reason = reason

    def text(self, unit):
        return "- (%s)" % self.reason

    def met(self, value):
        return None


def shown_unit(unit):
    return {"% core": "%", "": "", "x": ""}.get(unit, " " + unit)


# Every row of the table: figure, unit, method and limit. Figure and method
# are filled in from the run ({device}, {runs}, ...); the limit is what the
# value must meet, or Shown with the reason the row has none.
CPU = "schedstat {seconds:.0f} s, {device}; {split}"
# The whole RSS counts the pages of libc, libstdc++ and ncurses that the
# kernel maps around each one touched from what the machine has cached: the
# same build (49ad255) had 3.97 MB at its title on one machine and 4.08 to
# 4.14 MB on another. What the program holds of its own (its file's pages and
# all anonymous memory) is what it can change; its limit is 49ad255's own
# memory, 0.66 MB, plus the 0.04 MB by which the kernel's mapping of the
# program's file scatters from run to run.
SHARED = "the libraries' mapped pages depend on the machine (49ad255: 3.97 or 4.14 MB); the limit is on own memory"
OWN = "Rss of its file + Anonymous of the rest (smaps)"
ROWS = {
    "first byte": ("start-up: first byte ({device})", "ms", "exec to 1st chunk that draws, median of {runs}",
                   AtMost(10)),
    "title drawn": ("start-up: title drawn ({device})", "ms", "exec to title complete, median of {runs}",
                    AtMost(50)),
    "title rss": ("RSS at the title, before any tone", "MB", "VmRSS, median of {runs}, started without options",
                  Shown(SHARED)),
    "title own": ("own memory at the title, before any tone", "MB", OWN + ", median of {runs}", AtMost(0.70)),
    "file size": ("size of {label}", "KB", "{name}, as built (Release, not stripped)", Shown("for scale")),
    "probe start": ("reference: empty main, ncursesw only", "ms", "exec to its one byte, median",
                    Shown("reference")),
    "probe rss": ("reference: its peak RSS", "MB", "VmHWM", Shown("reference")),
    "cpu title": ("CPU: title (animated)", "% core", CPU, AtMost(0.5)),
    "peer": ("peer: moon-buggy, game with a bell every 0.25 s", "% core",
             "schedstat {seconds:.0f} s, all {count} thread(s), same pty, its game driving itself "
             "({frames_per_s:.1f} frames/s), a wrong key every 0.25 s; its only sound: ncurses beep, a BEL to the "
             "terminal ({bells} sent), no audio device; title still: {title_cpu:.3f}%",
             Shown("the target of the CPU while tones play")),
    "cpu tones": ("CPU while tones play, all threads", "% core",
                  "schedstat {seconds:.0f} s, title, a 1-tick tone every 0.25 s, null device; {split}; moon-buggy "
                  "was 0.113% on the first side-by-side machine", AtMost(None, "moon-buggy's, above")),
    "threads": ("threads while tones play", "", "/proc/PID/task, most seen", AtMost(2)),
    "cpu menu": ("CPU: main menu (animated)", "% core", CPU, AtMost(0.5)),
    "cpu menu quiet": ("CPU: main menu, no sound device", "% core", CPU, AtMost(0.5)),
    "cpu instructions": ("CPU: instructions", "% core", CPU, AtMost(0.1)),
    "cpu table": ("CPU: high-score table (animated)", "% core", CPU, AtMost(0.5)),
    "cpu file error": ("CPU: file-error box", "% core", CPU, AtMost(0.1)),
    "cpu game": ("CPU: running game", "% core", "schedstat ticks 20-200 ({seconds:.0f} s), {device}; {split}",
                 AtMost(0.5)),
    "cpu prompt": ("CPU: 'Druk op een toets' prompt", "% core", CPU, AtMost(0.1)),
    "cpu editor": ("CPU: name editor", "% core", CPU, AtMost(0.1)),
    "tick bytes": ("bytes per game tick, median", "B", "pty bytes, {pairs} ticks", AtMost(1.10, "bound")),
    "tick bytes p95": ("bytes per game tick, p95", "B", "pty bytes, {pairs} ticks", Shown("for scale")),
    "tick bound": ("tight bound per tick, median", "B", "changed cells {cells:.1f}/tick, priced",
                   Shown("the scale of the rows around it")),
    "tick ratio": ("bytes per tick / tight bound", "x", "median over median", AtMost(1.10)),
    "game ratio": ("game bytes / tight bound, all ticks", "x", "sum over sum", AtMost(1.10)),
    "title ratio": ("title animating: bytes / tight bound", "x", "sum over sum, {frames} frames, {sent} B",
                    AtMost(1.10)),
    "tick mean": ("tick interval, mean", "ms", "output bursts, {intervals} intervals",
                  Near(1, percent=True, centre=109.86)),
    "tick min": ("tick interval, min", "ms", "output bursts", AtLeast(55)),
    "tick max": ("tick interval, max", "ms", "output bursts", AtMost(115)),
    "tick deviation": ("tick interval, |dev| p95 / max", "ms", "from 109.86 ms", Shown("for scale")),
    "ticker": ("reference: C ticker |dev| p95 / max", "ms", "{sleeps} absolute sleeps of 109.86 ms",
               Shown("reference")),
    "menu output": ("output in the main menu", "B/s", "pty bytes over {seconds:.1f} s", AtMost(2048)),
    "rss before tone": ("RSS before the first tone", "MB", "VmHWM, title drawn, no tone yet", Shown(SHARED)),
    "own before tone": ("own memory before the first tone", "MB", OWN + ", title drawn, no tone yet", AtMost(0.70)),
    "peak rss tones": ("peak RSS (after a game with tones)", "MB", "VmHWM, title-menu-game-exit", AtMost(5.7)),
    "peak rss quiet": ("peak RSS (no sound device)", "MB", "VmHWM, title-menu-game-exit", AtMost(8)),
    "sim": ("headless ticks/s", "ticks/s", "Google Benchmark, 1 core, virtual clock", AtLeast(1_000_000)),
    "sim keys": ("headless ticks/s, a key each tick", "ticks/s", "Google Benchmark, 1 core, virtual clock",
                 AtLeast(1_000_000)),
    "demo size": ("demo of a whole five-turn game", "B", "drive/terminal_game.zdm, recorded in a terminal",
                  AtMost(1024)),
    "timedemo": ("timedemo: the terminal's game flat out", "ticks/s",
                 "Google Benchmark, 1 core, {ticks:.0f} ticks and {frames:.0f} frames a game, nothing shown",
                 Shown("for scale")),
    "timedemo cost": ("timedemo: cost per tick, a headless game's demo", "us",
                      "its {ticks:.0f} ticks replayed from its {bytes:.0f}-byte demo", Shown("against live, below")),
    "live cost": ("the same game live on the headless clock: per tick", "us",
                  "the same {ticks:.0f} ticks, keys at their ticks, recorder on", Shown("reference")),
    "tone pitch": ("tone pitch {hz} Hz", "Hz", "zero crossings, 5-tick tone, file device", Near(0.5, percent=True)),
    "tone length": ("tone length {ticks:g} tick {hz} Hz", "ms", "first to last sounding sample", Near(1)),
    "queued gap": ("gap between queued tones", "ms", "silent samples inside 5 queued 5-tick tones", AtMost(0)),
    "queued total": ("5 queued 5-tick tones, total", "ms", "first to last sample, {found} tones found", Near(1)),
    "queued pitch": ("queued tones: worst pitch error", "%", "zero crossings per tone of the 5", AtMost(0.5)),
    "player cpu": ("reference: tone player, CPU all threads", "% core",
                   "schedstat first {seconds:.0f} s (5 ticks x 3, 0.2 tick x 3, 5 queued), null device; {split}",
                   Shown("reference")),
    "first tone": ("zwerpel: first tone of the run", "ms", "title wrong key, device opens, worst of {runs}{gaps}",
                   Near(1)),
    "wrong key pitch": ("zwerpel: wrong-key tone pitch", "Hz", "3 queued tones, zero crossings, worst of {runs}",
                        Near(0.5, percent=True)),
    "queued ticks": ("zwerpel: 3 queued 1-tick tones", "ms", "title, 3 keys at once, worst of {runs}{gaps}", Near(1)),
    "exit tone": ("zwerpel: tone sounding at exit", "ms", "wrong key + Esc on the title, worst of {runs}{gaps}",
                  Near(1)),
}


class Table:
    def __init__(self):
        self.rows = []
        self.notes = []

    def row(self, key, value, limit=None, **words):
        """Row `key` of ROWS with its value: a number, a text for a row shown
        for scale, or None when it was not measured, which misses a target.
        `limit` holds the limit's run-time part (bound, scale or centre),
        `words` what the figure and the method name."""
        figure, unit, method, rule = ROWS[key]
        limit = limit or {}
        target = rule.text(unit, **limit)
        if value is None:
            ok = None if isinstance(rule, Shown) else False
            self.rows.append((figure.format(**words), None, unit, "not reached", target, ok))
            return
        ok = None if isinstance(value, str) else rule.met(value, **limit)
        self.rows.append((figure.format(**words), value, unit, method.format(**words), target, ok))

    def note(self, text):
        self.notes.append(text)

    def missed(self):
        return [r[0] for r in self.rows if r[5] is False]

    def targets(self):
        return sum(1 for r in self.rows if r[5] is not None)

    def print(self, out=sys.stdout):
        head = ("figure", "value", "unit", "method", "target", "result")
        cells = [head] + [
            (f, v if isinstance(v, str) else fmt(v), u, m, t,
             "-" if ok is None else ("pass" if ok else "FAIL"))
            for f, v, u, m, t, ok in self.rows]
        widths = [max(len(r[i]) for r in cells) for i in range(len(head))]
        line = "+" + "+".join("-" * (w + 2) for w in widths) + "+"
        print(line, file=out)
        for k, r in enumerate(cells):
            print("| " + " | ".join(r[i].ljust(widths[i]) if i != 1 else r[i].rjust(widths[i])
                                    for i in range(len(head))) + " |", file=out)
            if k == 0:
                print(line, file=out)
        print(line, file=out)
        for n in self.notes:
            print("note: " + n, file=out)


def fmt(v):
    if v is None:
        return "n/a"
    if isinstance(v, int):
        return "{:,}".format(v)
    if abs(v) >= 1000:
        return "{:,.0f}".format(v)
    if abs(v) >= 100:
        return "{:.1f}".format(v)
    if abs(v) >= 1:
        return "{:.2f}".format(v)
    return "{:.3f}".format(v)


def environment(kind, home, disk_file=None):
    # The game works in `home`, with or without a table there. Its sound
    # device: "dummy" takes the samples and plays nothing, "none" is no
    # device, "disk" writes the samples to disk_file. (The SDL variables say
    # the same to a build that still plays its tones through SDL, so one
    # harness measures before and after.)
    env = {"PATH": "/usr/bin:/bin", "HOME": home, "TERM": "xterm-256color", "LANG": "C.UTF-8",
           "ZWERPEL_DATA_DIR": home}
    if kind == "dummy":
        env["SDL_AUDIODRIVER"] = "dummy"
        env["ALSA_CONFIG_PATH"] = audio.alsa_config(home, "null")
    elif kind == "none":
        env["SDL_AUDIODRIVER"] = "no-such-driver"
        env["ALSA_CONFIG_PATH"] = audio.alsa_config(home, "none")
    elif kind == "disk":
        env["SDL_AUDIODRIVER"] = "disk"
        env["SDL_DISKAUDIOFILE"] = disk_file
        env["ALSA_CONFIG_PATH"] = audio.alsa_config(home, "file", disk_file)
    return env


def workdir(with_table):
    d = tempfile.mkdtemp(prefix="zwerpel-bench-")
    if with_table and os.path.exists(HS_FILE):
        shutil.copy(HS_FILE, os.path.join(d, "ZWERPEL.HS"))
    return d


def rank6_score(path):
    with open(path, "rb") as f:
        data = f.read()
    rec = data[95:114]
    return int.from_bytes(rec[15:19].ljust(4, b"\0"), "little", signed=True) if len(rec) >= 15 else 0


def wait_for(p, predicate, seconds, what, log):
    if p.pump(seconds, until=lambda q: predicate(q.term)):
        return True
    log.append("did not reach %s within %.0f s" % (what, seconds))
    return False


def split(m):
    """'main a + audio b' from a measurement's per-thread figures."""
    per = m.get("threads") or {}
    main = per.get("main", 0.0)
    other = sum(v for k, v in per.items() if k != "main")
    return "main %.2f + other threads %.2f" % (main, other)


def cpu_row(table, key, m, device):
    """A CPU row from a measurement, or its miss when it was not reached."""
    if m is None:
        table.row(key, None)
    else:
        table.row(key, m["cpu"], seconds=m["seconds"], device=device, split=split(m))


# ---- start-up -----------------------------------------------------------------

def startup(exe, kind, runs, stars, log):
    first, full = [], []
    for _ in range(runs):
        d = workdir(True)
        p = Proc([exe], d, environment(kind, d))
        ok = p.pump(5, until=lambda q: S.title_complete(q.term, stars))
        p.key(b"\x1b")
        p.wait_exit(5)
        i = first_chunk_where(p.chunks, S.drawn)
        if i is not None:
            first.append((p.chunks[i][0] - p.exec_ns) / 1e6)
        i = first_chunk_where(p.chunks, lambda t: S.title_complete(t, stars)) if ok else None
        if i is not None:
            full.append((p.chunks[i][0] - p.exec_ns) / 1e6)
        else:
            log.append("start-up (%s): title not complete" % kind)
        shutil.rmtree(d, ignore_errors=True)
    return first, full


def reference(build, name, runs):
    """Start-up time and peak memory of a link probe: one byte out, one key in."""
    exe = os.path.join(build, "bench", name)
    if not os.path.exists(exe):
        return None, None
    first, hwm = [], []
    for _ in range(runs):
        p = Proc([exe], "/", environment("none", "/"))
        if p.pump(3, until=lambda q: len(q.chunks) > 0):
            first.append((p.chunks[0][0] - p.exec_ns) / 1e6)
            hwm.append(p.sample_memory() / 1024)
        p.key("x")
        p.wait_exit(3)
    return (statistics.median(first) if first else None), (max(hwm) if hwm else None)


def ticker_reference(build):
    """Intervals of the tick probe, as the recorder sees them."""
    exe = os.path.join(build, "bench", "tick_probe")
    if not os.path.exists(exe):
        return None
    p = Proc([exe], "/", environment("none", "/"))
    p.pump(7)
    p.wait_exit(3)
    ts = [p.chunks[b[0]][0] for b in p.bursts]
    return [(b - a) / 1e6 for a, b in zip(ts, ts[1:])]


def deviation(intervals, expected=109.86):
    d = sorted(abs(x - expected) for x in intervals)
    return d[int(0.95 * (len(d) - 1))], d[-1]


# ---- the game -------------------------------------------------------------------

class GameDriver:
    """Follows the game frame by frame and presses row keys: first it keeps
    the snake alive for the measured ticks, then it builds a score that enters
    the shipped table, then it seeks the monster until the game is over."""

    MEASURED_TICKS = 201

    def __init__(self, rules, target_score, farm_seconds):
        self.steer = Steering(rules)
        self.ticks = []          # (first chunk index, ns, turn)
        self.target = target_score
        self.farm_seconds = farm_seconds
        self.farm_started = None
        self.cpu_marks = {}
        self.last_score = 0
        self.mode_log = []
        self.valid_frames = 0

    def mode(self):
        if len(self.ticks) < self.MEASURED_TICKS + 4:
            return "avoid"
        if self.target is not None and self.last_score <= self.target:
            if self.farm_started is None:
                self.farm_started = time.monotonic()
            if time.monotonic() - self.farm_started < self.farm_seconds:
                return "farm"
        return "seek"

    def on_burst(self, p):
        t = p.term
        if not S.game(t) or S.message(t):
            return
        if not self.steer.model.update(t):
            return
        self.valid_frames += self.steer.model.valid
        first = p.bursts[-1][0]
        self.ticks.append((first, p.chunks[first][0], S.turn(t)))
        self.last_score = S.score(t) or self.last_score
        n = len(self.ticks)
        if n in (20, self.MEASURED_TICKS - 1):
            self.cpu_marks[n] = (p.cpu_ns(), now_ns(), p.cpu_by_thread())
        mode = self.mode()
        if not self.mode_log or self.mode_log[-1][0] != mode:
            self.mode_log.append((mode, n, self.last_score))
        self.steer.press(p, mode)

    def game_cpu(self):
        a, b = self.cpu_marks.get(20), self.cpu_marks.get(self.MEASURED_TICKS - 1)
        if not a or not b:
            return None
        per = {k: 100.0 * (v - a[2].get(k, 0)) / (b[1] - a[1]) for k, v in b[2].items()}
        return {"cpu": 100.0 * (b[0] - a[0]) / (b[1] - a[1]), "seconds": (b[1] - a[1]) / 1e9, "threads": per}


def tick_figures(p, ticks, count=200):
    """Bytes per tick, the lower bound, and the tick intervals, over the first
    `count` pairs of consecutive ticks of one turn."""
    pairs = [(a, b) for a, b in zip(ticks, ticks[1:]) if a[2] == b[2] and a[2] is not None][:count]
    if not pairs:
        return None
    stops = set()
    for a, b in pairs:
        stops.add(a[0])
        stops.add(b[0])
    snaps = replay(p.chunks, stops)
    sent, bound, cells, intervals = [], [], [], []
    for a, b in pairs:
        sent.append(sum(len(d) for _, d in p.chunks[a[0]:b[0]]))
        before, cursor = snaps[a[0]]
        after, _ = snaps[b[0]]
        lb, n, _ = tight_bound(before, after, cursor)
        bound.append(lb)
        cells.append(n)
        intervals.append((b[1] - a[1]) / 1e6)
    return {"sent": sent, "bound": bound, "cells": cells, "intervals": intervals, "pairs": len(pairs)}


def burst_figures(p, first, end):
    """Bytes sent and the tight bound summed over bursts first..end-1 (the
    frames of an animation)."""
    bursts = p.bursts[first:end]
    if not bursts:
        return None
    stops = set()
    for a, b in bursts:
        stops.add(a)
        stops.add(b + 1)
    snaps = replay(p.chunks, stops)
    sent = bound = 0
    for a, b in bursts:
        sent += sum(len(d) for _, d in p.chunks[a:b + 1])
        before, cursor = snaps[a]
        after, _ = snaps[b + 1]
        bound += tight_bound(before, after, cursor)[0]
    return {"sent": sent, "bound": bound, "frames": len(bursts)}


def p95(values):
    s = sorted(values)
    return s[min(len(s) - 1, int(round(0.95 * (len(s) - 1))))]


# ---- the sessions -------------------------------------------------------------------

def session_with_table(exe, rules, quick, log):
    """Title, menu, instructions, high scores, a whole game to the name
    editor, and back to the menu and out; with a sound device (dummy)."""
    r = {}
    d = workdir(True)
    has_table = os.path.exists(os.path.join(d, "ZWERPEL.HS"))
    target = rank6_score(os.path.join(d, "ZWERPEL.HS")) if has_table else None
    r["target"] = target
    secs = 2.0 if quick else 5.0
    p = Proc([exe], d, environment("dummy", d))
    try:
        if wait_for(p, lambda t: S.title_complete(t, rules.star_rows), 5, "the title", log):
            p.pump(0.3)
            r["hwm_before_tone_kb"] = p.sample_memory()
            r["own_before_tone_kb"] = memory.own_kb(p.pid, exe)
            # A wrong key: its tone opens the sound device, whose thread then
            # runs in every state measured after it.
            p.key("x")
            p.pump(0.7)
            first = len(p.bursts)
            r["title"] = p.measure_cpu(secs)
            r["title_bytes"] = burst_figures(p, first, len(p.bursts))
            # Tones all the time: one wrong key every quarter of a second.
            r["tones"] = p.cpu_while_pressing(secs)
        p.key(" ")
        if wait_for(p, S.menu, 3, "the main menu", log):
            p.pump(0.5)
            r["menu"] = p.measure_cpu(secs)
        p.key("2")
        if wait_for(p, S.instructions, 3, "the instructions", log):
            p.pump(0.5)
            r["instructions"] = p.measure_cpu(secs)
        p.key("x")
        wait_for(p, S.menu, 3, "the main menu", log)
        p.key("3")
        if has_table and wait_for(p, S.score_table, 3, "the high-score table", log):
            p.pump(0.5)
            r["table"] = p.measure_cpu(secs)
            p.key("x")
        elif not has_table:
            log.append("data/ZWERPEL.HS missing: high-score table and name editor not measured")
            p.pump(0.5)
            p.key("x")
        wait_for(p, S.menu, 3, "the main menu", log)
        p.key("1")
        drv = GameDriver(rules, target, 30 if quick else 90)
        r["driver"] = drv
        wait_for(p, S.game, 3, "the game", log)
        t0 = time.monotonic()
        budget = 60 if quick else 300
        reached = p.pump(budget, until=lambda q: S.prompt(q.term), on_burst=drv.on_burst)
        r["game_seconds"] = time.monotonic() - t0
        r["ticks"] = tick_figures(p, drv.ticks)
        r["game"] = drv.game_cpu()
        r["final_score"] = drv.last_score
        if not reached:
            log.append("the 'Druk op een toets' prompt was not reached within %d s (turn %s, score %s)"
                       % (budget, S.turn(p.term), S.score(p.term)))
            p.key(b"\x1b")
            wait_for(p, S.menu, 5, "the main menu", log)
        else:
            p.pump(0.5)
            r["prompt"] = p.measure_cpu(secs)
            p.key("x")
            p.pump(5, until=lambda q: S.name_editor(q.term) or S.score_table(q.term) or S.file_error(q.term))
            if S.name_editor(p.term):
                p.pump(0.5)
                r["editor"] = p.measure_cpu(secs)
                p.key("BENCH\r")
                wait_for(p, S.score_table, 3, "the table after the name", log)
            else:
                log.append("final score %s did not enter the table (rank 6 holds %s): name editor not measured"
                           % (drv.last_score, target))
            p.pump(0.3)
            p.key("x")
            wait_for(p, S.menu, 3, "the main menu", log)
        p.pump(0.3)
        r["hwm_kb"] = p.sample_memory()
        p.key("9")
        r["status"] = p.wait_exit(5)
    finally:
        p.kill()
        shutil.rmtree(d, ignore_errors=True)
    r["proc"] = p
    return r


def session_without_table(exe, stars, quick, log):
    """No ZWERPEL.HS and no sound device: menu, the file-error box, a short
    game broken off with Esc, and out."""
    r = {}
    d = workdir(False)
    secs = 2.0 if quick else 5.0
    p = Proc([exe], d, environment("none", d))
    try:
        wait_for(p, lambda t: S.title_complete(t, stars), 5, "the title (no sound device)", log)
        p.key("x")  # the speaker tries its device, and finds none
        p.pump(0.7)
        p.key(" ")
        if wait_for(p, S.menu, 3, "the main menu (no sound device)", log):
            p.pump(0.5)
            r["menu"] = p.measure_cpu(secs)
        p.key("3")
        if wait_for(p, S.file_error, 3, "the file-error box", log):
            p.pump(0.5)
            r["file_error"] = p.measure_cpu(secs)
        p.key("x")
        wait_for(p, S.menu, 3, "the main menu", log)
        p.key("1")
        wait_for(p, lambda t: S.game(t) and "@" in "".join(t.row(r) for r in range(5, 18)), 5,
                 "the running game (no sound device)", log)
        p.pump(3)
        p.key(b"\x1b")
        wait_for(p, S.menu, 5, "the menu after Esc", log)
        p.pump(0.3)
        r["hwm_kb"] = p.sample_memory()
        p.key("9")
        r["status"] = p.wait_exit(5)
    finally:
        p.kill()
        shutil.rmtree(d, ignore_errors=True)
    return r


# ---- tones ------------------------------------------------------------------------

def record(argv, seconds, keys_plan, log, what):
    """The samples `argv` plays on a sound device that writes them to a file."""
    d = workdir(True)
    raw = os.path.join(d, "audio.raw")
    p = Proc(argv, d, environment("disk", d, raw))
    try:
        keys_plan(p)
        p.wait_exit(seconds)
        data = audio.load(raw) if os.path.exists(raw) else None
    finally:
        p.kill()
        shutil.rmtree(d, ignore_errors=True)
    if data is None:
        log.append("%s: no recording was written" % what)
    return data


def tone_rows(table, samples, rate, log):
    """The tone player's tones: first six alone (200/500/800 Hz, 5 ticks,
    then 0.2 tick), then five queued back to back."""
    segs, gaps = audio.segments(samples, rate, min_gap_s=0.02)
    alone = [(200, 5), (500, 5), (800, 5), (200, 0.2), (500, 0.2), (800, 0.2)]
    if len(segs) < len(alone) + 2:
        log.append("tone player: found %d runs of sound, expected %d" % (len(segs), len(alone) + 2))
        return
    segs = segs[1:]  # the first tone only opens the device
    for (f, ticks), (a, b) in zip(alone, segs):
        if ticks == 5:
            got = audio.pitch(samples, a, b, rate)
            table.row("tone pitch", round(got, 2) if got else None, {"centre": audio.speaker_pitch(f)}, hz=f)
        table.row("tone length", (b - a) / rate * 1000, {"centre": audio.tone_seconds(ticks) * 1000},
                  ticks=ticks, hz=f)
    a, b = segs[len(alone)]
    inner = [g for g in gaps if a <= g[0] < b]
    queued = [500, 400, 300, 200, 100]
    parts = audio.split_tones(samples, a, b, rate)
    table.row("queued gap", sum(g[1] for g in inner) / rate * 1000)
    total = (b - a) / rate * 1000
    if len(parts) == len(queued):
        table.row("queued total", total, {"centre": 5 * audio.tone_seconds(5) * 1000}, found=len(parts))
        errs = []
        for f, (x, y) in zip(queued, parts):
            got = audio.pitch(samples, x, y, rate)
            errs.append(abs(got - audio.speaker_pitch(f)) / audio.speaker_pitch(f) * 100 if got else 100)
        table.row("queued pitch", max(errs))
    else:
        log.append("tone player: %d tones found in the 5 queued ones" % len(parts))
        table.row("queued total", None, {"centre": 5 * audio.tone_seconds(5) * 1000})


def real_tone_lengths(samples, rate, log):
    """The real program on its title: one wrong key (the first tone of the
    run, which opens the sound device), later three at once (three queued
    200 Hz one-tick tones), later one wrong key with Esc right behind it, so
    the program ends while its tone sounds and must let it finish. Returns the
    three runs of sound as (seconds, gaps inside, pitch), or None."""
    segs, gaps = audio.segments(samples, rate, min_gap_s=0.02)
    if len(segs) != 3:
        log.append("zwerpel: found %d runs of sound in its recording, expected 3" % len(segs))
        return None
    out = []
    for a, b in segs:
        inner = [g for g in gaps if a <= g[0] < b]
        out.append(((b - a) / rate, len(inner), audio.pitch(samples, a, b, rate)))
    return out


def real_tone_rows(table, runs):
    one = audio.tone_seconds(1)
    n = len(runs)

    def length_row(key, k, count):
        values = [r[k][0] for r in runs]
        gaps = sum(r[k][1] for r in runs)
        worst = max(values, key=lambda v: abs(v - count * one))
        # A gap inside a tone misses the target whatever its length.
        table.row(key, None if gaps else worst * 1000, {"centre": count * one * 1000}, runs=n,
                  gaps=", %d gaps" % gaps if gaps else "")
        if gaps:
            table.note("%s: %d gaps inside the tone" % (ROWS[key][0], gaps))

    length_row("first tone", 0, 1)
    pitches = [r[1][2] for r in runs if r[1][2]]
    want = audio.speaker_pitch(200)
    worst = max(pitches, key=lambda v: abs(v - want)) if pitches else None
    table.row("wrong key pitch", round(worst, 2) if worst else None, {"centre": want}, runs=n)
    length_row("queued ticks", 1, 3)
    length_row("exit tone", 2, 1)


def tone_player_cpu(player):
    """CPU of all the tone player's threads over the first 4 s of its run
    (tones, and the pauses between them with the device open), null device."""
    d = workdir(False)
    p = Proc([player], d, environment("dummy", d))
    try:
        m = p.measure_cpu(4.0)
        p.wait_exit(10)
    finally:
        p.kill()
        shutil.rmtree(d, ignore_errors=True)
    return m


def tones(build, table, stars, log, rate):
    player = os.path.join(build, "bench", "tone_player")
    if os.path.exists(player):
        samples = record([player], 15, lambda p: None, log, "tone player")
        if samples is not None:
            tone_rows(table, samples, rate, log)
        m = tone_player_cpu(player)
        table.row("player cpu", m["cpu"], seconds=m["seconds"], split=split(m))
    exe = os.path.join(build, "zwerpel")

    def keys(p):
        if p.pump(5, until=lambda q: S.title_complete(q.term, stars)):
            p.pump(0.3)
            p.key("x")
            p.pump(0.6)
            p.key("xyz")
            p.pump(0.6)
            p.key("x\x1b")
        else:
            p.key("\x1b")
    runs = []
    for _ in range(3):
        samples = record([exe], 10, keys, log, "zwerpel")
        found = real_tone_lengths(samples, rate, log) if samples is not None else None
        if found:
            runs.append(found)
    if runs:
        real_tone_rows(table, runs)


# ---- the table ------------------------------------------------------------------------

def startup_rows(table, build, exe, quick, stars, log):
    """Start-up time and memory, the files' sizes, and the ncursesw probe."""
    for kind, device in (("dummy", "sound device"), ("none", "no sound device")):
        first, full = startup(exe, kind, 3 if quick else 5, stars, log)
        table.row("first byte", statistics.median(first) if first else None, device=device, runs=len(first))
        table.row("title drawn", statistics.median(full) if full else None, device=device, runs=len(full))
    rss, own = memory.title_rss_kb(exe, 3 if quick else 9, log, workdir, environment, stars)
    table.row("title rss", statistics.median(rss) / 1024 if rss else None, runs=len(rss))
    table.row("title own", statistics.median(own) / 1024 if own else None, runs=len(own))
    # What the terminal game maps of its own file, and what only the window
    # loads (the renderer, the font reader, the SDL loader).
    for label, name in (("the program's file", "zwerpel"), ("the window's module", "zwerpel-window.so")):
        path = os.path.join(build, name)
        if os.path.exists(path):
            table.row("file size", os.path.getsize(path) / 1024, label=label, name=name)
    ms, mb = reference(build, "link_probe_curses", 5)
    if ms is not None:
        table.row("probe start", ms)
        table.row("probe rss", mb)


def cpu_rows(table, main_run, quiet_run, peer):
    """The CPU of each screen, while tones play, and of a game."""
    null, none = "null audio device", "no audio"
    if main_run is not None:
        cpu_row(table, "cpu title", main_run.get("title"), null)
        peer_cpu = peer_row(table, peer)
        t = main_run.get("tones")
        if t:
            table.row("cpu tones", t["cpu"], {"bound": peer_cpu}, seconds=t["seconds"], split=split(t))
            table.row("threads", t["count"])
        else:
            table.row("cpu tones", None)
            table.row("threads", None)
        cpu_row(table, "cpu menu", main_run.get("menu"), null)
    if quiet_run is not None:
        cpu_row(table, "cpu menu quiet", quiet_run.get("menu"), none)
    if main_run is not None:
        cpu_row(table, "cpu instructions", main_run.get("instructions"), null)
        cpu_row(table, "cpu table", main_run.get("table"), null)
    if quiet_run is not None:
        cpu_row(table, "cpu file error", quiet_run.get("file_error"), none)
    if main_run is not None:
        cpu_row(table, "cpu game", main_run.get("game"), null)
        cpu_row(table, "cpu prompt", main_run.get("prompt"), null)
        cpu_row(table, "cpu editor", main_run.get("editor"), null)


def peer_row(table, m):
    """The peer's row; its CPU figure (or None) is the bound of the CPU while
    tones play."""
    if m is None:
        table.row("peer", None)
        return None
    g, t = m["game"], m["title"]
    table.row("peer", g["cpu"], seconds=g["seconds"], count=g["count"], frames_per_s=g["frames_per_s"],
              bells=g["bells"], title_cpu=t["cpu"])
    return g["cpu"]


def output_rows(table, build, main_run, log):
    """The bytes of a game's ticks and of the title against their tight
    bound, the pace of the ticks, and the output of the menu."""
    tf = main_run.get("ticks")
    if tf:
        med, lb = statistics.median(tf["sent"]), statistics.median(tf["bound"])
        table.row("tick bytes", med, {"scale": lb}, pairs=tf["pairs"])
        table.row("tick bytes p95", p95(tf["sent"]), pairs=tf["pairs"])
        table.row("tick bound", lb, cells=statistics.median(tf["cells"]))
        table.row("tick ratio", med / lb if lb else None)
        table.row("game ratio", sum(tf["sent"]) / sum(tf["bound"]) if sum(tf["bound"]) else None)
    tb = main_run.get("title_bytes")
    if tb:
        table.row("title ratio", tb["sent"] / tb["bound"] if tb["bound"] else None, frames=tb["frames"],
                  sent=tb["sent"])
    if tf:
        iv = tf["intervals"]
        table.row("tick mean", statistics.fmean(iv), intervals=len(iv))
        table.row("tick min", min(iv))
        table.row("tick max", max(iv))
        table.row("tick deviation", "%.2f / %.2f" % deviation(iv))
        ref = ticker_reference(build)
        if ref:
            table.row("ticker", "%.2f / %.2f" % deviation(ref), sleeps=len(ref))
        if tf["pairs"] < 200:
            log.append("only %d tick pairs within one turn were recorded" % tf["pairs"])
    m = main_run.get("menu")
    if m:
        table.row("menu output", m["bytes"] / m["seconds"], seconds=m["seconds"])


def memory_rows(table, main_run, quiet_run):
    if main_run.get("hwm_before_tone_kb"):
        table.row("rss before tone", main_run["hwm_before_tone_kb"] / 1024)
        own = main_run.get("own_before_tone_kb")
        table.row("own before tone", own / 1024 if own else None)
    for key, run in (("peak rss tones", main_run), ("peak rss quiet", quiet_run)):
        if run.get("hwm_kb"):
            table.row(key, run["hwm_kb"] / 1024)


def sim_rows(table, path):
    """The headless simulation's speed, from Google Benchmark's output."""
    with open(path) as f:
        sim = json.load(f)
    keys = {"BM_GameTicks": "sim", "BM_GameTicksWithKeys": "sim keys"}
    for b in sim.get("benchmarks", []):
        name = b["name"].split("/")[0]
        if b.get("items_per_second") and name in keys:
            table.row(keys[name], b["items_per_second"])


def demo_rows(table, path):
    """The demo's size and its replay flat out, from Google Benchmark's output."""
    with open(path) as f:
        runs = {b["name"].split("/")[0]: b for b in json.load(f).get("benchmarks", [])}
    terminal, flat, live = runs.get("BM_TimedemoTerminalGame"), runs.get("BM_TimedemoLiveGame"), runs.get("BM_LiveGame")
    if terminal and terminal.get("items_per_second"):
        table.row("demo size", terminal["demo_bytes"])
        table.row("timedemo", terminal["items_per_second"], ticks=terminal["ticks_per_game"],
                  frames=terminal["frames_per_game"])
    if flat and flat.get("items_per_second"):
        table.row("timedemo cost", 1e6 / flat["items_per_second"], ticks=flat["ticks_per_game"],
                  bytes=flat["demo_bytes"])
    if live and live.get("items_per_second"):
        table.row("live cost", 1e6 / live["items_per_second"], ticks=live["ticks_per_game"])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--sim-json")
    ap.add_argument("--demo-json")
    ap.add_argument("--quick", action="store_true", help="shorter windows, for trying the harness")
    ap.add_argument("--rate", type=int, default=48000, help="sample rate of the speaker")
    ap.add_argument("--only", default="", help="comma list of: startup,main,nosound,tones")
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    exe = os.path.join(build, "zwerpel")
    only = set(filter(None, args.only.split(",")))
    want = lambda part: not only or part in only  # noqa: E731
    table, log = Table(), []
    began = time.monotonic()
    # The game's rules and star rows come from the program, not from a copy.
    rules = Rules(os.path.join(build, "drive", "rules_probe"))
    stars = rules.star_rows

    if want("startup"):
        startup_rows(table, build, exe, args.quick, stars, log)
    main_run = session_with_table(exe, rules, args.quick, log) if want("main") else None
    quiet_run = session_without_table(exe, stars, args.quick, log) if want("nosound") else None
    peer = peers.moon_buggy(2.0 if args.quick else 5.0, log) if want("main") else None
    cpu_rows(table, main_run, quiet_run, peer)
    if main_run is not None:
        output_rows(table, build, main_run, log)
    if main_run is not None or quiet_run is not None:
        memory_rows(table, main_run or {}, quiet_run or {})
    if args.sim_json and os.path.exists(args.sim_json):
        sim_rows(table, args.sim_json)
    if args.demo_json and os.path.exists(args.demo_json):
        demo_rows(table, args.demo_json)
    if want("tones"):
        tones(build, table, stars, log, args.rate)

    print()
    print("ZWERPEL benchmarks on %d cores (%s), %.0f s" % (os.cpu_count(), os.uname().machine,
                                                         time.monotonic() - began))
    if main_run and main_run.get("driver"):
        drv = main_run["driver"]
        log.append("game: %d ticks (%d read fully), %.0f s, final score %s (rank 6 of the table: %s), "
                   "keys %d, modes (mode, from tick, score) %s"
                   % (len(drv.ticks), drv.valid_frames, main_run.get("game_seconds", 0),
                      main_run.get("final_score"), main_run.get("target"), drv.steer.keys_sent, drv.mode_log))
    for line in log:
        table.note(line)
    table.print()
    missed = table.missed()
    print("targets missed: %d of %d%s" % (len(missed), table.targets(),
                                          ": " + "; ".join(missed) if missed else ""))
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
