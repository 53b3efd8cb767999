"""The station without a terminal: it runs the line, draws nothing and ends
on a stop signal like "J"."""

import os
import select
import signal
import subprocess
import tempfile
import termios
import time
import tty
import unittest

import harness
from harness import DLE, ENQ, wait_until

BINARY = None


def read_for(fd, timeout):
    got = b""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.05)
        if ready:
            got += os.read(fd, 4096)
    return got


class Headless(unittest.TestCase):
    def test_answers_the_line_and_ends_on_a_stop_signal(self):
        for sig in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=sig.name), tempfile.TemporaryDirectory() as tmp:
                link = os.path.join(tmp, "com2")
                p = subprocess.Popen([BINARY, "--headless", "--com2", "pty:" + link],
                                     stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE)
                try:
                    wait_until(lambda: os.path.islink(link), what="the COM2 link")
                    fd = os.open(link, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
                    try:
                        tty.setraw(fd, termios.TCSANOW)
                        # The first bid chooses the block protocol; the next is answered.
                        os.write(fd, ENQ)
                        read_for(fd, 0.3)
                        os.write(fd, ENQ)
                        self.assertEqual(read_for(fd, 0.5), DLE + b"0")
                    finally:
                        os.close(fd)
                    p.send_signal(sig)
                    out, err = p.communicate(timeout=5)
                finally:
                    if p.poll() is None:
                        p.kill()
                        p.communicate()
                self.assertEqual(p.returncode, 0, err)
                self.assertEqual(out, b"")  # nothing drawn
                self.assertFalse(os.path.lexists(link))


if __name__ == "__main__":
    BINARY = harness.binary_from_argv()
    unittest.main()
