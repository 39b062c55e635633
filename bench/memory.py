"""Memory of the program in a terminal at its title, before any tone."""
import os
import shutil

import screens as S
from pty_run import Proc


def vm_rss_kb(pid):
    """The resident set of process `pid` now, from /proc (None once it has ended)."""
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except (FileNotFoundError, ProcessLookupError):
        pass
    return None


def own_kb(pid, exe):
    """What process `pid` holds of its own now, from /proc/PID/smaps: the
    resident pages of the program's file `exe` and the anonymous pages of
    every other mapping (heap, stack, the libraries' written data), without
    the libraries' and locales' file pages, which every program on the
    machine shares and whose resident part depends on what else runs there
    (None once it has ended)."""
    exe = os.path.realpath(exe)
    total, own_file = 0, False
    try:
        with open("/proc/%d/smaps" % pid) as f:
            for line in f:
                field = line.split()
                if not field[0].endswith(":"):
                    own_file = len(field) > 5 and field[5] == exe
                elif field[0] == ("Rss:" if own_file else "Anonymous:"):
                    total += int(field[1])
    except (FileNotFoundError, ProcessLookupError):
        return None
    return total


def title_rss_kb(exe, runs, log, workdir, environment, stars):
    """VmRSS and own memory (own_kb) of games started without options in the
    benchmark's terminal, each read half a second after its title is
    complete, before any tone: what the program maps and touches to start
    (no SDL, no zlib, no window). `workdir` and `environment` are the
    benchmark's, so the game starts as in its other rows; `stars` tells the
    complete title (screens.title_complete)."""
    values, own = [], []
    for _ in range(runs):
        d = workdir(True)
        p = Proc([exe], d, environment("dummy", d))
        try:
            if p.pump(5, until=lambda q: S.title_complete(q.term, stars)):
                p.pump(0.5)
                kb, mine = vm_rss_kb(p.pid), own_kb(p.pid, exe)
                if kb is not None and mine is not None:
                    values.append(kb)
                    own.append(mine)
            else:
                log.append("memory at the title: title not complete")
            p.key(b"\x1b")
            p.wait_exit(5)
        finally:
            p.kill()
            shutil.rmtree(d, ignore_errors=True)
    return values, own
