#!/usr/bin/env python3
"""LSV2 receive latency and throughput of the station at 115200 baud: the
real binary in tmux at 80 x 50 with COM2 on a pseudo-terminal, the baud
field set so that the divisor is 1, and the C peer (bench/line_peer.c) on
the link.

Latency: ENQ after a quiet line to the station's DLE, and to its DLE '0',
median and 99th percentile, against the floor: the same peer and a trivial
C responder on a plain pty pair, in rounds that alternate with the
station's in the same run.

Throughput: blocks per second received completely (bid, acknowledgement,
text, check, acknowledgement, EOT, with the monitor and the decoder
drawing), next to what the line allows. The station takes one character
per character time; the first one after a quiet line at once, and it never
holds back its own short answers, so an exchange takes the characters the
peer sends (ENQ, STX, text, ETX, check, EOT) one character time each: that
is the receive line limit. The half-duplex figure counts the station's
four characters too, as a wire with no overlap would.

usage: bench/lsv2_receive.py PATH-TO-pruefplatz [EXCHANGES [ROUNDS]]
"""

import sys

import benchlib
from benchlib import CHAR_SECONDS, harness

TEXTS = {
    "\"0019\"": b"0019",
    "1000-character text": b"000599" + b"0" * 994,
}
QUIET_US = 1000  # the line rests this long before each bid of the latency runs


def latencies(st, text, count, rounds):
    station = {"enq_dle": [], "enq_ack": []}
    floor = {"enq_dle": [], "enq_ack": []}
    for _ in range(rounds):
        for target, args in ((floor, ("floor", count, text.decode(), QUIET_US)),
                             (station, ("exchange", st.link, count, text.decode(), QUIET_US))):
            got = benchlib.run_peer(*args)
            for k in target:
                target[k] += got[k]
    return station, floor


def throughput(st, text, count):
    got = benchlib.run_peer("exchange", st.link, count, text.decode(), 0)
    return count / (got["elapsed"][0] / 1e9)


def us(ns):
    return ns / 1000.0


def main():
    binary = harness.binary_from_argv()
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 500
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    print("load average at start: %s" % benchlib.load())
    with harness.Station(binary) as st:
        st.wait_for_text(" MENUE ")
        benchlib.set_full_speed(st)
        benchlib.select_lsv2(st)
        for name, text in TEXTS.items():
            n = count if len(text) < 100 else max(20, count // 25)
            benchlib.run_peer("exchange", st.link, 20, text.decode(), 0)  # warm up
            station, floor = latencies(st, text, n, rounds)
            rates = [throughput(st, text, n) for _ in range(3)]
            receive_limit = 1 / ((len(text) + 5) * CHAR_SECONDS)
            half_duplex = 1 / ((len(text) + 9) * CHAR_SECONDS)
            print("%s, %d exchanges x %d rounds:" % (name, n, rounds))
            for what, key in (("ENQ to DLE    ", "enq_dle"), ("ENQ to DLE '0'", "enq_ack")):
                s, f = station[key], floor[key]
                print("  %s  station median %6.1f us  p99 %6.1f us | floor median %6.1f us"
                      "  p99 %6.1f us | ratio median %.2f  p99 %.2f"
                      % (what, us(benchlib.median(s)), us(benchlib.percentile(s, 99)),
                         us(benchlib.median(f)), us(benchlib.percentile(f, 99)),
                         benchlib.median(s) / benchlib.median(f),
                         benchlib.percentile(s, 99) / benchlib.percentile(f, 99)))
            print("  blocks per second: %s (median %.0f) | receive line limit %.0f |"
                  " half-duplex wire %.0f"
                  % (benchlib.spread(["%.0f" % r for r in rates]), benchlib.median(rates),
                     receive_limit, half_duplex))
        if not st.alive():
            raise SystemExit("the station ended during the measurement")
    print("load average at end: %s" % benchlib.load())


if __name__ == "__main__":
    main()
