"""Writes src/title_code.ld: the functions a terminal game runs from exec to
its title, placed together at the start of the program's code.

The kernel maps a program's pages in runs of 64 KB around each page it
touches, so code the title runs, scattered over the whole file, makes the
whole file resident. Gathered in one run, it keeps the code of everything
else (the game, the demos, watching, the window's loader) out of the title's
memory. Run it after changes to what the start-up and the title run:

    /usr/bin/python3 bench/title_code.py build-bench [src/title_code.ld]

It starts the optimised program under valgrind's callgrind in a terminal of
its own, waits for the complete title and three seconds of its animation,
leaves with Esc and lists every function of the program in which an
instruction ran (tail calls and clones such as f.part.0 included). A name that no longer exists matches
nothing and costs nothing; a new one left out only costs memory, which the
benchmark's rows show.
"""
import bisect
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(1, os.path.join(os.path.dirname(HERE), "drive"))

import bench  # noqa: E402
import screens as S  # noqa: E402
from pty_run import Proc  # noqa: E402
from steer import Rules  # noqa: E402

HEAD = """\
/* The functions a terminal game runs from exec to its title, first in the
   program's code, so that the title's memory holds them and little else.
   Written by bench/title_code.py from a run of the optimised program; a name
   that matches nothing costs nothing. Before them the start-up code: the
   static constructors and main, the C start files and atexit. */
SECTIONS
{
  .text.title : {
    *(.text.startup .text.startup.*)
    *crt1.o(.text .text.*)
    *crtbegin*.o(.text .text.*)
    *libc_nonshared.a:*(.text .text.*)
"""
TAIL = """\
  }
}
INSERT BEFORE .text;
"""


def ran_functions(build):
    """The mangled names of the program's functions that ran up to the title."""
    exe = os.path.join(build, "zwerpel")
    rules = Rules(os.path.join(build, "drive", "rules_probe"))
    out = tempfile.mkdtemp(prefix="zwerpel-title-code-")
    profile = os.path.join(out, "callgrind.out")
    d = bench.workdir(True)
    p = Proc(["/usr/bin/valgrind", "--tool=callgrind", "--dump-instr=yes", "--compress-pos=no", "--compress-strings=no",
              "--demangle=no", "--callgrind-out-file=" + profile, exe],
             d, bench.environment("dummy", d))
    try:
        if not p.pump(120, until=lambda q: S.title_complete(q.term, rules.star_rows)):
            sys.exit("title_code.py: the title did not come under valgrind")
        # Past the moment the benchmark reads the memory, through the
        # title's animation.
        p.pump(3)
        p.key(b"\x1b")
        if p.wait_exit(60) is None:
            sys.exit("title_code.py: the program did not end under valgrind")
    finally:
        p.kill()
        shutil.rmtree(d, ignore_errors=True)
    # Every instruction that ran has a cost line, its address first; the
    # function each lies in comes from the program's own symbols, so a
    # function reached by a jump (a tail call, a clone such as f.part.0)
    # counts as well. Lines under the program's object give offsets into its
    # file; its code outside .text comes under "???" at its address in the
    # process, whose load address follows from main's first instruction
    # there. (A library's lines are offsets into its own file.)
    if not os.path.exists(profile):
        sys.exit("title_code.py: callgrind wrote no profile")
    ran, ob, fn, main_at = set(), None, None, None
    with open(profile) as f:
        for line in f:
            if line.startswith("ob="):
                ob = line[3:].strip()
            elif line.startswith("fn="):
                fn = line[3:].strip()
            elif line.startswith("0x") and ob in (exe, "???"):
                at = int(line.split()[0], 16)
                ran.add((ob, at))
                if fn == "main" and ob == "???" and (main_at is None or at < main_at):
                    main_at = at
    shutil.rmtree(out, ignore_errors=True)
    listed = subprocess.run(["nm", "--defined-only", "-S", exe], capture_output=True, text=True, check=True).stdout
    symbols = sorted((int(f[0], 16), int(f[1], 16), f[3]) for f in (line.split() for line in listed.splitlines())
                     if len(f) == 4 and f[2] in "tTwW")
    main_sym = [at for at, _, name in symbols if name == "main"]
    base = {exe: 0, "???": main_at - main_sym[0] if main_at is not None and main_sym else None}
    starts = [at for at, _, _ in symbols]
    found = set()
    for where, at in ran:
        if base[where] is None:
            continue
        offset = at - base[where]
        i = bisect.bisect_right(starts, offset) - 1
        if i >= 0 and offset < symbols[i][0] + max(symbols[i][1], 1) and symbols[i][2].startswith("_Z"):
            found.add(symbols[i][2])
    # A complete constructor or destructor (C1, D1) shares the code of the
    # base one (C2, D2), whose name the section carries.
    found |= set(re.sub(r"([CD])1E", r"\g<1>2E", n) for n in found)
    return sorted(found)


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build-bench")
    target = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(HERE), "src", "title_code.ld")
    names = ran_functions(build)
    with open(target, "w") as f:
        f.write(HEAD)
        for name in names:
            f.write("    *(.text.%s)\n" % name)
        f.write(TAIL)
    print("%s: %d functions" % (target, len(names)))


if __name__ == "__main__":
    main()
