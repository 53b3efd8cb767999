"""What a flood costs the running station: nothing lost at full speed, keys
and signals still answered within a second, no CPU for bytes on a port not
in use. Limits on time and
CPU, so this runs alone (RUN_SERIAL): a loaded machine would stretch them."""

import os
import threading
import time
import unittest

import harness
from harness import FULL_SPEED, MESSAGES, Station
from test_hardening import (com3_wiring, flood_expect, flood_poke, idle_while_flooded_expect,
                            pty_wiring, run_cases, switched_away_poke, unused_port_expect,
                            unused_port_poke, unused_port_wiring)
from test_line_pace import shows_all_of, text

BINARY = None

CASES = [
    ("a gap-free flood keeps neither Esc nor SIGTERM out", pty_wiring, flood_poke, flood_expect),
    ("bytes on a wired port not in use cost nothing", unused_port_wiring, unused_port_poke,
     unused_port_expect),
    ("bytes on the port switched away from cost nothing", com3_wiring, switched_away_poke,
     idle_while_flooded_expect),
]


class IdleCost(unittest.TestCase):
    def test_cases(self):
        run_cases(self, BINARY, CASES)



class FullSpeed(unittest.TestCase):
    def test_a_flood_at_full_speed_loses_nothing_and_keys_come_through(self):
        with Station(BINARY) as st:
            st.wait_for_text(" MENUE ")
            st.set_baud(FULL_SPEED)
            data = text(40000)  # 3.8 s at 115200, written as fast as the pty takes it
            writer = threading.Thread(target=st.send, args=(data,))
            writer.start()
            writer.join(timeout=30)
            st.wait_until(lambda: shows_all_of(st, data), timeout=20,
                          what="all 40000 characters in the message window")

            peer_fd = st.peer_fd
            stop = threading.Event()

            def flood():
                chunk = text(4096)
                while not stop.is_set():
                    try:
                        os.write(peer_fd, chunk)
                    except BlockingIOError:
                        time.sleep(0.001)
                    except OSError:
                        return  # the station has ended

            flooder = threading.Thread(target=flood)
            flooder.start()
            try:
                time.sleep(0.5)
                t0 = time.monotonic()
                st.keys("Escape")
                st.wait_for_text("ABBRUCH ? <J>", where=MESSAGES, timeout=5)
                self.assertLess(time.monotonic() - t0, 1.0)
                st.signal(harness.signals.SIGTERM)
                self.assertEqual(st.wait_exit(timeout=3), 0)
            finally:
                stop.set()
                flooder.join()


if __name__ == "__main__":
    BINARY = harness.binary_from_argv()
    unittest.main(verbosity=2)
