"""A peer game in the same harness: Debian's moon-buggy (package moon-buggy)
in a pseudo-terminal of its own at 80x25, measured as the game is.

moon-buggy has no sound library: its one sound is ncurses' beep(), a BEL
byte (0x07) to the terminal, which it sends for a key it does not know. So
its "tones" are a wrong key every 0.25 s while its game runs, as the game's
own tone row presses one; its title screen does not move at all. Its game
plays by itself after a space: the buggy drives on and falls into craters
until its lives are gone, which takes longer than the windows measured here.

Its scores: a setgid-games program that writes /var/games/moon-buggy/mbscore,
or, without that right, ~/.mbscore, where ~ is the passwd entry's home, not
$HOME. It opens either only when a game ends. So it runs with no_new_privs
(the setgid bit then gives it nothing, and the shared file is read-only to
it), as the user nobody when the benchmark is root (home /nonexistent), and
it is killed while it still has a life; the shared file and the home it
could write are checked afterwards.
"""
import hashlib
import os
import pwd
import shutil
import tempfile
import time

from pty_run import Proc

EXE = "/usr/games/moon-buggy"
SHARED_SCORES = "/var/games/moon-buggy/mbscore"


def _fingerprint(path):
    try:
        with open(path, "rb") as f:
            return hashlib.sha1(f.read()).hexdigest(), os.stat(path).st_mtime_ns
    except OSError:
        return None


def _bells(p, first=0):
    return sum(d.count(b"\a") for _, d in p.chunks[first:])


def _lives(term):
    """The lives the status line shows, or None."""
    words = term.row(25).split()
    for a, b in zip(words, words[1:]):
        if a == "lives:" and b.isdigit():
            return int(b)
    return None


def _launch(home):
    """argv and user for a run that can write no score file."""
    if os.geteuid() == 0:
        nobody = pwd.getpwnam("nobody")
        os.chown(home, nobody.pw_uid, nobody.pw_gid)
        return (["/usr/bin/setpriv", "--no-new-privs", "--reuid=nobody", "--regid=nogroup",
                 "--clear-groups", "--", EXE], nobody)
    return ["/usr/bin/setpriv", "--no-new-privs", "--", EXE], pwd.getpwuid(os.getuid())


def _cpu_with_bells(p, seconds):
    """CPU of all threads over `seconds` while a wrong key rings the bell every
    0.25 s; also the bells sent and the frames drawn meanwhile."""
    n0, b0 = len(p.chunks), len(p.bursts)
    r = p.cpu_while_pressing(seconds)
    r.update(bells=_bells(p, n0), frames_per_s=(len(p.bursts) - b0) / r["seconds"])
    return r


def moon_buggy(seconds, log):
    """moon-buggy's title (still) and its game with a bell every 0.25 s, each
    over `seconds`; None when it is not installed or did not start."""
    if not os.path.exists(EXE):
        log.append("moon-buggy is not installed (scripts/install-deps.sh bench): no peer row")
        return None
    home = tempfile.mkdtemp(prefix="zwerpel-peer-")
    argv, user = _launch(home)
    own_scores = os.path.join(user.pw_dir, ".mbscore")
    before = (_fingerprint(SHARED_SCORES), _fingerprint(own_scores))
    env = {"PATH": "/usr/bin:/bin", "HOME": home, "TERM": "xterm-256color", "LANG": "C.UTF-8"}
    p = Proc(argv, home, env)
    r = None
    try:
        if not p.pump(5, until=lambda q: "start game" in q.term.row(24)):
            log.append("moon-buggy: its title did not appear within 5 s")
            return None
        p.pump(0.5)
        title = p.measure_cpu(seconds)
        p.key(" ")
        if not p.pump(3, until=lambda q: "jump" in q.term.row(24)):
            log.append("moon-buggy: its game did not start within 3 s")
            return None
        p.pump(0.5)
        game = _cpu_with_bells(p, seconds)
        lives = _lives(p.term)
        if not lives:
            log.append("moon-buggy: its game ended inside the window (lives %s)" % lives)
        r = {"title": title, "game": game, "lives": lives}
    finally:
        p.kill()
        after = (_fingerprint(SHARED_SCORES), _fingerprint(own_scores))
        left = os.listdir(home)
        shutil.rmtree(home, ignore_errors=True)
    if after != before or left:
        log.append("moon-buggy wrote a file: shared %s, %s %s, its folder %s"
                   % (after[0] != before[0], own_scores, after[1] != before[1], left))
    return r
