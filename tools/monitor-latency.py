#!/usr/bin/env python3
"""From a register write to its sound at a sink's monitor, measured on the host's monotonic clock.

    tools/monitor-latency.py record MONITOR OUT.json      (until SIGTERM or SIGINT)
    tools/monitor-latency.py match OUT.json OPL_LOG

record: captures the monitor with parec (mono s16 48 kHz, 2 ms fragments) and notes, for every
piece read, how many samples had come and the CLOCK_MONOTONIC time it came. A sample cannot have
been at the monitor later than the piece that held it was read, so the sample's time is taken
from the earliest-arriving piece relative to the samples' own pace: t(i) = min over pieces of
(arrival - samples_so_far / rate) + i / rate.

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
    start = min(t - n / RATE for n, t in pieces) if pieces else 0.0
    samples = memoryview(bytes(data[: len(data) // 2 * 2])).cast("h").tolist()
    with open(out_path, "w") as f:
        json.dump({"start": start, "samples": samples}, f)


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


def onsets(capture):
    samples, start = capture["samples"], capture["start"]
    found, quiet = [], 0
    need = int(QUIET_BEFORE * RATE)
    for i, x in enumerate(samples):
        if abs(x) <= QUIET:
            quiet += 1
            continue
        if quiet >= need:
            found.append(start + i / RATE)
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
