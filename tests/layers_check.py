#!/usr/bin/env python3
"""Fails when a module of the program includes one above it.

The program is layered from the bottom up: program, console, game and high
scores (which do not include each other), front end. Beside them stands the
platform wing: the pixel renderer sits on the console's types; the shared
clock and speaker and the SDL loader are the platforms' common parts; the
terminal, the window and the browser each include only the console, the
renderer, the SDL loader and those shared parts, never one another; the
headless platform sits on the console. Each module may include only itself
and what it lists.

  tests/layers_check.py SOURCE_DIR
"""
import os
import re
import sys

ALLOWED = {
    "program": {"program"},
    "console": {"console", "program"},
    "game": {"game", "console", "program"},
    "highscores": {"highscores", "console", "program"},
    "frontend": {"frontend", "highscores", "game", "console", "program"},
    "render": {"render", "console", "program"},
    "platform/clock": {"platform/clock"},
    "platform/speaker": {"platform/speaker", "platform/clock", "console", "program"},
    "platform/sdl": {"platform/sdl"},
    "platform/terminal": {"platform/terminal", "platform/speaker", "platform/clock", "console", "program"},
    "platform/window": {"platform/window", "platform/speaker", "platform/clock", "platform/sdl", "render", "console",
                        "program"},
    "platform/headless": {"platform/headless", "console", "program"},
    # The browser platform: the seam, the renderer and its own parts. Its
    # entry point and the kept scores' start-up live in src/ and src/startup/.
    "platform/web": {"platform/web", "render", "console"},
}

def module_of(path):
    """The module a path under src/ belongs to, as ALLOWED names it."""
    parts = path.split("/")
    return "/".join(parts[:2]) if parts[0] == "platform" else parts[0]


def main():
    src = os.path.join(sys.argv[1], "src")
    wrong = []
    for module in ALLOWED:
        for folder, _, files in os.walk(os.path.join(src, module)):
            for name in files:
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8") as f:
                    for number, line in enumerate(f, 1):
                        m = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
                        rel = os.path.relpath(path, src)
                        if m and module_of(m.group(1)) not in ALLOWED[module]:
                            wrong.append("%s:%d: %s includes %s" % (rel, number, module, m.group(1)))
    for line in wrong:
        print(line)
    print("%d includes point upward or sideways" % len(wrong))
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
