#!/usr/bin/env python3
"""From a register write to its sound at a sink's monitor, measured on the host's monotonic clock.

    tools/monitor-latency.py record MONITOR OUT.json      (until SIGTERM or SIGINT)
    tools/monitor-latency.py match OUT.json OPL_LOG

record: captures the monitor with parec (mono s16 48 kHz, 2 ms fragments) and notes, for every
piece read, how many samples had come and the CLOCK_MONOTONIC time it came. A sample cannot have
been at the monitor later than the piece that held it was read, nor later than any later piece
less the samples between, so the sample's time is the earliest of those bounds over the pieces
of the LOCAL_S that follow it: t(i) = min over those pieces of (arrival - (samples_so_far - i) /
rate). Only pieces close by count: the monitor's samples do not keep step with CLOCK_MONOTONIC
over a whole run (they drift by about 0.1 ms a second and jump by a millisecond or more when a
stream comes or goes), so one bound taken over the whole capture put onsets up to 4 ms early.

match: the register log's "# sample 0 at CLOCK_MONOTONIC <us> us" line puts its writes on the
same clock. Each key-on of channel 1 (register b0, bit 0x20 going to 1) after silence is matched
with the first sample at the monitor that stands out of silence after it; prints one line per
key-on: "<write s> <latency ms>".
"""
import json
import os
import signal
import subprocess
import sys
import time

RATE = 48000
LINE_RATE = 49716
QUIET = 8          # a sample at most this large is silence (the null sink's silence is 0)
QUIET_BEFORE = 0.3  # an onset needs this much silence before it, in s
LOCAL_S = 0.3       # the pieces that bound a sample's time: those that came this soon after it


def record(monitor, out_path):
    parec = subprocess.Popen(["parec", "-d", monitor, "--raw", "--latency-msec=2", "--rate=%d" % RATE,
                              "--channels=1", "--format=s16le"], stdout=subprocess.PIPE)
    stop = []
    signal.signal(signal.SIGTERM, lambda *_: stop.append(1))
    signal.signal(signal.SIGINT, lambda *_: stop.append(1))
    data = bytearray()
    pieces = []
    fd = parec.stdout.fileno()
    while not stop:
        try:
            chunk = os.read(fd, 4096)
        except InterruptedError:
            continue
        if not chunk:
            break
        now = time.clock_gettime(time.CLOCK_MONOTONIC)
        data += chunk
        pieces.append((len(data) // 2, now))
    parec.terminate()
    parec.wait()
    samples = memoryview(bytes(data[: len(data) // 2 * 2])).cast("h").tolist()
    with open(out_path, "w") as f:
        json.dump({"pieces": pieces, "samples": samples}, f)


def key_ons(log_path):
    anchor = None
    writes = []
    key = 0
    with open(log_path) as f:
        for line in f:
            if line.startswith("# sample 0 at CLOCK_MONOTONIC"):
                anchor = int(line.split()[5]) / 1e6
            if line.startswith("#") or not line.strip():
                continue
            parts = line.split()
            if len(parts) == 3 and parts[1] == "b0":
                on = (int(parts[2], 16) >> 5) & 1
                if on and not key:
                    writes.append(int(parts[0]) / LINE_RATE)
                key = on
    if anchor is None:
        sys.exit("the log has no CLOCK_MONOTONIC line: run the program on the real clock")
    return [anchor + w for w in writes]


def time_of(i, pieces):
    """The latest the monitor can have held sample i, from the pieces that came soon after it."""
    later = [(n, t) for n, t in pieces if n > i]
    if not later:
        return None
    first = later[0][1]
    return min(t - (n - i) / RATE for n, t in later if t <= first + LOCAL_S)


def onsets(capture):
    samples, pieces = capture["samples"], capture["pieces"]
    found, quiet = [], 0
    need = int(QUIET_BEFORE * RATE)
    for i, x in enumerate(samples):
        if abs(x) <= QUIET:
            quiet += 1
            continue
        if quiet >= need:
            t = time_of(i, pieces)
            if t is not None:
                found.append(t)
        quiet = 0
    return found


def match(capture_path, log_path):
    with open(capture_path) as f:
        capture = json.load(f)
    heard = onsets(capture)
    for write in key_ons(log_path):
        later = [t for t in heard if t >= write]
        print("%.3f %s" % (write, "%.1f" % ((later[0] - write) * 1000) if later else "none"))


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "record":
        record(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 4 and sys.argv[1] == "match":
        match(sys.argv[2], sys.argv[3])
    else:
        sys.exit(__doc__)
