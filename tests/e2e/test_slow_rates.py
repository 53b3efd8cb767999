"""At the slowest rates a key typed while the station sends costs no CPU:
the station sleeps until its transmitter is free, the key waiting, and
takes the key after the block."""

import os
import time
import unittest

import harness
from harness import DLE, ENQ, ETX, MENU, MESSAGES, STX, Station

BINARY = None

# Share of one core the station may use while it sends with a key waiting.
CPU_LIMIT = 0.05


def cpu_ns(pid):
    """CPU time the process has used, in nanoseconds (scheduler accounting,
    finer than the clock ticks of /proc/PID/stat)."""
    with open("/proc/%d/schedstat" % pid) as f:
        return int(f.read().split()[0])


def select_blocks(st):
    """The first ENQ only selects the block protocol; it shows as " 05"."""
    st.send(ENQ)
    st.wait_for_text(" 05", where=MESSAGES)


def query_bons(st):
    """The station sends the bon query "0018" once; returns once the STX of
    its block is here. A quiet line takes its first character at once, so
    the wait at rate 1 is one character time for the peer's "0"."""
    st.go_to("GARNO 4 TISCH-BONS", "BON-Anfragen")
    st.keys("Enter")
    st.recv_until(ENQ, timeout=10)
    st.send(DLE + b"0")
    st.recv_until(STX, timeout=20)


CASES = [
    # "Baud Rate", the longest time the station is watched while it sends
    (1, 2.0),  # a character takes about 5.7 s
    (50, 2.0),  # the block's six characters after the STX take 1.2 s
]


class SlowRates(unittest.TestCase):
    def test_a_key_waiting_while_the_station_sends_costs_no_cpu(self):
        for rate, longest in CASES:
            with self.subTest(rate=rate), Station(BINARY) as st:
                st.wait_for_text(" MENUE ")
                select_blocks(st)
                st.set_baud(rate)
                query_bons(st)
                pid = st.pid()
                st.keys("Up")  # waits until the block is out
                start_cpu, start = cpu_ns(pid), time.monotonic()
                try:
                    got = st.recv_until(ETX, timeout=longest)
                except TimeoutError:
                    got = None
                used = (cpu_ns(pid) - start_cpu) / 1e9
                took = time.monotonic() - start
                self.assertGreater(took, 0.3, "the watch was too short to tell: %r" % got)
                self.assertLess(used / took, CPU_LIMIT,
                                "%.3f s of CPU in %.3f s at rate %d" % (used, took, rate))


if __name__ == "__main__":
    BINARY = harness.binary_from_argv()
    unittest.main(verbosity=2)
