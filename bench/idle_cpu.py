#!/usr/bin/env python3
"""Idle CPU of the station: the real binary in tmux at 80 x 50, left alone
for a while, once with COM2 on a pseudo-terminal and once with COM2 on a
serial device that has gone away (the station retries it every second);
prints the CPU time as a percentage of one core and fails above the limit.

usage: bench/idle_cpu.py PATH-TO-pruefplatz [SECONDS]
"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402

LIMIT_PERCENT = 1.0


def cpu_seconds(pid):
    """User plus system time of the process, from /proc/PID/stat."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # Fields after the name: state is index 0, utime 11, stime 12.
    ticks = int(fields[11]) + int(fields[12])
    return ticks / os.sysconf("SC_CLK_TCK")


def measure(station, seconds):
    station.wait_for_text(" MENUE ")
    time.sleep(1.0)  # let start-up settle
    pid = station.pid()
    start_cpu, start = cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    used, elapsed = cpu_seconds(pid) - start_cpu, time.monotonic() - start
    if not station.alive():
        raise SystemExit("the station ended during the measurement")
    return 100.0 * used / elapsed, used, elapsed


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    binary = os.path.abspath(sys.argv[1])
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0
    results = []

    with harness.Station(binary) as st:
        results.append(("COM2 on a pseudo-terminal", measure(st, seconds)))

    # A pseudo-terminal's slave stands in for the device; closing the master
    # is pulling the adapter out.
    master, slave = os.openpty()
    device = os.ttyname(slave)
    os.close(slave)
    with harness.Station(binary, com2=False, args=["--com2", device]) as st:
        st.wait_for_text(" MENUE ")
        os.close(master)
        results.append(("COM2 device gone", measure(st, seconds)))

    worst = 0.0
    for name, (percent, used, elapsed) in results:
        worst = max(worst, percent)
        print("idle CPU, %s: %.2f %% of one core (%.3f s CPU in %.1f s; limit %.1f %%)"
              % (name, percent, used, elapsed, LIMIT_PERCENT))
    return 0 if worst < LIMIT_PERCENT else 1


if __name__ == "__main__":
    sys.exit(main())
