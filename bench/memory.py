"""Memory of the program in a terminal at its title, before any tone."""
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


def title_rss_kb(exe, runs, log, workdir, environment, stars):
    """VmRSS of games started without options in the benchmark's terminal,
    each read half a second after its title is complete, before any tone:
    what the program maps and touches to start (no SDL, no zlib, no window).
    `workdir` and `environment` are the benchmark's, so the game starts as in
    its other rows; `stars` tells the complete title (screens.title_complete)."""
    values = []
    for _ in range(runs):
        d = workdir(True)
        p = Proc([exe], d, environment("dummy", d))
        try:
            if p.pump(5, until=lambda q: S.title_complete(q.term, stars)):
                p.pump(0.5)
                kb = vm_rss_kb(p.pid)
                if kb is not None:
                    values.append(kb)
            else:
                log.append("memory at the title: title not complete")
            p.key(b"\x1b")
            p.wait_exit(5)
        finally:
            p.kill()
            shutil.rmtree(d, ignore_errors=True)
    return values
