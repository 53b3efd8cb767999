#!/usr/bin/env python3
"""Idle CPU and wake-ups of the station: the real binary in tmux at 80 x 50,
left alone for a while, once with COM2 on a pseudo-terminal (nothing
scheduled: no timer may wake it) and once with COM2 on a serial device that
has gone away (the station retries it every second); prints the CPU time as
a percentage of one core and the wake-ups, and fails above the limits.

usage: bench/idle_cpu.py PATH-TO-pruefplatz [SECONDS]
"""

import os
import sys
import time

import benchlib
from benchlib import CpuMeter, harness

LIMIT_PERCENT = 1.0
LIMIT_WAKEUPS_PER_10S = 1.0  # with nothing scheduled


def measure(station, seconds):
    station.wait_for_text(" MENUE ")
    time.sleep(2.0)  # let start-up settle (a wake-up at the next second is due)
    meter = CpuMeter(station.pid())
    time.sleep(seconds)
    meter.stop()
    if not station.alive():
        raise SystemExit("the station ended during the measurement")
    return meter


def main():
    binary = harness.binary_from_argv()
    seconds = float(sys.argv[1]) if len(sys.argv) > 1 else 10.0
    print("load average at start: %s" % benchlib.load())

    with harness.Station(binary) as st:
        idle = measure(st, seconds)

    # A pseudo-terminal's slave stands in for the device; closing the master
    # is pulling the adapter out.
    master, slave = os.openpty()
    device = os.ttyname(slave)
    os.close(slave)
    with harness.Station(binary, com2=False, args=["--com2", device]) as st:
        st.wait_for_text(" MENUE ")
        os.close(master)
        gone = measure(st, seconds)

    ok = True
    for name, m, wake_limit in (("COM2 on a pseudo-terminal", idle, LIMIT_WAKEUPS_PER_10S),
                                ("COM2 device gone, retried every second", gone, None)):
        per10 = 10.0 * m.wakes / m.elapsed
        print("idle, %s: %.3f %% of one core (%.4f s CPU in %.1f s), %.1f wake-ups per 10 s"
              % (name, m.percent, m.cpu / 1e9, m.elapsed, per10))
        ok = ok and m.percent < LIMIT_PERCENT and (wake_limit is None or per10 <= wake_limit)
    print("limits: %.1f %% of a core; %.0f wake-up per 10 s with nothing scheduled"
          % (LIMIT_PERCENT, LIMIT_WAKEUPS_PER_10S))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
