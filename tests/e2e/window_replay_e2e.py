#!/usr/bin/env python3
"""A demo recorded in the terminal, watched in the window: the real
zwerpel --window --replay under Xvfb plays it to the very frames and score
of the native replay flat out (the players' digests), with its status line
on row 25; at the end a key closes it with status 0. A game recorded in the
page (keys from a real browser on real time) does the same, and replays
natively to its own score. Then a game played in the window (row keys on
real time, broken off with Esc) is kept, and replays natively to its own
score and to the same frames in the window.

  window_replay_e2e.py ZWERPEL WINDOW_READER DEMO PAGE_DEMO
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "drive"))
import screens as S  # noqa: E402
from report import Report  # noqa: E402
from window_session import PATIENCE, Session  # noqa: E402

ZWERPEL, READER, DEMO, PAGE_DEMO = (os.path.abspath(p) for p in sys.argv[1:5])
WORK = tempfile.mkdtemp(prefix="zwerpel-window-replay.")
report = Report()


def result_of(path, limit):
    """The result line the replay writes at the end of its game."""
    end = time.monotonic() + limit * PATIENCE
    while time.monotonic() < end:
        if os.path.exists(path):
            with open(path) as f:
                line = f.read().strip()
            if line:
                return line
        time.sleep(0.05)
    return None


def last_game(folder):
    """The last game's demo out of ZWERPEL.DEM (src/highscores/kept_games.cpp)."""
    with open(os.path.join(folder, "ZWERPEL.DEM"), "rb") as f:
        data = f.read()
    at, last = 6, None
    for _ in range(data[5]):
        flags = data[at]
        at += 5
        at += 1 + data[at]
        size = int.from_bytes(data[at:at + 4], "little")
        at += 4
        if flags == 1:
            last = data[at:at + size]
        at += size
    return last


def demo_score(demo):
    """The score a demo says its game ended with (docs/demo-format.md)."""
    at = 9 + 1 + demo[9]

    def varint():
        nonlocal at
        value, shift = 0, 0
        while True:
            b = demo[at]
            at += 1
            value |= (b & 0x7F) << shift
            shift += 7
            if not b & 0x80:
                return value
    varint()
    varint()
    at += 1
    z = varint()
    return -(z + 1) // 2 if z & 1 else z // 2


def native_result(demo_file):
    path = os.path.join(WORK, "native")
    if os.path.exists(path):
        os.remove(path)
    subprocess.run([ZWERPEL, "--timedemo", demo_file], check=True, stdout=subprocess.DEVNULL,
                   env=dict(os.environ, ZWERPEL_REPLAY_REPORT=path))
    return result_of(path, 1)


def watch_in_window(name, demo_file, native):
    """Plays `demo_file` in the window at 16x: the same result line as `native`."""
    session = Session(ZWERPEL, READER, WORK, WORK, report=report)
    try:
        window_report = os.path.join(WORK, "window")
        if os.path.exists(window_report):
            os.remove(window_report)
        session.env["ZWERPEL_REPLAY_REPORT"] = window_report
        if not session.start("--replay", demo_file):
            report.fail(name + ": the window opens for the replay", session.explain())
            return
        if session.wait_for(name + ": the replay with its status line on row 25",
                            lambda s: status(s).startswith(" HERHALING  1x") and "Beurt" in s.line(22), 10):
            # Paused first, so that a busy machine cannot let a short game end
            # before the speed keys are read.
            session.type(" ")
            if session.wait_for(name + ": Space pauses", lambda s: status(s).startswith(" HERHALING  pauze 1x "), 10):
                session.type("++++")
                session.wait_for(name + ": + up to 16x", lambda s: status(s).startswith(" HERHALING  pauze 16x "), 10)
                session.type(" ")
        shown = result_of(window_report, 120)
        report(shown == native, name + ": the same frames, tones and score as the native replay",
               "window %s, native %s" % (shown, native))
        if session.wait_for(name + ": the end of the game", lambda s: "afgelopen" in status(s), 10):
            session.keys("space")
            report(session.wait_exit() == 0, name + ": a key at the end closes it with status 0")
    finally:
        session.stop()


def play_in_window():
    """A game in the window, broken off; its kept demo, or None."""
    folder = os.path.join(WORK, "scores")
    os.makedirs(folder)
    shutil.copy(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "ZWERPEL.HS"), folder)
    os.chmod(os.path.join(folder, "ZWERPEL.HS"), 0o644)
    session = Session(ZWERPEL, READER, WORK, folder, report=report)
    try:
        session.env["ZWERPEL_DATA_DIR"] = "."
        if not session.start():
            report.fail("window game: the window opens", session.explain())
            return None
        if not session.wait_for("window game: title", S.title, 10):
            return None
        session.keys("space")
        if not session.wait_for("window game: menu", S.menu, 5):
            return None
        session.keys("1")
        if not session.wait_for("window game: the snake runs", lambda s: S.game(s) and S.score(s) >= 5, 15):
            return None
        for key in "3579":
            session.keys(key)
        session.wait_for("window game: the game goes on", lambda s: S.game(s) and S.score(s) >= 40, 30)
        session.keys("Escape")
        if not session.wait_for("window game: Esc, the menu", S.menu, 5):
            return None
        session.keys("9")
        report(session.wait_exit() == 0, "window game: the program ends with status 0")
    finally:
        session.stop()
    demo = last_game(folder)
    report(demo is not None, "window game: kept in ZWERPEL.DEM as the last game")
    return demo


def status(screen):
    """Row 25 as text: a blank on the line's colour reads as a full block."""
    return screen.line(25).replace("\u2588", " ")


def main():
    native = native_result(DEMO)
    report(native is not None and native.startswith("finished "), "the native replay plays the demo", native or "")
    watch_in_window("terminal's game", DEMO, native)

    with open(PAGE_DEMO, "rb") as f:
        page_demo = f.read()
    native = native_result(PAGE_DEMO)
    report(native is not None and native.split()[:2] == ["finished", str(demo_score(page_demo))],
           "the page's game replays natively to its own score (%d)" % demo_score(page_demo), native or "")
    watch_in_window("page's game", PAGE_DEMO, native)

    demo = play_in_window()
    if demo is None:
        return
    demo_file = os.path.join(WORK, "window.zdm")
    with open(demo_file, "wb") as f:
        f.write(demo)
    native = native_result(demo_file)
    report(native is not None and native.split()[:2] == ["finished", str(demo_score(demo))],
           "the window's game replays natively to its own score (%d)" % demo_score(demo), native or "")
    watch_in_window("window's game", demo_file, native)


try:
    main()
finally:
    shutil.rmtree(WORK, ignore_errors=True)
sys.exit(0 if report.summary() else 1)
