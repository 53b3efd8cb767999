#!/usr/bin/env python3
"""CPU of the station with its line saturated at 115200 baud: the real
binary in tmux at 80 x 50, COM2 on a pseudo-terminal, the baud field set so
that the divisor is 1, the C peer (bench/line_peer.c) on the link.

  raw text at the line's rate  printable text ("%07u " of a counter) at
                               10473 characters a second, shown in the
                               message window; tio and picocom, each in
                               tmux at 80 x 50 on a plain pty pair, get the
                               same stream
  raw text, flood              the same text as fast as the pty takes it;
                               afterwards the message window must show
                               exactly the end of what was written, in its
                               place: a lost byte shifts the columns
  blocks                       back-to-back LSV2 exchanges (EOT and the next
                               ENQ in one write) with 4 and 1000 characters
                               of text; every exchange must be answered and
                               nothing may land in the message window; the
                               floor is a trivial C responder on a plain pty
                               pair, answering the same stream (unpaced, so
                               compare the CPU per exchange)
  Esc during a flood           time from the key to the abort question on
                               the screen (through tmux, which takes a few
                               ms to send a key and to show the screen, so
                               an upper bound; the station waits 25 ms to
                               tell a lone Esc from a key sequence)

CPU is the process's scheduler time over the run (/proc/PID/schedstat);
wake-ups are its voluntary context switches.

usage: bench/line_cpu.py PATH-TO-pruefplatz [SECONDS] [--no-peers] [--only=raw,flood,blocks,esc]
"""

import os
import shutil
import sys
import time

import benchlib
from benchlib import CHAR_SECONDS, CpuMeter, harness
from harness import MESSAGES, Station
from test_line_pace import text as peer_text, window_after as window_showing

RATE = 1 / CHAR_SECONDS
TEXTS = {"4-character blocks": "0019", "1000-character blocks": "000599" + "0" * 994}


def window_after(n):
    """The message window after the peer's first n characters."""
    return window_showing(peer_text(n))


def raw(binary, seconds, flood):
    with Station(binary) as st:
        st.wait_for_text(" MENUE ")
        benchlib.set_full_speed(st)
        time.sleep(0.5)
        meter = CpuMeter(st.pid())
        if flood:
            got = benchlib.run_peer("flood", st.link, seconds, timeout=seconds + 60)
        else:
            got = benchlib.run_peer("paced", st.link, seconds, RATE, timeout=seconds + 60)
        meter.stop()
        written = got["bytes"][0]
        want = window_after(written)
        # The station takes what the kernel still holds at the line's pace.
        try:
            st.wait_until(lambda: st.region(*MESSAGES) == want, timeout=30,
                          what="the whole text in the message window")
            complete = True
        except TimeoutError:
            complete = False
        return meter, written, complete


def other_program(argv, seconds, ready_text):
    """A terminal program on the slave of a pty pair, the paced text into the master."""
    master, slave = os.openpty()
    device = os.ttyname(slave)
    os.close(slave)
    try:
        with Station(argv[0], args=argv[1:] + [device], com2=False) as st:
            st.wait_for_text(ready_text)
            time.sleep(0.5)
            meter = CpuMeter(st.pid())
            benchlib.run_peer("paced", "fd:%d" % master, seconds, RATE, timeout=seconds + 60,
                              pass_fds=(master,))
            return meter.stop()
    finally:
        os.close(master)


def blocks(binary, text, seconds):
    with Station(binary) as st:
        st.wait_for_text(" MENUE ")
        benchlib.set_full_speed(st)
        benchlib.select_lsv2(st)
        benchlib.run_peer("exchange", st.link, 10, text, 0)  # warm up
        meter = CpuMeter(st.pid())
        got = benchlib.run_peer("blocks", st.link, seconds, text, timeout=seconds + 60,
                                may_stall=True)
        meter.stop()
        stalled = "stalled" in got
        count = got["stalled"][0] if stalled else got["blocks"][0]
        # The decoder's lines only: an exchange shown outside the receive
        # monitor would be control characters in hex (" 05 10 0 02 ...").
        messages = st.region(*MESSAGES)
        clean = messages.count(" 05") == 1 and " 02" not in messages
        return meter, count, stalled, clean


def floor_blocks(text, seconds):
    """The trivial responder on the master of a pty pair, the peer on its slave."""
    master, slave = os.openpty()  # the slave stays open: a master alone reads EIO
    device = os.ttyname(slave)
    responder = benchlib.start_peer("respond", "fd:%d" % master, pass_fds=(master,))
    os.close(master)
    try:
        meter = CpuMeter(responder.pid)
        got = benchlib.run_peer("blocks", device, seconds, text, timeout=seconds + 60)
        meter.stop()
        return meter, got["blocks"][0]
    finally:
        responder.kill()
        responder.wait()
        os.close(slave)


def esc_latency(binary, flood, tries=5):
    with Station(binary) as st:
        st.wait_for_text(" MENUE ")
        benchlib.set_full_speed(st)
        peer = benchlib.start_peer("flood", st.link, 4 + tries * 2 if flood else 0.1)
        time.sleep(2)
        times = []
        for _ in range(tries):
            t0 = time.monotonic()
            st._tmux("send-keys", "-t", st.session, "Escape")
            # As often as tmux answers: each look costs a few milliseconds.
            while "ABBRUCH" not in st.region(*MESSAGES):
                if time.monotonic() - t0 > 5:
                    raise SystemExit("no abort question after Esc")
            times.append(time.monotonic() - t0)
            st.keys("n")
            st.wait_until(lambda: "ABBRUCH" not in st.region(*MESSAGES), timeout=5,
                          what="the question to go")
            time.sleep(0.5)
        peer.kill()
        peer.wait()
        return times


def cpu(meter):
    return "%6.2f %% of a core, %7.0f wake-ups/s" % (meter.percent, meter.wakes / meter.elapsed)


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    peers = "--no-peers" not in sys.argv
    only = {"raw", "flood", "blocks", "esc"}
    for a in sys.argv[1:]:
        if a.startswith("--only="):
            only = set(a[len("--only="):].split(","))
    sys.argv[1:] = args
    binary = harness.binary_from_argv()
    seconds = float(sys.argv[1]) if len(sys.argv) > 1 else 60.0
    print("load average at start: %s" % benchlib.load())
    print("line: 115200 baud 8N2, %.0f characters a second; %.0f s a run" % (RATE, seconds))

    if "raw" in only:
        raw_with_peers(binary, seconds, peers)
    if "flood" in only:
        meter, written, complete = raw(binary, seconds, flood=True)
        print("raw text, flood:              station %s; %d characters (%.0f a second), %s"
              % (cpu(meter), written, written / meter.elapsed,
                 "0 lost: the window shows exactly their end" if complete
                 else "LOST: the window does not show their end"))
    if "blocks" in only:
        all_blocks(binary, seconds)
    if "esc" in only:
        for flood, what in ((True, "during a flood"), (False, "on a quiet line")):
            times = esc_latency(binary, flood)
            print("Esc %s to the abort question on screen: median %.0f ms, max %.0f ms"
                  % (what, 1000 * benchlib.median(times), 1000 * max(times)))
    print("load average at end: %s" % benchlib.load())


def raw_with_peers(binary, seconds, peers):
    meter, written, complete = raw(binary, seconds, flood=False)
    print("raw text at the line's rate:  station %s; %d characters, %s"
          % (cpu(meter), written, "all shown" if complete else "NOT all shown"))
    if peers:
        for name, ready in (("tio", "Connected"), ("picocom", "Terminal ready")):
            if not benchlib.install_debian_package(name):
                print("  %s: not available" % name)
                continue
            argv = [shutil.which(name), "-b", "115200"]
            print("                              %-8s%s" % (name, cpu(other_program(argv, seconds,
                                                                                  ready))))


def all_blocks(binary, seconds):
    for name, text in TEXTS.items():
        meter, count, stalled, clean = blocks(binary, text, seconds)
        limit = 1 / ((len(text) + 5) * CHAR_SECONDS)
        print("%-28s  station %s; %d exchanges, %.1f a second (receive line limit %.1f),"
              " %.1f us CPU each%s%s"
              % (name + ":", cpu(meter), count, count / meter.elapsed, limit,
                 meter.cpu / 1e3 / max(count, 1),
                 "; STALLED: an exchange went unanswered" if stalled else "",
                 "" if clean else "; an exchange was shown outside the receive monitor"))
        fmeter, fcount = floor_blocks(text, min(seconds, 10.0))
        print("%-28s  floor   %s; %d exchanges, %.1f a second, %.1f us CPU each"
              % ("", cpu(fmeter), fcount, fcount / fmeter.elapsed,
                 fmeter.cpu / 1e3 / max(fcount, 1)))


if __name__ == "__main__":
    main()
