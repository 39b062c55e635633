#!/usr/bin/env python3
"""Plays one game in a tmux pane until its "Druk op een toets" prompt.

The program seeds its random numbers from the clock, so a game cannot be
scripted ahead. This follows it frame by frame with drive/'s steering
(drive/steer.py, which plays ahead with the program's own rules through
RULES_PROBE, drive/rules_probe.cpp): it keeps the snake alive until the score
passes MIN_SCORE, then drives it into the monster until the fifth turn is over.

    play_game.py RULES_PROBE TMUX_SOCKET PANE MIN_SCORE SECONDS

Exits 0 at the prompt, 1 when SECONDS pass first; prints one line either way.
"""
import os
import subprocess
import sys
import time

# The screen readers and the steering come from drive/, or from beside this
# file when it was copied out of the tree.
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "..", "drive")]
import screens as S  # noqa: E402
from steer import Rules, Steering  # noqa: E402


class Pane(S.Rows):
    """The pane's text as drive/'s screen readers want it."""

    def __init__(self, socket, target):
        self.tmux = ["tmux", "-S", socket]
        self.target = target
        self.lines = []

    def refresh(self):
        out = subprocess.run(self.tmux + ["capture-pane", "-p", "-t", self.target],
                             capture_output=True, text=True, check=True).stdout
        self.lines = out.split("\n")

    def line(self, r):
        return self.lines[r - 1] if r - 1 < len(self.lines) else ""

    def key(self, text):
        subprocess.run(self.tmux + ["send-keys", "-t", self.target, "-l", text], check=True)


def main():
    probe, socket, target = sys.argv[1:4]
    min_score, seconds = int(sys.argv[4]), float(sys.argv[5])
    pane = Pane(socket, target)
    steer = Steering(Rules(probe))
    score, ticks = 0, 0
    start = time.monotonic()
    while time.monotonic() - start < seconds:
        pane.refresh()
        if S.prompt(pane):
            print("game over after %.1f s: score %d, %d frames followed, %d row keys"
                  % (time.monotonic() - start, score, ticks, steer.keys_sent))
            return 0
        shown = steer.play_to_end(pane, score, min_score)
        if shown is None:
            time.sleep(0.01)
            continue
        ticks += 1
        score = shown
    print("no game over within %.0f s: turn %s, score %d" % (seconds, S.turn(pane), score))
    return 1


if __name__ == "__main__":
    sys.exit(main())
