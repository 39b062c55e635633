#!/usr/bin/env python3
"""The user's data folder as a first start makes it, in a pseudo-terminal
with an empty HOME:

  data_folder_e2e.py PROGRAM SHIPPED_TABLE

- a start ended by Ctrl+C while the terminal is too small for the game
  makes nothing; one whose terminal is then made large enough seeds the
  folder once the game shows;
- a first start killed at each system call of the seeding (strace stops it
  there with SIGKILL) leaves no file of its own beside the table and never
  a part of a table, and the next start puts the whole table in place; on a
  file system without unnamed files (strace refuses them), what a killed
  seeding left is removed by a later start once it is old, and files of
  other names, links and folders are left alone.
"""
import fcntl
import os
import pty
import re
import select
import shutil
import signal
import struct
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
from drive.report import Report  # noqa: E402

PROGRAM, SHIPPED = os.path.abspath(sys.argv[1]), sys.argv[2]
PATIENCE = float(os.environ.get("E2E_PATIENCE", "4"))
TRACED = "mkdir,openat,fchmod,pwrite64,close,link,linkat,unlink,rename,chdir"
LEFTOVER = re.compile(r"^\.ZWERPEL\.HS\.[A-Za-z0-9]{6}$")
NOTICE = b"Maak het venster minstens 80 x 25 groot"
TITLE = b"spatiebalk"


class Run:
    """The program (or strace running it) on a fresh pseudo-terminal."""

    def __init__(self, argv, home, rows=25, columns=80):
        env = {"HOME": home, "TERM": "xterm-256color", "LC_ALL": "C.UTF-8", "PATH": os.environ.get("PATH", "")}
        # Under strace the leak check at the end cannot trace the process itself.
        env["ASAN_OPTIONS"] = os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            try:
                fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
                os.chdir(home)
                os.execvpe(argv[0], argv, env)
            finally:
                os._exit(127)
        self.out = b""
        self.status = None

    def pump(self, timeout):
        readable, _, _ = select.select([self.fd], [], [], timeout)
        if readable:
            try:
                self.out += os.read(self.fd, 65536)
            except OSError:
                pass
        if self.status is None:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid == self.pid:
                self.status = status

    def wait_for(self, done, seconds=10):
        end = time.monotonic() + seconds * PATIENCE
        while not done() and time.monotonic() < end:
            self.pump(0.05)
        return done()

    def shows(self, text):
        return self.wait_for(lambda: text in self.out or self.status is not None) and text in self.out

    def exited(self, seconds=10):
        return self.wait_for(lambda: self.status is not None, seconds)

    def type(self, data):
        os.write(self.fd, data)

    def resize(self, rows, columns):
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))

    def close(self):
        if self.status is None:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        os.close(self.fd)


def listing(home):
    found = []
    for folder, dirs, files in os.walk(home):
        for name in dirs + files:
            found.append(os.path.relpath(os.path.join(folder, name), home))
    return sorted(found)


def shipped():
    with open(SHIPPED, "rb") as f:
        return f.read()


def table_of(home):
    path = os.path.join(home, ".local/share/zwerpel/ZWERPEL.HS")
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return f.read()


def played_start(home, argv=None):
    """A start that shows the title and is ended there with Esc; its status."""
    run = Run(argv or [PROGRAM, "--terminal"], home)
    try:
        if not run.shows(TITLE):
            return "no title: %r" % run.out[-300:]
        run.type(b"\x1b")
        if not run.exited():
            return "did not end"
        return run.status
    finally:
        run.close()


def strace_argv(log, injections):
    argv = ["strace", "-qq", "-o", log, "-e", "trace=" + TRACED]
    for injection in injections:
        argv += ["-e", "inject=" + injection]
    return argv + [PROGRAM, "--terminal"]


def seeding_calls(log, home):
    """The seeding's calls in a trace: (name, its occurrence of that name, line),
    from the first mkdir in HOME to the chdir into the data folder."""
    calls, counts, inside = [], {}, False
    with open(log) as f:
        for line in f:
            m = re.match(r"^([a-z0-9_]+)\(", line)
            if not m:
                continue
            name = m.group(1)
            counts[name] = counts.get(name, 0) + 1
            if name == "mkdir" and home in line:
                inside = True
            if inside:
                calls.append((name, counts[name], line.strip()))
            if inside and name == "chdir":
                break
    return calls


def call_of(line, home):
    """A traced call without its result, the same in every run: HOME and
    mkstemp's letters named."""
    call = line.split(" = ")[0].replace(home, "$HOME")
    return re.sub(r"\.ZWERPEL\.HS\.[A-Za-z0-9]{6}", ".ZWERPEL.HS.XXXXXX", call)


def last_call(log):
    last = ""
    with open(log) as f:
        for line in f:
            if re.match(r"^[a-z0-9_]+\(", line):
                last = line.strip()
    return last


def small_terminal(report, work):
    home = tempfile.mkdtemp(dir=work)
    run = Run([PROGRAM, "--terminal"], home, rows=20, columns=60)
    try:
        shown = run.shows(NOTICE)
        run.type(b"\x03")
        ended = run.exited()
        report(shown and ended and os.WIFSIGNALED(run.status) and os.WTERMSIG(run.status) == signal.SIGINT,
               "Ctrl+C at the notice of a small terminal ends the program by SIGINT",
               "shown=%s status=%s" % (shown, run.status))
        report(listing(home) == [], "... and makes nothing in an empty HOME", repr(listing(home)))
    finally:
        run.close()

    home = tempfile.mkdtemp(dir=work)
    run = Run([PROGRAM, "--terminal"], home, rows=20, columns=60)
    try:
        shown = run.shows(NOTICE)
        run.resize(25, 80)
        seeded = run.wait_for(lambda: table_of(home) == shipped())
        report(shown and seeded, "a small terminal made large enough: the folder is seeded once the game shows",
               repr(listing(home)))
    finally:
        run.close()


def kill_at_each_call(report, work, what, traced_home, calls, refuse_unnamed):
    """Kills a first start at each of `calls` (traced in `traced_home`); what
    it leaves, and the next starts."""
    points = [c for c in calls if not (refuse_unnamed and c[0] == "openat")]
    for name, occurrence, line in points:
        wanted = call_of(line, traced_home)
        home = tempfile.mkdtemp(dir=work)
        log = os.path.join(work, "kill.log")
        injections = ([refuse_unnamed] if refuse_unnamed else []) + ["%s:signal=KILL:when=%d" % (name, occurrence)]
        run = Run(strace_argv(log, injections), home)
        try:
            ended = run.exited(20)
        finally:
            run.close()
        point = "%s: killed before %s" % (what, wanted)
        stopped_there = ended and call_of(last_call(log), home) == wanted
        if not stopped_there:
            report.fail(point, "not stopped at that call: last %r, status %s" % (last_call(log), run.status))
            continue
        folder = os.path.join(home, ".local/share/zwerpel")
        table = table_of(home)
        names = os.listdir(folder) if os.path.isdir(folder) else []
        left = [n for n in names if LEFTOVER.match(n)]
        if not refuse_unnamed:
            report(not left and table in (None, shipped()), point + ": nothing of its own left, no part of a table",
                   repr(names))
        else:
            report(table in (None, shipped()), point + ": no part of a table", repr(names))
        status = played_start(home)
        names_after = sorted(os.listdir(folder))
        report(status == 0 and table_of(home) == shipped() and
               [n for n in names_after if not LEFTOVER.match(n)] == ["ZWERPEL.HS"],
               point + ": the next start puts the whole table in place", "status %s, %r" % (status, names_after))
        if left:
            # A start while it may still be a seeding in progress keeps it;
            # once it is old, the next start removes it.
            kept = all(os.path.exists(os.path.join(folder, n)) for n in left)
            for n in left:
                os.utime(os.path.join(folder, n), (time.time() - 3600, time.time() - 3600))
            status = played_start(home)
            report(kept and status == 0 and sorted(os.listdir(folder)) == ["ZWERPEL.HS"],
                   point + ": what it left is removed by a start once it is an hour old", repr(os.listdir(folder)))


def others_left_alone(report, work):
    home = tempfile.mkdtemp(dir=work)
    folder = os.path.join(home, ".local/share/zwerpel")
    os.makedirs(folder)
    old = time.time() - 3600
    others = [".ZWERPEL.HS.abc", ".ZWERPEL.HS.ABCDEF~", ".ZWERPEL.HS.AB-DEF", "ZWERPEL.HS.ABCDEF", ".zwerpel.hs.ABCDEF"]
    for n in others:
        with open(os.path.join(folder, n), "w") as f:
            f.write("someone else's\n")
    os.mkdir(os.path.join(folder, ".ZWERPEL.HS.DIR001"))
    target = os.path.join(home, "target")
    with open(target, "w") as f:
        f.write("a link's target\n")
    os.symlink(target, os.path.join(folder, ".ZWERPEL.HS.LINK01"))
    with open(os.path.join(folder, ".ZWERPEL.HS.Q1w2E3"), "wb") as f:
        f.write(shipped()[:40])
    if os.geteuid() == 0:
        with open(os.path.join(folder, ".ZWERPEL.HS.NOBODY"), "w") as f:
            f.write("another user's\n")
        os.chown(os.path.join(folder, ".ZWERPEL.HS.NOBODY"), 65534, 65534)
        others.append(".ZWERPEL.HS.NOBODY")
    for n in os.listdir(folder):
        os.utime(os.path.join(folder, n), (old, old), follow_symlinks=False)
    status = played_start(home)
    expected = sorted(others + [".ZWERPEL.HS.DIR001", ".ZWERPEL.HS.LINK01", "ZWERPEL.HS"])
    report(status == 0 and sorted(os.listdir(folder)) == expected and os.path.exists(target),
           "an old leftover of its own is removed; other names, another user's file, a link and a folder stay",
           "status %s, %r" % (status, sorted(os.listdir(folder))))


def main():
    report = Report()
    work = tempfile.mkdtemp(prefix="zwerpel-data-folder.")
    try:
        small_terminal(report, work)
        others_left_alone(report, work)
        if shutil.which("strace") is None:
            report.fail("kills during the seeding", "strace is missing (scripts/install-deps.sh test)")
        else:
            home = tempfile.mkdtemp(dir=work)
            log = os.path.join(work, "seeding.log")
            played_start(home, strace_argv(log, []))
            calls = seeding_calls(log, home)
            unnamed = [c for c in calls if c[0] == "openat" and "O_TMPFILE" in c[2]]
            report(bool(calls) and calls[-1][0] == "chdir" and len(unnamed) == 1,
                   "the seeding's calls are found in a trace", repr(calls))
            kill_at_each_call(report, work, "unnamed file", home, calls, None)
            if unnamed:
                refuse = "openat:error=EOPNOTSUPP:when=%d" % unnamed[0][1]
                home = tempfile.mkdtemp(dir=work)
                played_start(home, strace_argv(log, [refuse]))
                fallback = seeding_calls(log, home)
                report(any(c[0] == "link" for c in fallback), "without unnamed files the seeding links a named file",
                       repr(fallback))
                kill_at_each_call(report, work, "named file", home, fallback, refuse)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    sys.exit(0 if report.summary() else 1)


main()
