#!/usr/bin/env python3
"""Reads a `tmux capture-pane -p -e` capture and answers questions about it.

  screen.py FILE text ROW COL LEN           print the text of a stretch of cells
  screen.py FILE check ROW COL TEXT [FG [BG]]
        exit 0 if TEXT stands at ROW, COL (1-based) and, when given, its
        non-blank cells have PC colour FG (0-15) and background BG (0-7)
  screen.py FILE check-starry ROW COL TEXT [FG [BG]]
        the same on a screen with twinkling stars: a blank of TEXT inside the
        twinkle area (rows 7-23, columns 1-78) may hold a star
  screen.py FILE blank ROW0 COL0 ROW1 COL1  exit 0 if the area is blank in
                                            the terminal's own colours
  screen.py FILE find CHAR FG                print ROW COL of CHAR in PC colour FG
                                            (exit 1 if nowhere)
  screen.py BEFORE flipped AFTER ROW        exit 0 if between the two captures
        the deflectors of screen row ROW turned and those of the other field
        rows did not (the snake or the monster may cover one meanwhile)
"""
import re
import sys

# The PC's colour numbers in ANSI order: PC 1 is blue, ANSI 4.
PC_TO_ANSI = [0, 4, 2, 6, 1, 5, 3, 7]


def parse(data):
    rows = []
    fg, bg, bold, blink = -1, -1, False, False
    for line in data.split("\n"):
        cells = []
        i = 0
        while i < len(line):
            ch = line[i]
            if ch == "\x1b":
                m = re.match(r"\x1b\[([0-9;]*)m", line[i:])
                if not m:
                    i += 1
                    continue
                params = [int(p) if p else 0 for p in m.group(1).split(";")] if m.group(1) else [0]
                k = 0
                while k < len(params):
                    p = params[k]
                    if p == 0:
                        fg, bg, bold, blink = -1, -1, False, False
                    elif p == 1:
                        bold = True
                    elif p == 22:
                        bold = False
                    elif p == 5:
                        blink = True
                    elif p == 25:
                        blink = False
                    elif 30 <= p <= 37:
                        fg = p - 30
                    elif p == 39:
                        fg = -1
                    elif 40 <= p <= 47:
                        bg = p - 40
                    elif p == 49:
                        bg = -1
                    elif 90 <= p <= 97:
                        fg = p - 90 + 8
                    elif p in (38, 48) and k + 2 < len(params) and params[k + 1] == 5:
                        if p == 38:
                            fg = params[k + 2]
                        else:
                            bg = params[k + 2]
                        k += 2
                    k += 1
                i += len(m.group(0))
                continue
            seen_fg = fg + 8 if 0 <= fg < 8 and bold else fg
            cells.append((ch, seen_fg, bg, blink))
            i += 1
        rows.append(cells)
    return rows


def cell(rows, r, c):
    if r - 1 < len(rows) and c - 1 < len(rows[r - 1]):
        return rows[r - 1][c - 1]
    return (" ", -1, -1, False)


def in_twinkle_area(r, c):
    return 7 <= r <= 23 and 1 <= c <= 78


def ansi_fg(pc):
    return PC_TO_ANSI[pc] if pc < 8 else 8 + PC_TO_ANSI[pc - 8]


def main():
    path, command, *args = sys.argv[1:]
    with open(path, encoding="utf-8", errors="replace") as f:
        rows = parse(f.read())
    if command == "text":
        r, c, n = map(int, args)
        print("".join(cell(rows, r, c + k)[0] for k in range(n)))
        return 0
    if command in ("check", "check-starry"):
        r, c, text = int(args[0]), int(args[1]), args[2]
        starry = command == "check-starry"
        fg = int(args[3]) if len(args) > 3 and args[3] != "-" else None
        bg = int(args[4]) if len(args) > 4 else None
        for k, want in enumerate(text):
            ch, cfg, cbg, _ = cell(rows, r, c + k)
            if starry and want == " " and ch == "*" and in_twinkle_area(r, c + k):
                continue
            if ch != want:
                print(f"row {r} col {c + k}: {ch!r} instead of {want!r}")
                return 1
            if want != " " and fg is not None and cfg != ansi_fg(fg):
                print(f"row {r} col {c + k}: colour {cfg} instead of {ansi_fg(fg)} (PC {fg})")
                return 1
            if bg is not None and cbg != PC_TO_ANSI[bg]:
                print(f"row {r} col {c + k}: background {cbg} instead of {PC_TO_ANSI[bg]} (PC {bg})")
                return 1
        return 0
    if command == "blank":
        r0, c0, r1, c1 = map(int, args)
        for r in range(r0, r1 + 1):
            for c in range(c0, c1 + 1):
                ch, _, cbg, _ = cell(rows, r, c)
                if ch != " " or cbg != -1:
                    print(f"row {r} col {c}: {ch!r} on background {cbg}")
                    return 1
        return 0
    if command == "find":
        want, fg = args[0], int(args[1])
        for r, row in enumerate(rows, 1):
            for c, (ch, cfg, _, _) in enumerate(row, 1):
                if ch == want and cfg == ansi_fg(fg):
                    print(r, c)
                    return 0
        return 1
    if command == "flipped":
        with open(args[0], encoding="utf-8", errors="replace") as f:
            after = parse(f.read())
        flip_row = int(args[1])
        swap = {"/": "\\", "\\": "/"}
        turned = 0
        for r in range(6, 17):
            for c in range(12, 67):
                was, now = cell(rows, r, c)[0], cell(after, r, c)[0]
                if was not in swap or now in "@\u263a":
                    continue
                want = swap[was] if r == flip_row else was
                if now != want:
                    print(f"row {r} col {c}: {now!r} after {was!r}")
                    return 1
                turned += r == flip_row
        if turned == 0:
            print(f"row {flip_row}: nothing turned")
            return 1
        return 0
    print("unknown command", command)
    return 2


if __name__ == "__main__":
    sys.exit(main())
