"""--capture FILE: every byte of a known exchange in both directions, one
line per run of bytes in one direction, compared line by line with the
milliseconds left out."""

import os
import re
import tempfile
import time
import unittest

import harness
from harness import DLE, ENQ, EOT, MENU, MESSAGES, Station

BINARY = None


class Capture(unittest.TestCase):
    def test_a_known_exchange_line_by_line(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "line.txt")
            with Station(BINARY, ["--capture", path]) as st:
                st.wait_for_text("PC-COM:            2", where=MENU)
                st.send(ENQ)  # the first bid only selects the block protocol
                st.wait_for_text(" 05", where=MESSAGES)
                time.sleep(0.3)  # a pause on the line: the next byte begins a new line
                st.lsv2_call(b"0019")
                st.wait_for_text("Keine Bonierungen", where=MESSAGES)
                st.keys("Down", "Down", "Down", "Enter")  # VERSION-Anfragen
                self.assertEqual(st.lsv2_take(), b"0005130001")
                st.keys("Escape", "j")
                self.assertEqual(st.wait_exit(), 0)
            with open(path) as f:
                text = f.read().splitlines()
        self.assertTrue(text[0].startswith("# "), text[0])
        times = [int(l.split()[0]) for l in text[1:]]
        self.assertEqual(times, sorted(times))
        self.assertEqual([re.sub(r"^ *\d+ ", "", l) for l in text[1:]], [
            "COM2 RX 05  |.|",
            "COM2 RX 05  |.|",
            "COM2 TX 10 30  |.0|",
            "COM2 RX 02 30 30 31 39 03 0B  |.0019..|",
            "COM2 TX 10 31  |.1|",
            "COM2 RX 04  |.|",
            "COM2 TX 05  |.|",
            "COM2 RX 10 30  |.0|",
            "COM2 TX 02 30 30 30 35 31 33 30 30 30 31 03 05  |.0005130001..|",
            "COM2 RX 10 31  |.1|",
            "COM2 TX 04  |.|",
        ])

    def test_a_file_that_cannot_be_written_stops_the_station_at_once(self):
        status, _, err = harness.run_plain(BINARY, "--capture", "/nonexistent/dir/line.txt")
        self.assertEqual(status, 1)
        self.assertIn("--capture /nonexistent/dir/line.txt: No such file or directory", err)


if __name__ == "__main__":
    BINARY = harness.binary_from_argv()
    unittest.main(verbosity=2)
