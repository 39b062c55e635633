#!/usr/bin/env python3
"""A demo recorded in the terminal, watched in the window: the real
zwerpel --window --replay under Xvfb plays it to the very frames and score
of the native replay flat out (the players' digests), with its status line
on row 25; at the end a key closes it with status 0.

  window_replay_e2e.py ZWERPEL WINDOW_READER DEMO
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "drive"))
from report import Report  # noqa: E402
from window_session import PATIENCE, Session  # noqa: E402

ZWERPEL, READER, DEMO = (os.path.abspath(p) for p in sys.argv[1:4])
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


def status(screen):
    """Row 25 as text: a blank on the line's colour reads as a full block."""
    return screen.line(25).replace("\u2588", " ")


def main():
    native_report = os.path.join(WORK, "native")
    subprocess.run([ZWERPEL, "--timedemo", DEMO], check=True, stdout=subprocess.DEVNULL,
                   env=dict(os.environ, ZWERPEL_REPLAY_REPORT=native_report))
    native = result_of(native_report, 1)
    report(native is not None and native.startswith("finished "), "the native replay plays the demo", native or "")

    session = Session(ZWERPEL, READER, WORK, WORK, report=report)
    try:
        window_report = os.path.join(WORK, "window")
        session.env["ZWERPEL_REPLAY_REPORT"] = window_report
        if not session.start("--replay", DEMO):
            report.fail("the window opens for the replay", session.explain())
            return
        if session.wait_for("window: the replay with its status line on row 25",
                            lambda s: status(s).startswith(" HERHALING  1x") and "Beurt" in s.line(22), 10):
            session.type("++++")
            session.wait_for("window: + up to 16x", lambda s: " 16x " in status(s), 5)
        shown = result_of(window_report, 120)
        report(shown == native, "window: the same frames, tones and score as the native replay",
               "window %s, native %s" % (shown, native))
        if session.wait_for("window: the end of the game", lambda s: "afgelopen" in status(s), 10):
            session.keys("space")
            report(session.wait_exit() == 0, "window: a key at the end closes it with status 0")
    finally:
        session.stop()


try:
    main()
finally:
    shutil.rmtree(WORK, ignore_errors=True)
sys.exit(0 if report.summary() else 1)
