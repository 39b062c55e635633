"""Writes src/title_code.ld: the functions a terminal game runs from exec to
its title, placed together at the start of the program's code.

The kernel maps a program's pages in runs of 64 KB around each page it
touches, so code the title runs, scattered over the whole file, makes the
whole file resident. Gathered in one run, it keeps the code of everything
else (the game, the demos, watching, the window's loader) out of the title's
memory. Run it after changes to what the start-up and the title run:

    /usr/bin/python3 bench/title_code.py build-bench [src/title_code.ld]

It starts the optimised program under valgrind's callgrind in a terminal of
its own, waits for the complete title, leaves with Esc and lists every
function of the program that ran. A name that no longer exists matches
nothing and costs nothing; a new one left out only costs memory, which the
benchmark's rows show.
"""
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
   that matches nothing costs nothing. */
SECTIONS
{
  .text.title : {
    *(.text.startup .text.startup.*)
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
    p = Proc(["/usr/bin/valgrind", "--tool=callgrind", "--demangle=no", "--callgrind-out-file=" + profile, exe],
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
    # callgrind names each function once, then by number: "fn=(12) name"
    # the first time (or as a callee, cfn=), "fn=(12)" after; a function that
    # ran has an fn= line. (Its object is not used: valgrind names code
    # outside .text "???".) Of those, the program's own.
    names, ran = {}, set()
    if not os.path.exists(profile):
        sys.exit("title_code.py: callgrind wrote no profile")
    with open(profile) as f:
        for line in f:
            m = re.match(r"(c?fn)=\((\d+)\)(?: (.*))?$", line.rstrip("\n"))
            if m:
                kind, number, name = m.groups()
                if name is not None:
                    names[number] = name
                if kind == "fn":
                    ran.add(number)
    shutil.rmtree(out, ignore_errors=True)
    listed = subprocess.run(["nm", "--defined-only", exe], capture_output=True, text=True, check=True).stdout
    own = set(f[2] for f in (line.split() for line in listed.splitlines()) if len(f) == 3 and f[1] in "tTwW")
    found = set(n for n in (names.get(r, "") for r in ran) if n in own and n.startswith("_Z"))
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
