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
                               nothing may land in the message window.
                               Beside it two floors on a plain pty pair
                               answer the same stream: the paced floor
                               (bench/paced_floor.c: takes bytes one
                               character time apart and answers when the
                               byte that calls for it is due, as the station
                               does, and nothing else) and the unpaced
                               trivial responder. Per exchange: CPU,
                               wake-ups, and how late the answer comes
                               after the check character is on the wire
  Esc during a flood           time from the key to the abort question on
                               the screen (through tmux, which takes a few
                               ms to send a key and to show the screen, so
                               an upper bound; the station waits 25 ms to
                               tell a lone Esc from a key sequence)

CPU is the process's scheduler time over the run (/proc/PID/schedstat),
with the share of it spent in user mode (the rest is the kernel's, mostly
waits and writes); wake-ups are its voluntary context switches.

usage: bench/line_cpu.py PATH-TO-pruefplatz [SECONDS] [--no-peers] [--only=raw,flood,blocks,esc]
                        [--rounds=N] [--cpus=MEASURED,PEER]

--cpus pins the measured process (station or floor) and the peer to one
core each; --rounds repeats the block runs (20 s at most each), the order
of station, paced floor and unpaced floor alternating.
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


CHAR_NS = int(CHAR_SECONDS * 1e9)


def blocks(binary, text, seconds, cpus):
    with Station(binary) as st:
        st.wait_for_text(" MENUE ")
        benchlib.set_full_speed(st)
        benchlib.select_lsv2(st)
        benchlib.run_peer("exchange", st.link, 10, text, 0)  # warm up
        benchlib.pin(st.pid(), cpus[0])
        meter = CpuMeter(st.pid())
        got = benchlib.run_peer("blocks", st.link, seconds, text, CHAR_NS, timeout=seconds + 60,
                                may_stall=True, cpu=cpus[1])
        meter.stop()
        stalled = "stalled" in got
        count = got["stalled"][0] if stalled else got["blocks"][0]
        # The decoder's lines only: an exchange shown outside the receive
        # monitor would be control characters in hex (" 05 10 0 02 ...").
        messages = st.region(*MESSAGES)
        clean = messages.count(" 05") == 1 and " 02" not in messages
        return meter, count, stalled, clean, got.get("late", [])


def floor_blocks(text, seconds, paced, cpus):
    """A floor responder on the master of a pty pair, the peer on its slave:
    the paced floor (bench/paced_floor.c) or the trivial unpaced one."""
    master, slave = os.openpty()  # the slave stays open: a master alone reads EIO
    device = os.ttyname(slave)
    if paced:
        responder = benchlib.start_peer("fd:%d" % master, CHAR_NS, pass_fds=(master,),
                                        program="paced_floor", cpu=cpus[0])
    else:
        responder = benchlib.start_peer("respond", "fd:%d" % master, pass_fds=(master,),
                                        cpu=cpus[0])
    os.close(master)
    try:
        benchlib.run_peer("exchange", device, 10, text, 0)  # warm up
        meter = CpuMeter(responder.pid)
        got = benchlib.run_peer("blocks", device, seconds, text, CHAR_NS, timeout=seconds + 60,
                                cpu=cpus[1])
        meter.stop()
        return meter, got["blocks"][0], got.get("late", [])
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
    rounds, cpus = 3, (None, None)
    for a in sys.argv[1:]:
        if a.startswith("--only="):
            only = set(a[len("--only="):].split(","))
        elif a.startswith("--rounds="):
            rounds = int(a[len("--rounds="):])
        elif a.startswith("--cpus="):
            cpus = tuple(int(c) for c in a[len("--cpus="):].split(","))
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
        all_blocks(binary, min(seconds, 20.0) if rounds > 1 else seconds, rounds, cpus)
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


def us_each(meter, count):
    return meter.cpu / 1e3 / max(count, 1)


def late(values):
    if not values:
        return "-"
    return "%.0f/%.0f" % (benchlib.median(values) / 1e3, benchlib.percentile(values, 99) / 1e3)


def all_blocks(binary, seconds, rounds, cpus):
    """Rounds alternate the order of the three, so that a machine that gets
    busier or quieter over the run tilts no ratio."""
    print("blocks back to back; per exchange: CPU in us, wake-ups; answer after the check"
          " character is on the wire, median/p99 in us")
    for name, text in TEXTS.items():
        limit = 1 / ((len(text) + 5) * CHAR_SECONDS)
        ratios, rates = [], []
        for r in range(rounds):
            order = ["station", "paced", "unpaced"]
            if r % 2:
                order.reverse()
            res = {}
            for who in order:
                if who == "station":
                    meter, count, stalled, clean, lates = blocks(binary, text, seconds, cpus)
                    if stalled:
                        print("  STALLED: an exchange went unanswered")
                    if not clean:
                        print("  an exchange was shown outside the receive monitor")
                else:
                    meter, count, lates = floor_blocks(text, seconds, who == "paced", cpus)
                res[who] = (meter, count, lates)
            st, pf, uf = res["station"], res["paced"], res["unpaced"]
            ratio = us_each(st[0], st[1]) / us_each(pf[0], pf[1])
            ratios.append(ratio)
            rates.append(st[1] / st[0].elapsed / limit)
            print("%-22s round %d: station %7.1f us (%.0f %% user) %4.1f wake-ups %s late, %6.1f/s"
                  " (%.2f of the line limit %.0f); paced floor %7.1f us %4.1f wake-ups %s late;"
                  " unpaced %6.1f us; station/paced %.2f"
                  % (name, r + 1, us_each(st[0], st[1]), 100 * st[0].user_share,
                     st[0].wakes / max(st[1], 1), late(st[2]),
                     st[1] / st[0].elapsed, rates[-1], limit, us_each(pf[0], pf[1]),
                     pf[0].wakes / max(pf[1], 1), late(pf[2]), us_each(uf[0], uf[1]), ratio))
        print("%-22s station/paced floor %.2f .. %.2f; exchanges %.2f .. %.2f of the line limit"
              % (name, min(ratios), max(ratios), min(rates), max(rates)))


if __name__ == "__main__":
    main()
