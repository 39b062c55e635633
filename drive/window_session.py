"""The window under Xvfb, seen as a player sees it: a session of Xvfb on a
free display with zwerpel --window in it, keys through xdotool, and
captures read back into cells by window_reader. Shared by the window's
end-to-end tests and its benchmarks."""
import ctypes
import ctypes.util
import os
import shutil
import subprocess
import tempfile
import time

import screens as S

# Every deadline only bounds a failure; a loaded machine may take many
# seconds to start a sanitizer build, so they are stretched by this factor.
PATIENCE = float(os.environ.get("E2E_PATIENCE", "4"))


class Screen(S.Rows):
    """A capture read back: text, colours and cursor per cell."""

    def __init__(self, output):
        self.text, self.fg, self.bg = {}, {}, {}
        self.width = self.height = None
        self.cursor = None
        self.unmatched = None
        self.outside = 0  # cells beyond a window smaller than the picture
        for line in output.splitlines():
            kind, _, rest = line.partition(" ")
            if kind in ("text", "fg", "bg"):
                row, _, value = rest.partition(" ")
                getattr(self, kind)[int(row)] = value
            elif kind == "cursor":
                self.cursor = tuple(int(v) for v in rest.split())
            elif kind == "size":
                self.width, self.height = (int(v) for v in rest.split())
            elif kind == "unmatched":
                self.unmatched = rest
            elif kind == "outside":
                self.outside = int(rest)

    def exact(self):
        """Every cell inside the window is a glyph drawn as the renderer draws it."""
        return self.unmatched is not None and self.unmatched.split()[0] == "0"

    def at(self, row, column, text, fg=None, bg=None):
        """True when `text` stands at row, column (1-based) in the colours given."""
        got = self.text.get(row, "")[column - 1:column - 1 + len(text)]
        if got != text:
            return False
        span = slice(column - 1, column - 1 + len(text))
        # Blanks leave their foreground open; check the colours on the rest.
        for i, ch in enumerate(text):
            if ch == " ":
                continue
            if fg is not None and self.fg[row][span][i] != "%x" % fg:
                return False
            if bg is not None and self.bg[row][span][i] not in ("%x" % bg, "?"):
                return False
        return True

    def contains(self, text):
        return any(text in row for row in self.text.values())

    def line(self, r):
        return self.text.get(r, "")

    def cursor_hidden(self):
        return self.cursor is None

    def dump(self):
        rows = ["  | " + self.text.get(r, "") for r in range(1, 26)]
        return "\n".join(rows + ["  unmatched " + str(self.unmatched), "  cursor " + str(self.cursor)])


def tail(path, lines=10):
    """The last `lines` lines of a log file, '' when there is none."""
    try:
        with open(path, errors="replace") as f:
            return "".join(f.readlines()[-lines:]).strip()
    except OSError:
        return ""


def sanitizer_env():
    """The environment, with the leak checker off. At the exit of a window
    process SDL's threads (video, D-Bus, audio) are still about, and on a
    loaded machine LeakSanitizer's stop-the-world tracer crashes among them
    ("Tracer caught signal 11"), turning a clean exit into status 1. Memory
    errors are still caught; leaks are checked by the headless and terminal
    tests."""
    env = dict(os.environ)
    env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "detect_leaks=0"]))
    return env


def read_capture(reader, path):
    out = subprocess.run([reader, path], capture_output=True, text=True)
    return Screen(out.stdout) if out.returncode == 0 else None


class Session:
    """Xvfb on a free display (chosen by Xvfb itself), with zwerpel --window in it."""

    def __init__(self, zwerpel, reader, work, folder, width=1600, height=900, report=None):
        self.zwerpel, self.reader, self.work = zwerpel, reader, work
        self.folder = folder
        self.report = report or (lambda passed, name, why="": None)
        read_end, write_end = os.pipe()
        # Xvfb's own words go to a file, for when it fails to start or dies.
        # -noreset: by default the server resets when its last client leaves,
        # and drops every connection still being set up; between two polls
        # by xdotool (each a client that comes and goes) that was the
        # program's own XOpenDisplay, and the window or message box failed
        # to open. A desktop's server never resets under a running session.
        self.xvfb_log = tempfile.NamedTemporaryFile(prefix="xvfb.", suffix=".err", dir=work, delete=False)
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-noreset", "-screen", "0", "%dx%dx24" % (width, height)],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=self.xvfb_log)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            number = f.readline().strip()
        if not number:
            self.xvfb.wait()
            raise RuntimeError("Xvfb did not start (status %s): %s" % (self.xvfb.returncode, self.xvfb_words()))
        self.capture_error = ""
        self.display = ":" + number
        self.env = dict(sanitizer_env(), DISPLAY=self.display, HOME=work)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.game = None
        self.window = None
        self.capture_path = os.path.join(work, "capture.ppm")

    def xvfb_words(self):
        """The last lines Xvfb wrote to stderr."""
        return tail(self.xvfb_log.name)

    def explain(self):
        """The program's status (None: still running) and the last lines it
        wrote to stderr, for a failed check."""
        status = self.game.poll() if self.game is not None else None
        err_tail = tail(os.path.join(self.work, "zwerpel.err"), 40)
        stacks = ""
        if status is None and shutil.which("gdb"):
            # Still running: where each of its threads waits.
            try:
                stacks = subprocess.run(["gdb", "-p", str(self.game.pid), "-batch", "-ex", "thread apply all bt 25"],
                                        capture_output=True, text=True, timeout=60).stdout
            except subprocess.TimeoutExpired:
                stacks = "  gdb gave no stacks within 60 s\n"
        x = ""
        if self.xvfb.poll() is not None or self.capture_error:
            x = "  Xvfb %s; the last capture: %s\n  Xvfb said: %s\n" % (
                "ended with status %s" % self.xvfb.returncode if self.xvfb.poll() is not None else "runs",
                self.capture_error or "read", self.xvfb_words())
        return "  status %s\n%s%s%s" % (status, err_tail, x, stacks)

    def start(self, *args, window_option=True):
        self.started_ns = time.monotonic_ns()
        self.game = subprocess.Popen([self.zwerpel, *(["--window"] if window_option else []), *args], cwd=self.folder, env=self.env,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=open(os.path.join(self.work, "zwerpel.err"), "w"))
        end = time.monotonic() + 10 * PATIENCE
        while time.monotonic() < end and self.game.poll() is None:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^ZWERPEL$"], env=self.env,
                                   capture_output=True, text=True).stdout.split()
            if found:
                self.window = found[0]
                subprocess.run(["xdotool", "windowfocus", "--sync", self.window], env=self.env)
                return True
            time.sleep(0.05)
        return False

    def capture(self):
        try:
            done = subprocess.run(["import", "-window", self.window, "-depth", "8", "ppm:" + self.capture_path],
                                  env=self.env, capture_output=True, timeout=10)
        except subprocess.TimeoutExpired:
            self.capture_error = "import took more than 10 s"
            return None
        # import's own words when it cannot reach the server or the window.
        self.capture_error = "" if done.returncode == 0 else done.stderr.decode(errors="replace").strip()
        return read_capture(self.reader, self.capture_path) if done.returncode == 0 else None

    def wait_for(self, name, condition, limit=10, interval=0.05):
        """Polls captures until one is read exactly and meets `condition`."""
        end = time.monotonic() + limit * PATIENCE
        screen = None
        while time.monotonic() < end:
            screen = self.capture()
            if screen is not None and screen.exact() and condition(screen):
                self.report(True, name)
                return screen
            time.sleep(interval)
        self.report(False, name, "not seen within %ds" % (limit * PATIENCE))
        if screen is not None:
            print(screen.dump())
        elif self.capture_error or self.xvfb.poll() is not None:
            print(self.explain())
        return None

    def keys(self, *names):
        subprocess.run(["xdotool", "key", "--delay", "30", *names], env=self.env)

    def type(self, text):
        subprocess.run(["xdotool", "type", "--delay", "60", text], env=self.env)

    def resize(self, width, height):
        subprocess.run(["xdotool", "windowsize", self.window, str(width), str(height)], env=self.env)

    def size(self):
        out = subprocess.run(["xdotool", "getwindowgeometry", self.window], env=self.env,
                             capture_output=True, text=True).stdout
        for line in out.splitlines():
            if "Geometry:" in line:
                return line.split()[-1]
        return ""

    def close_window(self):
        """Asks the window to close as a window manager's close button does."""
        x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

        class ClientMessage(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                        ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                        ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 24)]

        display = x11.XOpenDisplay(self.display.encode())
        event = ClientMessage()
        event.type = 33  # ClientMessage
        event.window = int(self.window)
        event.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.format = 32
        event.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        x11.XSendEvent(display, int(self.window), 0, 0, ctypes.byref(event))
        x11.XFlush(display)
        x11.XCloseDisplay(display)

    def wait_exit(self, limit=10):
        try:
            return self.game.wait(timeout=limit * PATIENCE)
        except subprocess.TimeoutExpired:
            return None

    def stop(self):
        if self.game is not None and self.game.poll() is None:
            self.game.kill()
            self.game.wait()
        self.xvfb.terminate()
        self.xvfb.wait()


class FollowedWindow(S.Rows):
    """The window as the steering reads a terminal: rows of text from
    window_reader following the window (a reading takes a few milliseconds,
    so every tick of the game is seen), row keys by xdotool."""

    def __init__(self, session):
        self.session = session
        self.reader = subprocess.Popen([session.reader, "--window", session.window], env=session.env,
                                       stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.screen = None

    def refresh(self):
        """Reads the window once: its Screen, or None when it is unreadable."""
        self.reader.stdin.write("\n")
        self.reader.stdin.flush()
        lines = []
        while True:
            line = self.reader.stdout.readline()
            if not line or line == "end\n":
                break
            lines.append(line)
        self.screen = Screen("".join(lines)) if lines and lines[0] != "unreadable\n" else None
        return self.screen

    def line(self, r):
        return self.screen.line(r)

    def key(self, text):
        self.session.keys({"-": "minus"}.get(text, text))

    def close(self):
        self.reader.stdin.close()
        self.reader.wait()
