"""Runs the real zwerpel in a pseudo-terminal of its own and records it.

Every chunk of output is kept with the monotonic time it was read; output
that arrives within BURST_GAP of the previous chunk belongs to the same
burst (one present of the program). Keys are written at chosen moments.
CPU time comes from /proc/PID/task/*/schedstat (nanoseconds on a CPU, all
threads of the process, the audio thread included), peak memory from
/proc/PID/status.
"""
import fcntl
import os
import pty
import select
import struct
import termios
import time

from vt import Terminal, ROWS, COLS

BURST_GAP = 0.004  # seconds of quiet that end a burst


def now_ns():
    return time.monotonic_ns()


class Proc:
    def __init__(self, argv, cwd, env):
        # Everything the parent needs is made before the forks, and a reader
        # process of its own takes the output off the terminal and stamps it
        # the moment it arrives, whatever the benchmark is busy with.
        self.term = Terminal(respond=self._respond)
        self.chunks = []       # (ns, bytes)
        self.bursts = []       # [first chunk index, last chunk index]
        self.keys = []         # (ns, bytes)
        self.open_burst = False
        self.eof = False
        self.status = None
        self.last_hwm_kb = 0
        self._threads = {}  # tid -> (name, last ns on a CPU seen)
        self._pending = b""
        self._closed = False
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
        records_r, records_w = os.pipe()
        self.reader_pid = os.fork()
        if self.reader_pid == 0:
            try:
                os.close(slave)
                os.close(records_r)
                _reader(master, records_w)
            finally:
                os._exit(0)
        os.close(records_w)
        self._records = records_r
        self._stamp_fd, wr = os.pipe()
        pid = os.fork()
        if pid == 0:
            try:
                os.close(self._stamp_fd)
                os.close(master)
                os.close(records_r)
                os.setsid()
                fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
                for n in (0, 1, 2):
                    os.dup2(slave, n)
                if slave > 2:
                    os.close(slave)
                os.chdir(cwd)
                os.write(wr, str(time.monotonic_ns()).encode())
                os.close(wr)
                os.execve(argv[0], argv, env)
            finally:
                os._exit(127)
        os.close(wr)
        os.close(slave)
        self.pid, self.fd = pid, master
        self._exec_ns = None

    @property
    def exec_ns(self):
        """The moment just before the child called execve."""
        if self._exec_ns is None:
            stamp = b""
            while True:
                part = os.read(self._stamp_fd, 64)
                if not part:
                    break
                stamp += part
            os.close(self._stamp_fd)
            self._exec_ns = int(stamp)
        return self._exec_ns

    def _respond(self, text):
        try:
            os.write(self.fd, text.encode())
        except OSError:
            pass

    # ---- input and output ----------------------------------------------

    def key(self, data):
        if isinstance(data, str):
            data = data.encode("latin-1")
        os.write(self.fd, data)
        self.keys.append((now_ns(), data))

    def _read_once(self, timeout):
        """Waits up to `timeout` seconds for output; returns True if a chunk came."""
        while True:
            if len(self._pending) >= 12:
                t, n = struct.unpack_from("<qI", self._pending)
                if len(self._pending) >= 12 + n:
                    data = self._pending[12:12 + n]
                    self._pending = self._pending[12 + n:]
                    self._take(t, data)
                    return True
            try:
                ready, _, _ = select.select([self._records], [], [], max(0.0, timeout))
            except InterruptedError:
                return False
            if not ready:
                return False
            part = os.read(self._records, 1 << 16)
            if not part:
                self.eof = True
                return False
            self._pending += part

    def _take(self, t, data):
        self.chunks.append((t, data))
        self.term.feed(data)
        i = len(self.chunks) - 1
        if self.open_burst:
            self.bursts[-1][1] = i
        else:
            self.bursts.append([i, i])
            self.open_burst = True

    def pump(self, seconds, until=None, on_burst=None):
        """Reads output for up to `seconds`. After each complete burst calls
        on_burst(self) and then until(self); returns True as soon as until
        holds, False at the time limit or when the program has ended."""
        deadline = time.monotonic() + seconds
        while not self.eof:
            left = deadline - time.monotonic()
            if left <= 0:
                return False
            wait = BURST_GAP if self.open_burst else min(left, 0.05)
            if self._read_once(min(wait, left)):
                continue
            if self.open_burst:
                self.open_burst = False
                if on_burst:
                    on_burst(self)
            if until and until(self):
                return True
            self.sample_memory()
            self._poll_threads()
        return False

    def wait_exit(self, seconds=10):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if not self.eof:
                self.pump(0.05)
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.status = status
                break
            if self.eof:
                time.sleep(0.01)
        else:
            self.kill()
        self._close()
        return self.status

    def _close(self):
        if self._closed:
            return
        self._closed = True
        for fd in (self.fd, self._records):
            try:
                os.close(fd)
            except OSError:
                pass
        try:
            os.waitpid(self.reader_pid, 0)
        except ChildProcessError:
            pass

    def kill(self):
        if self.status is not None:
            return
        try:
            os.kill(self.pid, 9)
            _, self.status = os.waitpid(self.pid, 0)
        except (ProcessLookupError, ChildProcessError):
            pass
        self._close()

    # ---- the process ------------------------------------------------------

    def _poll_threads(self):
        """Reads every thread's CPU time and keeps the last reading of each.
        A thread that ends (SDL's audio thread, at every idle close of the
        device) then still counts with what it used up to its last reading,
        at most one poll (50 ms) short."""
        try:
            tids = os.listdir("/proc/%d/task" % self.pid)
        except FileNotFoundError:
            return
        for tid in tids:
            try:
                with open("/proc/%d/task/%s/comm" % (self.pid, tid)) as f:
                    name = f.read().strip()
                with open("/proc/%d/task/%s/schedstat" % (self.pid, tid)) as f:
                    ns = int(f.read().split()[0])
            except (FileNotFoundError, ProcessLookupError):
                continue
            self._threads[tid] = ("main" if tid == str(self.pid) else name, ns)

    def cpu_ns(self):
        self._poll_threads()
        return sum(ns for _, ns in self._threads.values())

    def cpu_by_thread(self):
        """{thread name: ns on a CPU}, for telling the audio thread apart."""
        self._poll_threads()
        out = {}
        for name, ns in self._threads.values():
            out[name] = out.get(name, 0) + ns
        return out

    def threads(self):
        try:
            return len(os.listdir("/proc/%d/task" % self.pid))
        except FileNotFoundError:
            return 0

    def cpu_while_pressing(self, seconds, key="x", every=0.25):
        """CPU of all threads over `seconds` while `key` is pressed every
        `every` seconds: in % of a core in all, by thread name, the most
        threads seen, and the window's length in seconds."""
        c0, t0, by0 = self.cpu_ns(), now_ns(), self.cpu_by_thread()
        threads = 0
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            self.key(key)
            self.pump(every)
            threads = max(threads, self.threads())
        c1, t1, by1 = self.cpu_ns(), now_ns(), self.cpu_by_thread()
        per = {k: 100.0 * (v - by0.get(k, 0)) / (t1 - t0) for k, v in by1.items()}
        return {"cpu": 100.0 * (c1 - c0) / (t1 - t0), "seconds": (t1 - t0) / 1e9, "threads": per, "count": threads}

    def sample_memory(self):
        try:
            with open("/proc/%d/status" % self.pid) as f:
                for line in f:
                    if line.startswith("VmHWM:"):
                        self.last_hwm_kb = max(self.last_hwm_kb, int(line.split()[1]))
        except (FileNotFoundError, ProcessLookupError):
            pass
        return self.last_hwm_kb

    def measure_cpu(self, seconds, on_burst=None):
        """Percent of one core used over `seconds` of the present state, and
        the bytes written meanwhile."""
        self.sample_memory()
        c0, t0, n0 = self.cpu_ns(), now_ns(), len(self.chunks)
        by0 = self.cpu_by_thread()
        self.pump(seconds, on_burst=on_burst)
        c1, t1 = self.cpu_ns(), now_ns()
        by1 = self.cpu_by_thread()
        nbytes = sum(len(d) for _, d in self.chunks[n0:])
        per = {k: 100.0 * (v - by0.get(k, 0)) / (t1 - t0) for k, v in by1.items()}
        return {"cpu": 100.0 * (c1 - c0) / (t1 - t0), "seconds": (t1 - t0) / 1e9,
                "bytes": nbytes, "threads": per}


def _reader(master, out):
    """The reader process: terminal output to `out` as records of a stamp,
    a length and the bytes, until the program's side of the terminal closes."""
    while True:
        try:
            data = os.read(master, 1 << 16)
        except OSError:
            break
        if not data:
            break
        record = struct.pack("<qI", time.monotonic_ns(), len(data)) + data
        while record:
            try:
                n = os.write(out, record)
            except OSError:
                return
            record = record[n:]


def replay(chunks, stop_indices):
    """Feeds `chunks` into a fresh terminal; returns {index: (snapshot,
    cursor)} taken just before each chunk index in stop_indices."""
    term = Terminal()
    want = sorted(set(stop_indices))
    out, j = {}, 0
    for i, (_, data) in enumerate(chunks):
        while j < len(want) and want[j] == i:
            out[i] = (term.snapshot(), term.cursor_state())
            j += 1
        term.feed(data)
    while j < len(want):
        out[want[j]] = (term.snapshot(), term.cursor_state())
        j += 1
    return out


def first_chunk_where(chunks, predicate):
    """Index of the first chunk after which predicate(terminal) holds."""
    term = Terminal()
    for i, (_, data) in enumerate(chunks):
        term.feed(data)
        if predicate(term):
            return i
    return None
