#!/usr/bin/env python3
"""Fails when a module of the program includes one above it.

The program is layered from the bottom up: program, console, game and high
scores (which do not include each other), front end. Beside them stands the
platform wing: the pixel renderer sits on the console's types; the shared
clock and speaker are the terminal's common parts with the window, which
reaches them through the table its module is handed; the terminal, the
window and the browser each include only the console, the renderer and
those shared parts, never one another; the
headless platform sits on the console; the terminal's renderer sits below
the rest of the terminal, which reaches it through its one face header; the
server stands on the core, demos and the headless platform. Each module may
include only itself and what it lists.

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
    "platform/terminal": {"platform/terminal", "platform/terminal/render", "platform/speaker", "platform/clock", "console",
                          "program"},
    # The terminal's renderer: cells to bytes, below the rest of the terminal.
    "platform/terminal/render": {"platform/terminal/render", "console", "program"},
    # The window's module reaches the clock and the speaker only through the
    # table it is handed (platform/window/module.hpp).
    "platform/window": {"platform/window", "render", "console", "program"},
    "platform/headless": {"platform/headless", "console", "program"},
    # Demos sit on the console's key path; the player runs the game it
    # replays, and the verifier replays it on the headless platform.
    "demo": {"demo", "game", "console", "program", "platform/headless"},
    # The browser platform: the seam, the renderer and its own parts. Its
    # entry point and the kept scores' start-up live in src/ and src/startup/.
    "platform/web": {"platform/web", "render", "console"},
    # The world table's server: the core and the headless platform (its
    # replays) and demos, never a front end's platform.
    "server": {"server", "demo", "program", "console", "game", "frontend", "highscores", "platform/headless"},
}

# A folder whose one header is its face: from outside the folder, only that
# header may be included.
FACES = {
    "platform/terminal/render": "platform/terminal/render/renderer.hpp",
}


def module_of(path):
    """The module a path under src/ belongs to, as ALLOWED names it: the
    deepest one whose folder holds it."""
    parts = path.split("/")
    for depth in range(len(parts) - 1, 0, -1):
        folder = "/".join(parts[:depth])
        if folder in ALLOWED:
            return folder
    return "/".join(parts[:2]) if parts[0] == "platform" else parts[0]


def wrong_include(module, included):
    """Why `module` may not include `included`, or None when it may."""
    target = module_of(included)
    if target not in ALLOWED[module]:
        return "%s includes %s" % (module, included)
    if target != module and target in FACES and included != FACES[target]:
        return "%s includes %s, not the face of %s (%s)" % (module, included, target, FACES[target])
    return None


def main():
    src = os.path.join(sys.argv[1], "src")
    wrong = []
    for folder, _, files in os.walk(src):
        for name in files:
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, src)
            module = module_of(rel)
            if module not in ALLOWED or not name.endswith((".cpp", ".hpp")):
                continue
            with open(path, encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    m = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
                    why = m and wrong_include(module, m.group(1))
                    if why:
                        wrong.append("%s:%d: %s" % (rel, number, why))
    for line in wrong:
        print(line)
    print("%d includes point upward or sideways" % len(wrong))
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
