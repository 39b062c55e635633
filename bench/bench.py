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


class Table:
    def __init__(self):
        self.rows = []
        self.notes = []

    def add(self, figure, value, unit, method, target, ok):
        self.rows.append((figure, value, unit, method, target, ok))

    def note(self, text):
        self.notes.append(text)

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


def cpu_row(table, name, m, limit, kind):
    if m is None:
        table.add("CPU: " + name, None, "% core", "not reached", "<= %.1f%%" % limit, False)
        return
    table.add("CPU: " + name, m["cpu"], "% core",
              "schedstat %.0f s, %s; %s" % (m["seconds"], kind, split(m)), "<= %.1f%%" % limit,
              m["cpu"] <= limit)


# ---- start-up -----------------------------------------------------------------

def startup(exe, kind, runs, log):
    first, full = [], []
    for _ in range(runs):
        d = workdir(True)
        p = Proc([exe], d, environment(kind, d))
        ok = p.pump(5, until=lambda q: S.title_complete(q.term))
        p.key(b"\x1b")
        p.wait_exit(5)
        i = first_chunk_where(p.chunks, S.drawn)
        if i is not None:
            first.append((p.chunks[i][0] - p.exec_ns) / 1e6)
        i = first_chunk_where(p.chunks, S.title_complete) if ok else None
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
        if wait_for(p, S.title_complete, 5, "the title", log):
            p.pump(0.3)
            r["hwm_before_tone_kb"] = p.sample_memory()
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


def session_without_table(exe, quick, log):
    """No ZWERPEL.HS and no sound device: menu, the file-error box, a short
    game broken off with Esc, and out."""
    r = {}
    d = workdir(False)
    secs = 2.0 if quick else 5.0
    p = Proc([exe], d, environment("none", d))
    try:
        wait_for(p, S.title_complete, 5, "the title (no sound device)", log)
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
    worst_pitch, worst_dur = 0.0, 0.0
    for (f, ticks), (a, b) in zip(alone, segs):
        got = audio.pitch(samples, a, b, rate)
        want = audio.speaker_pitch(f)
        dur = (b - a) / rate
        want_dur = audio.tone_seconds(ticks)
        err = abs(got - want) / want * 100 if got else 100.0
        if ticks == 5:
            table.add("tone pitch %d Hz" % f, "%.2f" % got if got else None, "Hz",
                      "zero crossings, 5-tick tone, file device", "%.2f +-0.5%%" % want, err <= 0.5)
        worst_pitch = max(worst_pitch, err if ticks == 5 else 0)
        derr = abs(dur - want_dur) * 1000
        worst_dur = max(worst_dur, derr)
        table.add("tone length %g tick %d Hz" % (ticks, f), dur * 1000, "ms",
                  "first to last sounding sample", "%.2f +-1 ms" % (want_dur * 1000), derr <= 1.0)
    a, b = segs[len(alone)]
    inner = [g for g in gaps if a <= g[0] < b]
    queued = [500, 400, 300, 200, 100]
    parts = audio.split_tones(samples, a, b, rate)
    total = (b - a) / rate
    want_total = 5 * audio.tone_seconds(5)
    table.add("gap between queued tones", sum(g[1] for g in inner) / rate * 1000, "ms",
              "silent samples inside 5 queued 5-tick tones", "0", not inner)
    table.add("5 queued 5-tick tones, total", total * 1000, "ms",
              "first to last sample, %d tones found" % len(parts), "%.1f +-1 ms" % (want_total * 1000),
              abs(total - want_total) * 1000 <= 1.0 and len(parts) == len(queued))
    if len(parts) == len(queued):
        errs = []
        for f, (x, y) in zip(queued, parts):
            got = audio.pitch(samples, x, y, rate)
            errs.append(abs(got - audio.speaker_pitch(f)) / audio.speaker_pitch(f) * 100 if got else 100)
        table.add("queued tones: worst pitch error", max(errs), "%",
                  "zero crossings per tone of the 5", "<= 0.5%", max(errs) <= 0.5)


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

    def length_row(name, k, count, method):
        values = [r[k][0] for r in runs]
        gaps = sum(r[k][1] for r in runs)
        worst = max(values, key=lambda v: abs(v - count * one))
        table.add(name, worst * 1000, "ms", "%s, worst of %d%s" % (method, n, ", %d gaps" % gaps if gaps else ""),
                  "%.2f +-1 ms" % (count * one * 1000), abs(worst - count * one) * 1000 <= 1.0 and not gaps)

    length_row("zwerpel: first tone of the run", 0, 1, "title wrong key, device opens")
    pitches = [r[1][2] for r in runs if r[1][2]]
    want = audio.speaker_pitch(200)
    worst = max(pitches, key=lambda v: abs(v - want)) if pitches else None
    table.add("zwerpel: wrong-key tone pitch", "%.2f" % worst if worst else None, "Hz",
              "3 queued tones, zero crossings, worst of %d" % n, "%.2f +-0.5%%" % want,
              worst is not None and abs(worst / want - 1) <= 0.005)
    length_row("zwerpel: 3 queued 1-tick tones", 1, 3, "title, 3 keys at once")
    length_row("zwerpel: tone sounding at exit", 2, 1, "wrong key + Esc on the title")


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


def tones(build, table, log, rate):
    player = os.path.join(build, "bench", "tone_player")
    if os.path.exists(player):
        samples = record([player], 15, lambda p: None, log, "tone player")
        if samples is not None:
            tone_rows(table, samples, rate, log)
        m = tone_player_cpu(player)
        table.add("reference: tone player, CPU all threads", m["cpu"], "% core",
                  "schedstat first %.0f s (5 ticks x 3, 0.2 tick x 3, 5 queued), null device; %s"
                  % (m["seconds"], split(m)), "-", None)
    exe = os.path.join(build, "zwerpel")

    def keys(p):
        if p.pump(5, until=lambda q: S.title_complete(q.term)):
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

def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--sim-json")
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
    S.STARS = [row[:78] for row in rules.star_rows]

    if want("startup"):
        runs = 3 if args.quick else 5
        for kind, label in (("dummy", "sound device"), ("none", "no sound device")):
            first, full = startup(exe, kind, runs, log)
            if first:
                v = statistics.median(first)
                table.add("start-up: first byte (%s)" % label, v, "ms",
                          "exec to 1st chunk that draws, median of %d" % len(first), "<= 10 ms", v <= 10)
            if full:
                v = statistics.median(full)
                table.add("start-up: title drawn (%s)" % label, v, "ms",
                          "exec to title complete, median of %d" % len(full), "<= 50 ms", v <= 50)

    if want("startup"):
        rss = memory.title_rss_kb(exe, 3 if args.quick else 9, log, workdir, environment)
        if rss:
            mb = statistics.median(rss) / 1024
            table.add("RSS at the title, before any tone", mb, "MB",
                      "VmRSS, median of %d, started without options" % len(rss), "<= 4.03 MB", mb <= 4.03)
        # What the terminal game maps of its own file, and what only the
        # window loads (the renderer, the font reader, the SDL loader).
        for label, name in (("the program's file", "zwerpel"), ("the window's module", "zwerpel-window.so")):
            path = os.path.join(build, name)
            if os.path.exists(path):
                table.add("size of %s" % label, os.path.getsize(path) / 1024, "KB",
                          "%s, as built (Release, not stripped)" % name, "-", None)

    if want("startup"):
        ms, mb = reference(build, "link_probe_curses", 5)
        if ms is not None:
            table.add("reference: empty main, ncursesw only", ms, "ms", "exec to its one byte, median", "-", None)
            table.add("reference: its peak RSS", mb, "MB", "VmHWM", "-", None)

    main_run = session_with_table(exe, rules, args.quick, log) if want("main") else {}
    quiet_run = session_without_table(exe, args.quick, log) if want("nosound") else {}
    peer = peers.moon_buggy(2.0 if args.quick else 5.0, log) if want("main") else None

    if want("main"):
        cpu_row(table, "title (animated)", main_run.get("title"), 0.5, "null audio device")
        t, peer_cpu = main_run.get("tones"), peers.moon_buggy_row(table, peer)
        if t:
            table.add("CPU while tones play, all threads", t["cpu"], "% core",
                      "schedstat %.0f s, title, a 1-tick tone every 0.25 s, null device; %s; moon-buggy was 0.113%% "
                      "on the first side-by-side machine" % (t["seconds"], split(t)), "<= moon-buggy's, above",
                      None if peer_cpu is None else t["cpu"] <= peer_cpu)
            table.add("threads while tones play", t["count"], "", "/proc/PID/task, most seen", "<= 2",
                      t["count"] <= 2)
        else:
            cpu_row(table, "while tones play, all threads", None, 0.113, "")
        cpu_row(table, "main menu (animated)", main_run.get("menu"), 0.5, "null audio device")
    if want("nosound"):
        cpu_row(table, "main menu, no sound device", quiet_run.get("menu"), 0.5, "no audio")
    if want("main"):
        cpu_row(table, "instructions", main_run.get("instructions"), 0.1, "null audio device")
        cpu_row(table, "high-score table (animated)", main_run.get("table"), 0.5, "null audio device")
    if want("nosound"):
        cpu_row(table, "file-error box", quiet_run.get("file_error"), 0.1, "no audio")
    if want("main"):
        g = main_run.get("game")
        if g:
            table.add("CPU: running game", g["cpu"], "% core",
                      "schedstat ticks 20-200 (%.0f s), null audio device; %s" % (g["seconds"], split(g)),
                      "<= 0.5%", g["cpu"] <= 0.5)
        else:
            cpu_row(table, "running game", None, 0.5, "")
        cpu_row(table, "'Druk op een toets' prompt", main_run.get("prompt"), 0.1, "null audio device")
        cpu_row(table, "name editor", main_run.get("editor"), 0.1, "null audio device")

        tf = main_run.get("ticks")
        if tf:
            med, top = statistics.median(tf["sent"]), p95(tf["sent"])
            lb = statistics.median(tf["bound"])
            table.add("bytes per game tick, median", med, "B", "pty bytes, %d ticks" % tf["pairs"],
                      "<= 1.10 x bound", med <= 1.10 * lb)
            table.add("bytes per game tick, p95", top, "B", "pty bytes, %d ticks" % tf["pairs"], "-", None)
            table.add("tight bound per tick, median", lb, "B",
                      "changed cells %.1f/tick, priced" % statistics.median(tf["cells"]), "-", None)
            table.add("bytes per tick / tight bound", med / lb if lb else None, "x",
                      "median over median", "<= 1.10", lb > 0 and med / lb <= 1.10)
            total = sum(tf["sent"]) / sum(tf["bound"]) if sum(tf["bound"]) else None
            table.add("game bytes / tight bound, all ticks", total, "x", "sum over sum", "<= 1.10",
                      total is not None and total <= 1.10)
        tb = main_run.get("title_bytes")
        if tb:
            ratio = tb["sent"] / tb["bound"] if tb["bound"] else None
            table.add("title animating: bytes / tight bound", ratio, "x",
                      "sum over sum, %d frames, %d B" % (tb["frames"], tb["sent"]), "<= 1.10",
                      ratio is not None and ratio <= 1.10)
        if tf:
            iv = tf["intervals"]
            mean = statistics.fmean(iv)
            table.add("tick interval, mean", mean, "ms", "output bursts, %d intervals" % len(iv),
                      "109.86 +-1%", abs(mean - 109.86) <= 1.0986)
            table.add("tick interval, min", min(iv), "ms", "output bursts", ">= 55", min(iv) >= 55)
            table.add("tick interval, max", max(iv), "ms", "output bursts", "<= 115", max(iv) <= 115)
            d95, dmax = deviation(iv)
            table.add("tick interval, |dev| p95 / max", "%.2f / %.2f" % (d95, dmax), "ms",
                      "from 109.86 ms", "-", None)
            ref = ticker_reference(build)
            if ref:
                r95, rmax = deviation(ref)
                table.add("reference: C ticker |dev| p95 / max", "%.2f / %.2f" % (r95, rmax), "ms",
                          "%d absolute sleeps of 109.86 ms" % len(ref), "-", None)
            if tf["pairs"] < 200:
                log.append("only %d tick pairs within one turn were recorded" % tf["pairs"])
        m = main_run.get("menu")
        if m:
            rate = m["bytes"] / m["seconds"]
            table.add("output in the main menu", rate, "B/s", "pty bytes over %.1f s" % m["seconds"],
                      "<= 2048", rate <= 2048)
    if want("main") or want("nosound"):
        if main_run.get("hwm_before_tone_kb"):
            mb = main_run["hwm_before_tone_kb"] / 1024
            table.add("RSS before the first tone", mb, "MB", "VmHWM, title drawn, no tone yet", "<= 4.03 MB",
                      mb <= 4.03)
        for label, run, limit in (("after a game with tones", main_run, 5.7), ("no sound device", quiet_run, 8)):
            if run.get("hwm_kb"):
                mb = run["hwm_kb"] / 1024
                table.add("peak RSS (%s)" % label, mb, "MB", "VmHWM, title-menu-game-exit",
                          "<= %g MB" % limit, mb <= limit)

    if args.sim_json and os.path.exists(args.sim_json):
        with open(args.sim_json) as f:
            sim = json.load(f)
        for b in sim.get("benchmarks", []):
            name = b["name"].split("/")[0]
            label = {"BM_GameTicks": "headless ticks/s", "BM_GameTicksWithKeys": "headless ticks/s, a key each tick"}
            ips = b.get("items_per_second")
            if ips and name in label:
                table.add(label[name], ips, "ticks/s", "Google Benchmark, 1 core, virtual clock",
                          ">= 1,000,000", ips >= 1e6)

    if want("tones"):
        tones(build, table, log, args.rate)

    print()
    print("ZWERPEL benchmarks on %d cores (%s), %.0f s" % (os.cpu_count(), os.uname().machine,
                                                         time.monotonic() - began))
    if main_run.get("driver"):
        drv = main_run["driver"]
        log.append("game: %d ticks (%d read fully), %.0f s, final score %s (rank 6 of the table: %s), "
                   "keys %d, modes (mode, from tick, score) %s"
                   % (len(drv.ticks), drv.valid_frames, main_run.get("game_seconds", 0),
                      main_run.get("final_score"), main_run.get("target"), drv.steer.keys_sent, drv.mode_log))
    for line in log:
        table.note(line)
    table.print()
    missed = sum(1 for *_, ok in table.rows if ok is False)
    print("targets missed: %d of %d" % (missed, sum(1 for *_, ok in table.rows if ok is not None)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
