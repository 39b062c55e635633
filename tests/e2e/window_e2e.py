#!/usr/bin/env python3
"""End-to-end tests of the window: the real zwerpel --window under Xvfb.

Keys go in with xdotool, the window comes out with ImageMagick's import and
is read back into cells by window_reader, which accepts a cell only when its
pixels are exactly the renderer's drawing of one glyph in two palette
colours at the window's scale. Every wait polls captures until the whole
expected state shows; nothing sleeps for a fixed time.

  window_e2e.py ZWERPEL WINDOW_READER ROOT [quick|game|SUITE]

The rest comes from the build tree of WINDOW_READER (BUILD/drive/): the
rules probe beside it, BUILD/tests/x_errors_check.

SUITE is one suite's function name (small_window, sounds, ...), run alone.
"""
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "drive"))
import screens as S  # noqa: E402
from report import Report  # noqa: E402
from steer import Rules, Steering  # noqa: E402
from window_session import PATIENCE, FollowedWindow, Session, read_capture, sanitizer_env, tail  # noqa: E402

ZWERPEL, READER, ROOT = (os.path.abspath(p) for p in sys.argv[1:4])
SUITE = sys.argv[4] if len(sys.argv) > 4 else "quick"
RULES_PROBE = os.path.join(os.path.dirname(READER), "rules_probe")
X_ERRORS_CHECK = os.path.join(os.path.dirname(os.path.dirname(READER)), "tests", "x_errors_check")
WORK = tempfile.mkdtemp(prefix="zwerpel-window-e2e.")
report = Report()
ok, fail = report.ok, report.fail


def new_session(folder):
    return Session(ZWERPEL, READER, WORK, folder, report=report)


def scores_folder(name, table=None):
    folder = os.path.join(WORK, name)
    os.makedirs(folder)
    if table is None:
        shutil.copy(os.path.join(ROOT, "data", "ZWERPEL.HS"), folder)
    else:
        with open(os.path.join(folder, "ZWERPEL.HS"), "wb") as f:
            f.write(table)
    return folder


def started(session, name, **options):
    """Starts the program; a window that does not show is a failure."""
    if session.start(**options):
        return True
    fail(name, "no window")
    print(session.explain())
    return False


def closes_with_status_0(session, name):
    session.close_window()
    status = session.wait_exit()
    if status == 0:
        ok(name)
    else:
        fail(name, "status %s" % status)
        print(session.explain())


title_shown, menu_shown = S.title_in_colour, S.menu_in_colour
instructions_shown, table_shown = S.instructions_in_colour, S.table_in_colour


def quick():
    print("window: title, menu, game, high scores, closing")
    session = new_session(scores_folder("scores"))
    try:
        if not started(session, "the window opens"):
            return
        ok("the window opens")
        # The font is read with zlib, which comes with the window's module
        # (so the terminal's check that it is not loaded can see it when it is).
        report(mapped(session.game.pid, "libz.so"), "the window loads zlib to read its font")
        report(mapped(session.game.pid, "zwerpel-window.so"), "the window comes from its module")
        geometry = session.size()
        if geometry == "1440x800":
            ok("the window opens at scale 2 on a 1600x900 screen")
        else:
            fail("the window opens at scale 2 on a 1600x900 screen", geometry)
        if not session.wait_for("title: every cell as the renderer draws it, texts in their colours", title_shown):
            return
        # Resized, the picture keeps its shape: scale 1, centred in black.
        session.resize(1000, 600)
        session.wait_for("resized to 1000x600: the title at scale 1 in the middle",
                         lambda s: s.width == 1000 and title_shown(s), 5)
        session.resize(1440, 800)
        session.wait_for("resized to 1440x800: the title at scale 2 again",
                         lambda s: s.width == 1440 and title_shown(s), 5)
        session.keys("space")
        if not session.wait_for("menu: every cell exact, choices in white", menu_shown, 5):
            return
        session.keys("1")
        if not session.wait_for(
            "game: title line black on light grey, field box light cyan, status box light red",
            lambda s: (s.at(1, 4, "ZWERPEL", 0, 7) and s.at(2, 5, "╔═══", 11, 0)
                       and s.at(22, 3, "║     Beurt :     1    ║", 12, 0)), 5):
            return

        def score(s):
            row = s.text.get(22, "")
            at = row.find("Score :")
            digits = row[at + 7:at + 16].strip() if at >= 0 else ""
            return int(digits) if digits.isdigit() else 0

        # The snake eats: the score goes up while the game runs.
        session.wait_for("game: the snake runs and eats dots", lambda s: score(s) >= 10, 15)
        session.keys("Escape")
        if not session.wait_for("game: Esc goes back to the menu", menu_shown, 5):
            return
        session.keys("3")
        session.wait_for("high scores: the table of the shipped file", table_shown, 5)
        session.keys("space")
        if not session.wait_for("high scores: a key goes back to the menu", menu_shown, 5):
            return
        closes_with_status_0(session, "closing the window ends the program with status 0")
    finally:
        session.stop()


def small_window():
    print("window: smaller than its picture, down to 1x1, and back")
    session = new_session(scores_folder("small"))
    try:
        if not started(session, "small: the window opens") or not session.wait_for("small: title", title_shown):
            return
        # Xvfb alone has no window manager to hold the window to its minimum
        # size. At each size a key changes the screen, so the cells sent
        # reach past the window's edge; what fits is read back, placed as
        # the window places it (600x500: the left part, centred in height).
        steps = [  # size, key, then what the window shows of the screen it leads to
            ((1, 1), "space", None),
            ((600, 500), None, ("the menu's left part", lambda s: s.outside > 0 and menu_shown(s))),
            ((300, 200), "2", None),
            ((720, 380), None, ("the instructions but the rows cut off",
                                lambda s: s.outside == 160 and instructions_shown(s))),
            ((720, 380), "space", ("a key: the menu", menu_shown)),
            ((1000, 300), "3", ("the table's top, centred in width",
                                lambda s: s.outside > 0 and s.at(11, 31, "HOOGSTE SCORES", 15, 0))),
        ]
        for (width, height), key, shown in steps:
            session.resize(width, height)
            if not wait_until(lambda: session.size() == "%dx%d" % (width, height), 5 * PATIENCE):
                fail("small: resized to %dx%d" % (width, height), session.size())
                print(session.explain())
                return
            if key is not None:
                session.keys(key)
            if shown is not None:
                name, condition = shown
                if not session.wait_for("small: %dx%d shows %s" % (width, height, name),
                                        lambda s, c=condition: s.width == width and c(s), 10):
                    print(session.explain())
                    return
        session.resize(1440, 800)
        if not session.wait_for("small: grown back to 1440x800, the whole table exact at scale 2",
                                lambda s: s.width == 1440 and s.outside == 0 and table_shown(s), 10):
            print(session.explain())
            return
        session.keys("space")
        session.wait_for("small: grown back, a key goes back to the menu", menu_shown, 5)
        closes_with_status_0(session, "small: closing after it all ends the program with status 0")
    finally:
        session.stop()


def full_screen():
    print("window: full screen under a window manager")
    session = new_session(scores_folder("full-screen"))
    # Full screen is the window manager's to give (SDL asks it through
    # _NET_WM_STATE); openbox is a small one that does.
    manager_log = os.path.join(WORK, "openbox.err")
    manager = subprocess.Popen(["openbox", "--sm-disable"], env=session.env,
                               stdout=subprocess.DEVNULL, stderr=open(manager_log, "w"))
    try:
        # The program starts once openbox manages the screen: the root
        # window names openbox's check window from then on.
        def managing():
            return "window id" in subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=session.env,
                                                 capture_output=True, text=True).stdout

        if not wait_until(managing, 10 * PATIENCE):
            # openbox's own last words, and the X server's.
            fail("full screen: openbox manages the screen", "openbox %s: %s; Xvfb said: %s" % (
                "ended with status %s" % manager.poll() if manager.poll() is not None else "runs",
                tail(manager_log) or "(nothing)", session.xvfb_words() or "(nothing)"))
            return
        if not started(session, "full screen: the window opens") or not session.wait_for(
                "full screen: the title in the managed window", title_shown):
            return
        session.keys("F11")
        session.wait_for("full screen: F11 fills the 1600x900 screen, the picture at scale 2 in the middle",
                         lambda s: (s.width, s.height) == (1600, 900) and title_shown(s), 10)
        session.keys("alt+Return")
        session.wait_for("full screen: Alt+Enter gives the 1440x800 window back",
                         lambda s: (s.width, s.height) == (1440, 800) and title_shown(s), 10)
        session.keys("alt+Return")
        session.wait_for("full screen: Alt+Enter makes it full screen again",
                         lambda s: (s.width, s.height) == (1600, 900) and title_shown(s), 10)
        closes_with_status_0(session, "full screen: closing the window ends the program with status 0")
    finally:
        manager.terminate()
        manager.wait()
        session.stop()


def offscreen():
    print("window with SDL's offscreen video driver")
    folder = scores_folder("offscreen")
    env = dict(sanitizer_env(), SDL_VIDEODRIVER="offscreen", SDL_VIDEO_OFFSCREEN_SAVE_FRAMES="1", HOME=WORK)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    game = subprocess.Popen([ZWERPEL, "--window"], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=open(os.path.join(WORK, "offscreen.err"), "w"))
    # The driver saves every frame it is sent as a BMP; the newest must show the title.
    end = time.monotonic() + 10
    seen = None
    try:
        while time.monotonic() < end and game.poll() is None:
            frames = sorted(f for f in os.listdir(folder) if f.endswith(".bmp"))
            for old in frames[:-2]:
                os.remove(os.path.join(folder, old))
            if len(frames) >= 2:
                ppm = os.path.join(WORK, "offscreen.ppm")
                # The one before the newest is complete.
                if subprocess.run(["convert", os.path.join(folder, frames[-2]), "-depth", "8", "ppm:" + ppm],
                                  capture_output=True).returncode == 0:
                    screen = read_capture(READER, ppm)
                    if screen is not None and screen.exact() and title_shown(screen):
                        seen = screen
                        break
            time.sleep(0.05)
        if seen is not None:
            ok("offscreen: the title is drawn exactly")
        else:
            fail("offscreen: the title is drawn exactly")
            return
        # SDL turns SIGTERM into a request to quit, which ends the program as
        # closing does, but by the signal (a shell shows status 143).
        game.send_signal(signal.SIGTERM)
        try:
            status = game.wait(timeout=10)
        except subprocess.TimeoutExpired:
            status = None
        if status == -signal.SIGTERM:
            ok("offscreen: SIGTERM ends the program by SIGTERM")
        else:
            fail("offscreen: SIGTERM ends the program by SIGTERM", "status %s" % status)
    finally:
        if game.poll() is None:
            game.kill()
            game.wait()


def signals():
    print("window: Ctrl+C and SIGTERM")
    # Ended by the signal, as the terminal is: a shell shows 130 and 143.
    for sig, shell_status in ((signal.SIGINT, 130), (signal.SIGTERM, 143)):
        name = "%s ends the program by the signal (%d in a shell)" % (sig.name, shell_status)
        session = new_session(scores_folder("signal-%d" % sig))
        try:
            if not started(session, name) or not session.wait_for(name + ": the title shows", title_shown, 10):
                continue
            session.game.send_signal(sig)
            status = session.wait_exit()
            report(status == -sig, name, "status %s" % status)
        finally:
            session.stop()


def low_table():
    """Six names with scores 6 down to 1: any finished game enters it."""
    names = ["Kees Kronkel", "Mientje Mol", "Joop de Slang", "Truus Tulp", "Henk Hagelslag", "Sjaak Snoek"]
    return b"".join(n.ljust(15).encode() + (6 - i).to_bytes(4, "little") for i, n in enumerate(names))


SMALL_GAME = (700, 360)


def whole_game():
    print("window: a whole game, the name editor and the new table")
    session = new_session(scores_folder("game", low_table()))
    try:
        if not started(session, "game: the window opens") or not session.wait_for("game: title", title_shown):
            return
        session.keys("space")
        if not session.wait_for("game: menu", menu_shown, 5):
            return
        # The game is played in a window smaller than its picture: 77 columns
        # and 22 rows show, enough for the field and the status row.
        session.resize(*SMALL_GAME)
        if not wait_until(lambda: session.size() == "%dx%d" % SMALL_GAME, 5 * PATIENCE):
            fail("game: resized to %dx%d" % SMALL_GAME, session.size())
            print(session.explain())
            return
        session.keys("1")
        # The game is followed frame by frame and steered with
        # drive/steer.py, which plays ahead with the program's own rules:
        # it keeps the snake alive until the score passes 20, then drives it
        # into the monster until the fifth turn is lost. "Spel over" gives
        # way to a blinking "Druk op een toets" once the game takes a key; a
        # row key pressed while the last turn is lost answers it itself, and
        # the editor comes without the prompt being seen.
        def prompt(s):
            return s.contains("Beurt :     5") and s.contains("Druk op een toets")

        followed = FollowedWindow(session)
        steering = Steering(Rules(RULES_PROBE))
        limit = 150 * PATIENCE  # within CTest's 900 s, so a failure is reported
        began = time.monotonic()
        end = began + limit
        score = 0
        seen = None
        try:
            while seen is None and time.monotonic() < end and session.game.poll() is None:
                screen = followed.refresh()
                if screen is not None and screen.exact() and (prompt(screen) or screen.cursor is not None):
                    seen = screen
                    break
                shown = steering.play_to_end(followed, score, 20) if screen is not None else None
                if shown is None:
                    time.sleep(0.01)
                    continue
                score = shown
        finally:
            followed.close()
        print("  (the game took %.0f s: score %d, %d row keys)" % (time.monotonic() - began, score, steering.keys_sent))
        if seen is None:
            fail("game: the game runs to its end in a %dx%d window and asks for a key" % SMALL_GAME,
                 "not seen within %ds" % limit)
            print(session.explain())
            return
        # Grown back, the window shows the whole picture again.
        session.resize(1440, 800)
        if seen.cursor is None:
            ok("game: the game runs to its end in a %dx%d window and asks for a key" % SMALL_GAME)
            session.keys("space")
        else:
            # A later row key may already stand in the name: End, then
            # Backspace over all 15.
            ok("game: the game runs to its end in a %dx%d window (a row key answered the prompt)" % SMALL_GAME)
            session.keys("End", *["BackSpace"] * 15)
        def editing(s):
            # In the cleared name the cursor stands before 15 blank cells.
            return s.width == 1440 and s.cursor is not None and (seen.cursor is None or s.at(s.cursor[0], s.cursor[1], " " * 15))

        editor = session.wait_for("name editor: the underline cursor shows in the name field", editing, 10)
        if editor is None:
            return
        row, column = editor.cursor
        # A character as the first key replaces the old text; ë comes as a
        # text event and must arrive as its code page 437 code.
        session.type("Zoë")
        session.wait_for("name editor: typed letters show, ë included, and the cursor moves on",
                         lambda s: s.at(row, column, "Zoë") and s.cursor == (row, column + 3), 10)
        # A held key repeats: the server repeats it until it is let go.
        subprocess.run(["xdotool", "keydown", "x"], env=session.env)
        repeated = session.wait_for("name editor: a held key repeats",
                                    lambda s: s.at(row, column, "Zoëxxx"), 10)
        subprocess.run(["xdotool", "keyup", "x"], env=session.env)
        if repeated is None:
            return
        session.keys("Return")
        session.wait_for("name editor: the new name ranks first in the table",
                         lambda s: s.contains("HOOGSTE SCORES") and s.at(14, 26, " 1.") and "Zoëxxx" in s.text[14], 10)
        closes_with_status_0(session, "game: closing the window ends the program with status 0")
    finally:
        session.stop()


def free_display():
    """A display number no X server listens on."""
    for number in range(990, 900, -1):
        if not any(os.path.exists(p % number) for p in ("/tmp/.X11-unix/X%d", "/tmp/.X%d-lock")):
            return ":%d" % number
    return ":999"


def choosing():
    print("window: chosen without a terminal, refused with one Dutch line")
    session = new_session(scores_folder("launcher"))
    try:
        # As from a desktop launcher: no option, no terminal, a display.
        name = "no terminal, a display: the window opens"
        if started(session, name, window_option=False):
            if session.wait_for(name, title_shown, 10):
                session.close_window()
                session.wait_exit()
            else:
                print(session.explain())
        # A window that cannot open: one line in the program's language that
        # says what to do, status 1, and no window nobody can see (SDL's
        # offscreen driver, which it falls back to, only when asked for).
        font = os.path.join(WORK, "no-such-font.psf.gz")
        unreachable = free_display()
        cases = [
            ("no display at all", {}, ["kan geen venster openen", "grafische sessie", "--terminal"]),
            ("a display that cannot be reached", {"DISPLAY": unreachable},
             ["kan geen venster openen", "niet te bereiken", "--terminal"]),
            # A name from outside is repeated with its control bytes escaped.
            ("a display named with control bytes", {"DISPLAY": unreachable + "\x1b]0;PWNED\x07\x1b[2J"},
             ["DISPLAY=" + unreachable + "\\e]0;PWNED\\a\\e[2J", "niet te bereiken"]),
            # A Wayland display by its bare name, without the folder it lies in.
            ("a Wayland display without XDG_RUNTIME_DIR", {"WAYLAND_DISPLAY": "wayland-9"},
             ["WAYLAND_DISPLAY=wayland-9", "niet te bereiken", "XDG_RUNTIME_DIR", "--terminal"]),
        ]
        for what, settings, words in cases:
            refused(what, settings, words)
        # Started as from a launcher (stderr is no terminal) on a display: the
        # player also sees why in a message box, and the program waits for it.
        refused("no font", {"DISPLAY": session.display, "ZWERPEL_FONT": font},
                ["kan het lettertype " + font + " niet lezen", "console-data", "ZWERPEL_FONT"], box=session.display)
        # An installed copy without its module, which brings SDL.
        copy = os.path.join(WORK, "installed", "games", "zwerpel")
        os.makedirs(os.path.dirname(copy))
        shutil.copy(ZWERPEL, copy)
        refused("no module, from a launcher", {"DISPLAY": session.display},
                ["kan het venster niet laden", "zwerpel-window.so ontbreekt"], box=session.display, program=copy)
    finally:
        session.stop()


def message_box(display):
    """The id of the program's message box on `display`, or None."""
    tree = subprocess.run(["xwininfo", "-root", "-tree"], env=dict(os.environ, DISPLAY=display),
                          capture_output=True, text=True).stdout
    for line in tree.splitlines():
        if '"ZWERPEL"' in line:
            window = line.split()[0]
            kind = subprocess.run(["xprop", "-id", window, "_NET_WM_WINDOW_TYPE"], env=dict(os.environ, DISPLAY=display),
                                  capture_output=True, text=True).stdout
            if "_NET_WM_WINDOW_TYPE_DIALOG" in kind:
                return window
    return None


def refused(what, settings, words, box=None, program=ZWERPEL):
    """Starts zwerpel --window where it cannot open, with a HOME and data
    folder of its own (never the tester's), and checks how it ends. With
    `box` (a display), a message box must show there while the program
    waits; it is closed with Enter, as a player would."""
    name = "%s: one Dutch line saying what to do, status 1" % what
    home = tempfile.mkdtemp(prefix="home.", dir=WORK)
    env = dict(sanitizer_env(), HOME=home, XDG_DATA_HOME=os.path.join(home, "data"), LANG="C.UTF-8")
    for variable in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR"):
        env.pop(variable, None)
    env.update(settings)
    limit = 20 * PATIENCE
    # In a process group of its own: SDL shows the box from a child process,
    # which a failed check ends with the program.
    game = subprocess.Popen([program, "--window"], env=env, cwd=home, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, start_new_session=True)
    try:
        if box is not None:
            shown = wait_until(lambda: message_box(box) or game.poll() is not None, limit)
            window = message_box(box)
            waiting = game.poll() is None
            if window is not None:
                subprocess.run(["import", "-window", "root", os.path.join(WORK, "box.png")],
                               env=dict(os.environ, DISPLAY=box), capture_output=True)
                subprocess.run(["xdotool", "key", "--window", window, "Return"], env=dict(os.environ, DISPLAY=box),
                               capture_output=True)
            report(shown and window is not None and waiting, "%s: a message box says it on the desktop" % what,
                   "no box; the program %s" % ("waits" if game.poll() is None else "ended with %s" % game.returncode))
        out, err = game.communicate(timeout=limit)
    except subprocess.TimeoutExpired:
        os.killpg(game.pid, signal.SIGKILL)
        out, err = game.communicate()
        fail(name, "still running after %ds, a game nobody sees; stderr %r" % (limit, err))
        return
    finally:
        try:
            os.killpg(game.pid, signal.SIGKILL)  # whatever it left behind
        except ProcessLookupError:
            pass
    lines = err.splitlines()
    plain = all(ord(c) >= 32 and ord(c) != 127 for c in "".join(lines))
    report(game.returncode == 1 and len(lines) == 1 and lines[0].startswith("zwerpel: ") and plain
           and all(w in lines[0] for w in words), name, "status %d, stderr %r" % (game.returncode, err))


def stale_wakeups():
    print("X errors: the close's race with SDL's wake-up")
    # The window's own X error handler, in a small program of its own: the
    # race itself cannot be forced from outside, its effect can.
    session = new_session(scores_folder("x-errors"))
    try:
        done = subprocess.run([X_ERRORS_CHECK], env=session.env,
                              capture_output=True, text=True, timeout=60)
        report(done.returncode == 0,
               "a wake-up for a window already destroyed is passed over, other X errors still reported",
               "" if done.returncode == 0 else "status %d: %s" % (done.returncode, done.stderr.strip()))
    finally:
        session.stop()


def mapped(pid, library):
    """True when process `pid` maps a file whose name starts with `library`."""
    with open("/proc/%d/maps" % pid) as f:
        return any(os.path.basename(line.split()[-1]).startswith(library) for line in f if "/" in line)


def sdl_mapped(pid):
    return mapped(pid, "libSDL2")


def alsa_recording(name):
    """A libasound configuration of the test's own whose default device writes
    the raw samples it plays to a file (and otherwise takes them as ALSA's
    null device does); returns the configuration's and the file's paths."""
    config = os.path.join(WORK, name + ".asoundrc")
    recording = os.path.join(WORK, name + ".raw")
    with open(config, "w") as f:
        f.write('pcm.!default { type file slave.pcm { type null } file "%s" format "raw" }\n' % recording)
    return config, recording


def wait_until(condition, limit):
    """Polls `condition` for `limit` seconds. A condition that raises (a file
    or a process's maps not there yet) counts as not yet met."""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        try:
            if condition():
                return True
        except OSError:
            pass
        time.sleep(0.05)
    return False


def sounds():
    print("sound: libasound in the window and in a terminal, SDL never loaded in a terminal")
    # The window: a wrong key on the title sounds a tone, which the test's
    # own sound device writes to a file.
    session = new_session(scores_folder("sound"))
    config, recording = alsa_recording("window-sound")
    session.env.update(ALSA_CONFIG_PATH=config)
    try:
        if started(session, "sound: the window opens") and session.wait_for("sound: title", title_shown):
            session.keys("x")

            def heard():
                return os.path.exists(recording) and any(open(recording, "rb").read())

            if wait_until(heard, 10 * PATIENCE):
                ok("sound: a tone in the window reaches the audio device")
            else:
                fail("sound: a tone in the window reaches the audio device")
            closes_with_status_0(session, "sound: closing after a tone ends with status 0")
    finally:
        session.stop()

    # The terminal: the title plays no tone, so no sound library is loaded; a
    # wrong key sounds one, which loads libasound and reaches the device, and
    # SDL stays out of the process.
    import pty
    folder = scores_folder("terminal")
    config, recording = alsa_recording("terminal-sound")
    env = dict(sanitizer_env(), TERM="xterm-256color", LANG="C.UTF-8", HOME=WORK, ALSA_CONFIG_PATH=config)
    pid, fd = pty.fork()
    if pid == 0:
        import fcntl
        import struct
        import termios
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        os.chdir(folder)
        os.execve(ZWERPEL, [ZWERPEL, "--terminal"], env)
    output = bytearray()

    def read_for(seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            ready = select.select([fd], [], [], 0.05)[0]
            if ready:
                try:
                    output.extend(os.read(fd, 65536))
                except OSError:
                    return

    try:
        shown = False
        end = time.monotonic() + 10 * PATIENCE
        while time.monotonic() < end and not shown:
            read_for(0.1)
            # The title's prompt, the last text it draws before it waits.
            shown = b"spatiebalk" in output
        if shown and not mapped(pid, "libasound") and not mapped(pid, "libSDL2"):
            ok("terminal: no sound library is loaded while the title shows")
        else:
            fail("terminal: no sound library is loaded while the title shows", "title shown: %s" % shown)
        # zlib reads the window's font and nothing else.
        report(shown and not mapped(pid, "libz.so"), "terminal: zlib is not loaded while the title shows",
               "title shown: %s" % shown)
        # Nor the window's module, with the renderer and the font reader.
        report(shown and not mapped(pid, "zwerpel-window"), "terminal: the window's module is not loaded",
               "title shown: %s" % shown)
        os.write(fd, b"x")

        def heard():
            read_for(0.05)
            return os.path.exists(recording) and any(open(recording, "rb").read())
        if wait_until(heard, 10 * PATIENCE):
            ok("terminal: the first tone reaches the audio device")
        else:
            fail("terminal: the first tone reaches the audio device")
        if mapped(pid, "libasound") and not mapped(pid, "libSDL2"):
            ok("terminal: the tone loaded libasound, and SDL is still not loaded")
        else:
            fail("terminal: the tone loaded libasound, and SDL is still not loaded",
                 "libasound %s, libSDL2 %s" % (mapped(pid, "libasound"), mapped(pid, "libSDL2")))
        report(not mapped(pid, "libz.so"), "terminal: zlib is not loaded after the first tone either")
        report(not mapped(pid, "zwerpel-window"), "terminal: nor the window's module")
    finally:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        os.close(fd)


def stalled_sound():
    print("sound: a device that stalls does not hold the end of the window")
    # A stand-in libasound (tests/platform/speaker/stalling_asound.cpp),
    # which a preloaded dlopen (asound_redirect.cpp) gives the speaker in the
    # place of the real one that SDL links, holds up the open or the writes;
    # wrong keys on the title sound tones until it does, and Esc there ends
    # the program.
    tests = os.path.dirname(X_ERRORS_CHECK)
    stand_in = os.path.join(tests, "stalling_asound", "libasound.so.2")
    # LD_PRELOAD splits its list at spaces, so the redirect is preloaded from
    # this run's folder, not from a build folder whose path may hold one.
    redirect = os.path.join(WORK, "libasound_redirect.so")
    shutil.copyfile(os.path.join(tests, "libasound_redirect.so"), redirect)
    for fault in ("block-open", "block-write:2"):
        name = "sound: Esc on the title ends the window with status 0 on a device whose %s stalls" % (
            "open" if fault == "block-open" else "writes")
        session = new_session(scores_folder("stalled-" + fault.replace(":", "-")))
        config, _ = alsa_recording("stalled-" + fault.replace(":", "-"))
        log = os.path.join(WORK, "stalls-%s.log" % fault.replace(":", "-"))
        session.env.update(ALSA_CONFIG_PATH=config, LD_PRELOAD=redirect,
                           STALLING_ASOUND_FILE=stand_in, STALLING_ASOUND=fault, STALLING_ASOUND_LOG=log)
        # The preloaded library comes before AddressSanitizer's runtime.
        session.env["ASAN_OPTIONS"] = session.env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"

        def stalled():
            return os.path.exists(log) and "stalled" in open(log).read()
        try:
            if not (started(session, name) and session.wait_for(name + ": title", title_shown)):
                continue
            for _ in range(40):
                session.keys("x")
                if wait_until(stalled, 0.5 * PATIENCE):
                    break
            if not stalled():
                fail(name, "the stand-in never stalled")
                continue
            session.keys("x", "x", "x", "Escape")
            status = session.wait_exit()
            report(status == 0, name, "status %s\n%s" % (status, session.explain() if status != 0 else ""))
            # The speaker's thread is still inside the stand-in: the end
            # does not run the exit-time destructors under it.
            noted = open(log).read()
            report("torn down" not in noted, name + ": nothing is taken down under the speaker's thread", noted)
        finally:
            session.stop()


def main():
    for tool in ("Xvfb", "xdotool", "import", "convert", "openbox", "xprop"):
        if shutil.which(tool) is None:
            print("window e2e: %s is needed" % tool, file=sys.stderr)
            return 1
    suites = {"quick": [quick, small_window, full_screen, offscreen, signals, choosing, sounds, stalled_sound,
                        stale_wakeups],
              "game": [whole_game]}
    # One suite alone by its function's name: window_e2e.py ... small_window
    chosen = suites.get(SUITE) or [f for f in sum(suites.values(), []) if f.__name__ == SUITE]
    if not chosen:
        print("window e2e: no suite %s" % SUITE, file=sys.stderr)
        return 2
    try:
        for suite in chosen:
            suite()
    finally:
        shutil.rmtree(WORK, ignore_errors=True)
    return 0 if report.summary() else 1


if __name__ == "__main__":
    sys.exit(main())
