#!/usr/bin/python3
"""The window's benchmark figures: the real zwerpel --window under Xvfb at
the default scale (x2 on a 1600x900 screen).

- CPU of the process (all its threads, from /proc/PID/task/*/schedstat)
  while the title animates, the menu twinkles, a game runs and the
  instructions wait for a key; Xvfb's own work is not counted.
- First frame: from just before exec to the first damage of the window,
  reported by the X server's DAMAGE extension.
- Peak RSS (VmHWM) at the end of the run.

Usage: window_bench.py BUILD_DIR
"""
import ctypes
import os
import select
import shutil
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(REPO, "drive"))
import screens as S  # noqa: E402
from report import Report  # noqa: E402
from window_session import Session  # noqa: E402

SECONDS = 10


def cpu_ns(pid):
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                total += int(f.read().split()[0])
        except OSError:
            pass  # a thread that ended meanwhile
    return total


def cpu_percent(pid, seconds=SECONDS):
    start_cpu, start = cpu_ns(pid), time.monotonic_ns()
    time.sleep(seconds)
    return 100.0 * (cpu_ns(pid) - start_cpu) / (time.monotonic_ns() - start)


def peak_rss_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return None


class Damage:
    """Watches the X server for the program's first drawing into a window."""

    def __init__(self, display):
        self.x11 = x11 = ctypes.CDLL("libX11.so.6")
        self.xd = xd = ctypes.CDLL("libXdamage.so.1")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x11.XPending.argtypes = [ctypes.c_void_p]
        x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        xd.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
        xd.XDamageCreate.restype = ctypes.c_ulong
        xd.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
        self.display = x11.XOpenDisplay(display.encode())
        base, error = ctypes.c_int(), ctypes.c_int()
        if not self.display or not xd.XDamageQueryExtension(self.display, ctypes.byref(base), ctypes.byref(error)):
            raise RuntimeError("no DAMAGE extension")
        self.damage_notify = base.value  # XDamageNotify is the extension's event 0
        x11.XSelectInput(self.display, x11.XDefaultRootWindow(self.display), 1 << 19)  # SubstructureNotifyMask
        x11.XSync(self.display, 0)

    def first_damage_ns(self, limit_s=5):
        event = (ctypes.c_ulong * 24)()
        end = time.monotonic() + limit_s
        fd = self.x11.XConnectionNumber(self.display)
        while time.monotonic() < end:
            while self.x11.XPending(self.display):
                self.x11.XNextEvent(self.display, event)
                kind = event[0] & 0xFFFFFFFF
                if kind == 16:  # CreateNotify: watch the new window (its id is the sixth word)
                    self.xd.XDamageCreate(self.display, event[5], 3)  # XDamageReportNonEmpty
                    self.x11.XFlush(self.display)
                elif kind == self.damage_notify:
                    return time.monotonic_ns()
            select.select([fd], [], [], 0.05)
        return None

    def close(self):
        self.x11.XCloseDisplay(self.display)


def row(figure, value, unit, target, passed):
    return (figure, "-" if value is None else ("%.3f" % value if isinstance(value, float) else str(value)), unit,
            target, "-" if passed is None else ("pass" if passed else "FAIL"))


def print_table(rows):
    head = ("window figure", "value", "unit", "target", "result")
    cells = [head] + rows
    widths = [max(len(r[i]) for r in cells) for i in range(len(head))]
    line = "+" + "+".join("-" * (w + 2) for w in widths) + "+"
    print(line)
    for k, r in enumerate(cells):
        print("| " + " | ".join(r[i].rjust(widths[i]) if i == 1 else r[i].ljust(widths[i]) for i in range(len(head)))
              + " |")
        if k == 0:
            print(line)
    print(line)


def main():
    for tool in ("Xvfb", "xdotool", "import"):
        if shutil.which(tool) is None:
            print("window benchmarks skipped: %s is missing (scripts/install-deps.sh test installs it)" % tool)
            return 0
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build-bench")
    zwerpel = os.path.join(build, "zwerpel")
    reader = os.path.join(build, "drive", "window_reader")
    work = tempfile.mkdtemp(prefix="zwerpel-window-bench.")
    folder = os.path.join(work, "scores")
    os.makedirs(folder)
    shutil.copy(os.path.join(REPO, "data", "ZWERPEL.HS"), folder)
    seen = Report(quiet=True)
    session = Session(zwerpel, reader, work, folder, report=seen)
    rows = []
    try:
        damage = Damage(session.display)
        session.start()
        first = damage.first_damage_ns()
        damage.close()
        first_ms = None if first is None else (first - session.started_ns) / 1e6
        rows.append(row("first frame after exec", first_ms, "ms", "<= 150",
                        None if first_ms is None else first_ms <= 150))
        pid = session.game.pid
        phases = [
            ("CPU, the title animates", S.title, None, 1.0),
            ("CPU, the menu twinkles", S.menu, "space", 1.0),
            ("CPU, a game runs", S.game, "1", 1.0),
            ("CPU, a screen waits for a key", S.instructions, None, 0.1),
        ]
        for name, shown, key, limit in phases:
            if name.endswith("waits for a key"):
                session.keys("Escape")
                session.wait_for("menu", S.menu, 10)
                key = "2"
            if key:
                session.keys(key)
            if session.wait_for(name, shown, 15) is None:
                rows.append(row(name, None, "%", "<= %g" % limit, False))
                continue
            if limit < 1:
                # The waiting screen is drawn in steps; measure once it stands still.
                time.sleep(1)
            value = cpu_percent(pid)
            rows.append(row(name, value, "%", "<= %g" % limit, value <= limit))
        rss = peak_rss_kb(pid)
        rows.append(row("peak RSS", None if rss is None else rss / 1024.0, "MB", "<= 24",
                        None if rss is None else rss / 1024.0 <= 24))
    finally:
        session.stop()
        shutil.rmtree(work, ignore_errors=True)
    print_table(rows)
    for name in seen.failed:
        print("note: not seen: " + name)
    missed = [r[0] for r in rows if r[4] == "FAIL"]
    print("window targets missed: %d of %d%s" % (len(missed), sum(1 for r in rows if r[4] != "-"),
                                                 ": " + "; ".join(missed) if missed else ""))
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
