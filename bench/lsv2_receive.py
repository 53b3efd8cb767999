#!/usr/bin/env python3
"""LSV2 receive throughput and bid latency of the station: the real binary in
tmux at 80 x 50 with COM2 on a pseudo-terminal, a peer here that sends block
after block. Prints the blocks per second received completely (bid,
acknowledgement, text, check, acknowledgement, EOT, with the monitor and the
decoder drawing), and the time from the peer's ENQ to the station's DLE '0'
(median and 99th percentile), next to what the line itself would allow at
115200 baud, 8 data bits, no parity, 2 stop bits.

usage: bench/lsv2_receive.py PATH-TO-pruefplatz [BLOCKS]
"""

import os
import select
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402

ENQ, STX, ETX, EOT, DLE = b"\x05", b"\x02", b"\x03", b"\x04", b"\x10"
CHAR_SECONDS = 11 / 115200  # start bit, 8 data bits, 2 stop bits

TEXTS = {
    "bon answer \"0019\" (decoded and shown)": b"0019",
    "1000-character text (ignored by the decoder)": b"000599" + b"0" * 994,
}


def frame(text):
    bcc = 0
    for b in text + ETX:
        bcc ^= b
    return STX + text + ETX + bytes([bcc])


def expect(st, pattern):
    """Reads until exactly `pattern` came; returns as soon as it is there."""
    got = b""
    deadline = time.monotonic() + 5
    while len(got) < len(pattern):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([st.peer_fd], [], [], left)[0]:
            raise SystemExit("no %r from the station; got %r" % (pattern, got))
        try:
            got += os.read(st.peer_fd, len(pattern) - len(got))
        except BlockingIOError:
            pass
    if got != pattern:
        raise SystemExit("unexpected bytes from the station: %r" % got)


def run(st, text, blocks):
    block = frame(text)
    latencies = []
    start = time.perf_counter()
    for _ in range(blocks):
        t0 = time.perf_counter()
        st.send(ENQ)
        expect(st, DLE + b"0")
        latencies.append(time.perf_counter() - t0)
        st.send(block)
        expect(st, DLE + b"1")
        st.send(EOT)
    elapsed = time.perf_counter() - start
    return blocks / elapsed, latencies


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))]


def main():
    binary = harness.binary_from_argv()
    blocks = int(sys.argv[1]) if len(sys.argv) > 1 else 500
    with harness.Station(binary) as st:
        st.wait_for_text(" MENUE ")
        st.send(ENQ)  # the first bid only selects the block protocol
        time.sleep(0.3)
        if st.recv(timeout=0.2):
            raise SystemExit("the first ENQ was answered")
        for name, text in TEXTS.items():
            run(st, text, 20)  # warm up
            rate, lat = run(st, text, blocks)
            chars = len(text) + 9  # ENQ, DLE 0, STX, text, ETX, BCC, DLE 1, EOT
            line_rate = 1 / (chars * CHAR_SECONDS)
            print("%s, %d blocks over a pseudo-terminal:" % (name, blocks))
            print("  blocks per second received completely: %8.0f   (line at 115200 8N2: %6.0f)"
                  % (rate, line_rate))
            print("  ENQ to DLE '0', median:          %8.0f us   (line: %4.0f us for ENQ, DLE, '0')"
                  % (statistics.median(lat) * 1e6, 3 * CHAR_SECONDS * 1e6))
            print("  ENQ to DLE '0', 99th percentile: %8.0f us" % (percentile(lat, 99) * 1e6))
        if not st.alive():
            raise SystemExit("the station ended during the measurement")


if __name__ == "__main__":
    main()
