"""Measures tones in a recording of the speaker: raw signed 16-bit
little-endian samples, interleaved when there is more than one channel. The
speaker's square wave sits at +A or -A while a tone sounds and at 0 in
silence. Also writes the libasound configurations the benchmark's sessions
run with."""
import array
import os
import sys

TIMER_CLOCK_HZ = 1193182
TICKS_PER_SECOND = 18.2065


def speaker_pitch(f):
    return TIMER_CLOCK_HZ / (TIMER_CLOCK_HZ // f)


def tone_seconds(ticks):
    """A tone's length: the duration rounded to 1/32 tick, halves to even, at
    least one unit."""
    units = max(1, round(ticks * 32))
    return units / 32 / TICKS_PER_SECOND


def alsa_config(folder, kind, recording=None):
    """Writes a libasound configuration into `folder` and returns its path,
    for ALSA_CONFIG_PATH: "null" gives a default device that takes every
    sample and plays nothing (ALSA's null plugin, which never waits), "file"
    one that also writes the samples to `recording`, "none" no device."""
    path = os.path.join(folder, "asound-%s.conf" % kind)
    text = {
        "null": "pcm.!default { type null }\n",
        "file": 'pcm.!default { type file slave.pcm { type null } file "%s" format "raw" }\n' % recording,
        "none": "# no devices\n",
    }[kind]
    with open(path, "w") as f:
        f.write(text)
    return path


def load(path, channels=1):
    samples = array.array("h")
    with open(path, "rb") as f:
        samples.frombytes(f.read())
    if sys.byteorder != "little":
        samples.byteswap()
    if channels > 1:
        samples = samples[::channels]
    return samples


def segments(samples, rate, min_gap_s=0.001):
    """Runs of sound, [start, end) in samples, split where the silence lasts
    at least min_gap_s; also every silence inside a run, as (start, length)."""
    min_gap = max(1, int(min_gap_s * rate))
    out, gaps = [], []
    i, n = 0, len(samples)
    while i < n:
        while i < n and samples[i] == 0:
            i += 1
        if i >= n:
            break
        start = i
        end = i
        inner = []
        while i < n:
            if samples[i] != 0:
                i += 1
                end = i
                continue
            j = i
            while j < n and samples[j] == 0:
                j += 1
            if j - i >= min_gap or j >= n:
                i = j
                break
            inner.append((i, j - i))
            i = j
        out.append((start, end))
        gaps.extend(inner)
    return out, gaps


def half_periods(samples, start, end):
    """Lengths of the runs of equal sign between start and end, with the
    sample index where each begins."""
    runs = []
    i = start
    while i < end:
        s = samples[i] > 0
        j = i
        while j < end and (samples[j] > 0) == s:
            j += 1
        runs.append((i, j - i))
        i = j
    return runs


def pitch(samples, start, end, rate):
    """Hz from the rising edges between start and end: whole periods over the
    time between the first and the last rising edge."""
    rises = [i for i in range(start + 1, end) if samples[i] > 0 >= samples[i - 1]]
    if len(rises) < 2:
        return None
    return (len(rises) - 1) * rate / (rises[-1] - rises[0])


def split_tones(samples, start, end, rate):
    """Splits a run of back-to-back tones where the half period changes by
    more than 20%; returns [start, end) per tone (the boundary lies within one
    half period of the true one)."""
    runs = half_periods(samples, start, end)
    if not runs:
        return []
    tones = []
    cur_start = start
    ref = None
    for idx, (pos, length) in enumerate(runs):
        inner = 0 < idx < len(runs) - 1
        if ref is None:
            if inner:
                ref = length
            continue
        if inner and abs(length - ref) > 0.2 * ref:
            nxt = runs[idx + 1][1] if idx + 1 < len(runs) - 1 else length
            if abs(nxt - ref) > 0.2 * ref:
                tones.append((cur_start, pos))
                cur_start = pos
                ref = nxt
    tones.append((cur_start, end))
    return tones
