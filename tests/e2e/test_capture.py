"""--capture FILE: every byte of a known exchange in both directions, one
line per run of bytes in one direction, compared line by line with the
milliseconds left out."""

import fcntl
import os
import re
import stat
import tempfile
import threading
import time
import unittest

import harness
from harness import DLE, ENQ, EOT, MENU, MESSAGES, Station

BINARY = None

F_SETPIPE_SZ = 1031


def stalled_reader(path):
    """A FIFO at `path` with a reader that holds it open and never reads,
    its buffer as small as the kernel allows."""
    os.mkfifo(path)
    fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
    fcntl.fcntl(fd, F_SETPIPE_SZ, 4096)
    return fd


def read_all(fd):
    got = b""
    while True:
        try:
            chunk = os.read(fd, 65536)
        except BlockingIOError:
            return got
        if not chunk:
            return got
        got += chunk


def received_text(capture):
    """The received bytes of a text capture's complete lines, joined."""
    lines = capture.decode(errors="replace").split("\n")[:-1]
    return "".join(l.rsplit("|", 2)[1] for l in lines if " RX " in l and l[0] != "#")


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
                st.go_to("VERSION-Anfragen")
                st.keys("Enter")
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

    def test_a_fifo_nobody_opened_and_a_full_device(self):
        with tempfile.TemporaryDirectory() as d:
            fifo = os.path.join(d, "fifo")
            os.mkfifo(fifo)
            for option in ("--capture", "--sim-log"):
                status, _, err = harness.run_plain(BINARY, option, fifo, timeout=5)
                self.assertEqual(status, 1, option)
                self.assertIn(option + " " + fifo + ": a FIFO that nobody reads", err)
        with Station(BINARY, ["--capture", "/dev/full"]) as st:
            st.wait_for_text("PC-COM:            2", where=MENU)
            st.send(ENQ)
            st.wait_for_text(" 05", where=MESSAGES)
            st.lsv2_call(b"0019")
            st.wait_for_text("Keine Bonierungen", where=MESSAGES)
            st.keys("Escape", "j")
            self.assertEqual(st.wait_exit(), 0)

    def test_a_reader_that_stops_holds_nothing_up(self):
        with tempfile.TemporaryDirectory() as d:
            fifo = os.path.join(d, "fifo")
            reader = stalled_reader(fifo)
            try:
                with Station(BINARY, ["--capture", fifo]) as st:
                    st.wait_for_text("PC-COM:            2", where=MENU)
                    # Far more capture text than the FIFO holds.
                    st.send(b"x" * 2000 + b"END")
                    st.wait_for_text("xxEND")
                    time.sleep(0.3)  # a pause: the first run's lines are due
                    st.send(b"y" * 2000 + b"TWO")
                    st.wait_for_text("yyTWO")
                    st.keys("Escape")
                    st.wait_for_text("ABBRUCH ? <J>", where=MESSAGES, timeout=2)
                    got = [b""]  # the reader comes back and gets all that was kept

                    def read_to_end():
                        got[0] += read_all(reader)
                        # A pause the station saw (a loaded machine) may
                        # end a run anywhere, so the runs are joined.
                        return received_text(got[0]).endswith("TWO")
                    harness.wait_until(read_to_end, what="the capture's last line")
                    st.keys("j")
                    self.assertEqual(st.wait_exit(), 0)
            finally:
                os.close(reader)
        first = got[0].decode().splitlines()[0]
        self.assertTrue(first.startswith("# line capture"), first)
        self.assertEqual(received_text(got[0]), "x" * 2000 + "END" + "y" * 2000 + "TWO")

    def test_a_stream_without_pauses_reaches_the_file_while_it_lasts(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "line.txt")
            with Station(BINARY, ["--capture", path]) as st:
                st.wait_for_text("PC-COM:            2", where=MENU)
                st.set_baud(harness.FULL_SPEED)
                sender = threading.Thread(target=st.send, args=(b"x" * 40000 + b"END",))
                sender.start()  # about 3.5 s on the line, without a pause
                try:
                    def captured():
                        with open(path) as f:
                            return sum(1 for l in f if " RX " in l and l[0] != "#") >= 20
                    harness.wait_until(captured, timeout=3, what="capture lines during the stream")
                    self.assertNotIn("xEND", st.text())  # the stream still goes on
                finally:
                    sender.join()
                st.wait_for_text("xEND")
                st.keys("Escape", "j")
                self.assertEqual(st.wait_exit(), 0)
            with open(path) as f:
                runs = [l.rsplit("|", 2)[1] for l in f if " RX " in l and l[0] != "#"]
        self.assertLessEqual(max(len(r) for r in runs), 64)
        self.assertEqual("".join(runs), "x" * 40000 + "END")


if __name__ == "__main__":
    BINARY = harness.binary_from_argv()
    unittest.main(verbosity=2)
