#!/usr/bin/env python3
"""Executions per second of each fuzz target, one process on one core.

    bench/fuzz_rate.py BUILD_DIR [SECONDS] [TARGET...]

BUILD_DIR is a build made with -DPRUEFPLATZ_FUZZ=ON. Each target runs alone
for SECONDS (default 30) from its seed corpus into a scratch corpus, pinned
to one core; the figure is libFuzzer's count of executed inputs divided by
the time. The goal is at least 5000 a second. FUZZ_RATE_CORE chooses the
core (default 0); on a shared machine take one that is idle. Beside it, the
same count per second of the fuzzer's own CPU time, which a busy core
disturbs less (the rate still varies from run to run with what the fuzzer
tries: compare builds in alternating rounds). FUZZ_RATE_SEEDS
names a folder with a corpus per target (e.g. a long run's) to start from
instead of the seeds: the rate once inputs have grown."""

import os
import re
import resource
import subprocess
import sys
import tempfile
import time

GOAL = 5000


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = sys.argv[1]
    seconds = int(sys.argv[2]) if len(sys.argv) > 2 else 30
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    targets = sys.argv[3:] or sorted(os.listdir(os.path.join(root, "fuzz", "corpus")))
    core = os.environ.get("FUZZ_RATE_CORE", "0")
    seeds = os.environ.get("FUZZ_RATE_SEEDS", os.path.join(root, "fuzz", "corpus"))
    print("%-16s %10s %10s %12s" % ("target", "runs", "runs/s", "runs/cpu-s"))
    below = 0
    for t in targets:
        with tempfile.TemporaryDirectory() as scratch:
            cmd = ["taskset", "-c", core, os.path.join(build, "fuzz", "fuzz_" + t), scratch,
                   os.path.join(seeds, t), "-max_total_time=%d" % seconds,
                   "-print_final_stats=1", "-artifact_prefix=" + scratch + "/"]
            start = time.monotonic()
            used = resource.getrusage(resource.RUSAGE_CHILDREN)
            p = subprocess.run(cmd, capture_output=True, text=True)
            took = time.monotonic() - start
            now = resource.getrusage(resource.RUSAGE_CHILDREN)
            cpu = (now.ru_utime - used.ru_utime) + (now.ru_stime - used.ru_stime)
        m = re.search(r"stat::number_of_executed_units: *(\d+)", p.stderr)
        if p.returncode != 0 or not m:
            print("%-16s FAILED (exit %d)" % (t, p.returncode))
            below += 1
            continue
        runs = int(m.group(1))
        rate = runs / took
        below += rate < GOAL
        print("%-16s %10d %10.0f %12.0f%s" % (t, runs, rate, runs / max(cpu, 1e-9),
                                               "" if rate >= GOAL else "  below %d" % GOAL))
    sys.exit(1 if below else 0)


if __name__ == "__main__":
    main()
