#!/usr/bin/env python3
"""Instructions the station executes per exchange and per received
character, counted by callgrind: figures that do not move with the
machine's load, unlike CPU time.

The real binary runs under valgrind --tool=callgrind in tmux at 80 x 50,
COM2 on a pseudo-terminal, the C peer (bench/line_peer.c) on the link:

  0019       LSV2 exchanges with the text "0019", one after another, each
             bid sent once the last exchange was acknowledged
  1000-char  the same with 1000 characters of text
  raw        printable text ("%07u " of a counter) at the line's rate,
             shown in the message window, before any protocol is chosen

Each figure is the difference of two runs that differ only in the counted
work: the same start-up, rate, protocol selection and warm-up exchanges, and
then the exchanges or the text (or nothing), so that start-up and warm-up
cancel out. The station ends on SIGTERM, which lets callgrind write its
counts. First at 115200 baud (the baud field set so that the divisor is 1),
then at 9600, the rate the station starts with; those lines begin with
"9600 ".

Frames are counted as drawn under callgrind: the station spaces frames by
how long the last one took to draw (up to a quarter of a second), in wall
time, which callgrind stretches some 50 times, so it draws fewer frames here
than it does at full speed. On a UTF-8 terminal with 16 colours (tmux here)
a frame costs some 40 instructions per cell that changed (a scrolled message
window some 45 000) and one or two thousand to find them; each byte
received some 280 on its way through the UART, the controller and the
receive routine, and reading it from the ring and showing it in its
monitor window some 65 more.

usage: bench/instructions.py PATH-TO-pruefplatz [--only=0019,1000-char,raw]
                                              [--rates=115200,9600] [--keep=DIR]

--keep=DIR leaves each run's callgrind.out in DIR (for callgrind_annotate;
a binary built with -g names the lines).
"""

import os
import shlex
import shutil
import signal
import sys
import tempfile

import benchlib
from benchlib import harness
from harness import MESSAGES, Station
from test_line_pace import text as peer_text, window_after as window_showing

START_RATE = 9600
TEXTS = {"0019": "0019", "1000-char": "000599" + "0" * 994}
WARM_UP = 5  # exchanges in both runs, so that first-time costs cancel out
# Exchanges counted, per rate: enough that the per-exchange figure is stable
# to a few instructions, few enough that a run at 9600 takes seconds.
EXCHANGES = {"0019": {115200: 200, 9600: 100}, "1000-char": {115200: 20, 9600: 8}}
RAW_SECONDS = 4.0
SLOW = 120  # seconds: the station under callgrind is some 50 times slower
KEEP = None  # --keep: where the counts are left


def char_rate(baud):
    """Characters a second of 8N2 (11 bits a character)."""
    return baud / 11


def wrapper(binary, out_file, directory):
    """A script that runs the binary under callgrind with the arguments it is
    given, so that the harness starts it as it starts the binary itself."""
    path = os.path.join(directory, "pruefplatz-callgrind")
    with open(path, "w") as f:
        f.write("#!/bin/sh\nexec valgrind -q --tool=callgrind --callgrind-out-file=%s %s \"$@\"\n"
                % (shlex.quote(out_file), shlex.quote(binary)))
    os.chmod(path, 0o755)
    return path


def total_instructions(out_file):
    with open(out_file) as f:
        for line in f:
            if line.startswith(("summary:", "totals:")):
                return int(line.split()[1])
    raise SystemExit("no instruction count in %s" % out_file)


def counted_run(binary, baud, lsv2, work):
    """Instructions of one run: start-up, rate, LSV2 chosen (if lsv2) and its
    warm-up exchanges, then work(st), then the end on SIGTERM."""
    directory = tempfile.mkdtemp(prefix="pruefplatz-callgrind-")
    out_file = os.path.join(directory, "callgrind.out")
    try:
        with Station(wrapper(binary, out_file, directory)) as st:
            st.wait_for_text(" MENUE ", timeout=SLOW)
            if baud != START_RATE:
                st.wait_for_text("Baud Rate:", where=harness.MENU, timeout=SLOW)
                st.go_to("Baud Rate")
                st.keys(*str(harness.FULL_SPEED), "Enter")
                st.wait_for_text("Baud Rate:%10d" % harness.FULL_SPEED, where=harness.MENU,
                                 timeout=SLOW)
            if lsv2:
                st.send(harness.ENQ)  # the first bid only selects the block protocol
                st.wait_for_text(" 05", where=MESSAGES, timeout=SLOW)
                benchlib.run_peer("exchange", st.link, WARM_UP, lsv2, 0, timeout=SLOW)
            work(st)
            st.signal(signal.SIGTERM)
            st.wait_exit(timeout=SLOW)
        if KEEP:
            # In the order of the runs: a run without the work, then one with it.
            shutil.copy(out_file, os.path.join(KEEP, "callgrind.%d" % len(os.listdir(KEEP))))
        return total_instructions(out_file)
    finally:
        shutil.rmtree(directory, ignore_errors=True)


def per_exchange(binary, baud, text, count):
    def exchanges(st):
        benchlib.run_peer("exchange", st.link, count, text, 0, timeout=SLOW + count * 10)

    base = counted_run(binary, baud, text, lambda st: None)
    return (counted_run(binary, baud, text, exchanges) - base) / count


def per_raw_character(binary, baud):
    written = []

    def stream(st):
        got = benchlib.run_peer("paced", st.link, RAW_SECONDS, char_rate(baud),
                                timeout=SLOW + RAW_SECONDS)
        written.append(got["bytes"][0])
        want = window_showing(peer_text(written[0]))
        # The station takes what the kernel still holds at the line's pace.
        st.wait_until(lambda: st.region(*MESSAGES) == want, timeout=SLOW,
                      what="the whole text in the message window")

    base = counted_run(binary, baud, None, lambda st: None)
    return (counted_run(binary, baud, None, stream) - base) / written[0]


def main():
    global KEEP
    only = set(TEXTS) | {"raw"}
    rates = [115200, START_RATE]
    for a in [a for a in sys.argv[1:] if a.startswith("--")]:
        sys.argv.remove(a)
        if a.startswith("--only="):
            only = set(a[len("--only="):].split(","))
        elif a.startswith("--keep="):
            KEEP = a[len("--keep="):]
            os.makedirs(KEEP, exist_ok=True)
        elif a.startswith("--rates="):
            rates = [int(r) for r in a[len("--rates="):].split(",")]
        else:
            raise SystemExit(__doc__)
    binary = harness.binary_from_argv()
    if not benchlib.have_program("valgrind"):
        raise SystemExit("valgrind is not installed (Debian package valgrind)")
    for baud in rates:
        if baud not in (115200, START_RATE):
            raise SystemExit("rates: 115200 and %d" % START_RATE)
        prefix = "" if baud == 115200 else "%d " % baud
        if "0019" in only:
            n = per_exchange(binary, baud, TEXTS["0019"], EXCHANGES["0019"][baud])
            print("%s0019: %.0f instructions per exchange" % (prefix, n), flush=True)
        if "1000-char" in only:
            text = TEXTS["1000-char"]
            n = per_exchange(binary, baud, text, EXCHANGES["1000-char"][baud])
            print("%s1000-char: %.0f instructions per exchange, %.0f per received character"
                  % (prefix, n, n / (len(text) + 5)), flush=True)
        if "raw" in only:
            print("%sraw: %.0f instructions per received character"
                  % (prefix, per_raw_character(binary, baud)), flush=True)


if __name__ == "__main__":
    main()
