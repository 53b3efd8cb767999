"""--com2 rfc2217:HOST:PORT to a server on 127.0.0.1 that breaks the
protocol without end and reads nothing. The station neither grows nor
stops answering: its memory stays small, it spends little CPU on the
server, a key moves the menu, and Esc J ends it at once. Limits on CPU, so
this runs alone."""

import os
import select
import socket
import threading
import time
import unittest

import harness
from harness import MENU, Station
from test_hardening import cpu_seconds

BINARY = None

IAC, SB, DO, DONT, WILL, WONT = 255, 250, 253, 254, 251, 252
COM_PORT = 44

# RSS the station may reach; it starts at a few MB.
MOST_RSS_KB = 64 * 1024
# CPU seconds in the 3 s the test watches; a station that follows the server
# as fast as it sends takes all 3.
MOST_CPU = 0.75


def every_option():
    return bytes(b for verb in (DO, WILL, DONT, WONT) for option in range(256)
                 for b in (IAC, verb, option))


class Hostile:
    """Listens on 127.0.0.1 and writes `again` over and over into every
    connection it takes, as fast as the connection takes it; reads nothing.
    The first connection is left quiet for a second: the station is to be
    running when it starts."""

    def __init__(self, again):
        self.block = again * max(1, 65536 // len(again))
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(4)
        self.port = self.listener.getsockname()[1]
        self.connections = []
        self.start = None
        self.done = threading.Event()
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        while not self.done.is_set():
            _, writable, _ = select.select([], self.connections, [], 0.02)
            if select.select([self.listener], [], [], 0)[0]:
                conn, _ = self.listener.accept()
                conn.setblocking(False)
                self.connections.append(conn)
                if self.start is None:
                    self.start = time.monotonic() + 1.0
            if self.start is None or time.monotonic() < self.start:
                continue
            for conn in writable:
                try:
                    conn.send(self.block)
                except BlockingIOError:
                    pass
                except OSError:
                    self.connections.remove(conn)
                    conn.close()

    def stop(self):
        self.done.set()
        self.thread.join(timeout=5)
        for conn in self.connections:
            conn.close()
        self.listener.close()


def rss_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


CASES = [
    # name, what the server sends over and over
    ("every option offered and withdrawn", every_option()),
    ("a modem state notice that never ends", bytes([IAC, SB, COM_PORT, 107]) + b"x" * 4096),
    ("no-operations without end", bytes([IAC, 241])),
    ("refusals that need no answer, without end", bytes([IAC, DONT, 24, IAC, WONT, 24])),
]


class HostileServer(unittest.TestCase):
    def test_cases(self):
        for name, again in CASES:
            with self.subTest(name):
                server = Hostile(again)
                self.addCleanup(server.stop)
                with Station(BINARY, ["--com2", "rfc2217:127.0.0.1:%d" % server.port],
                             com2=False) as st:
                    st.wait_for_text("PC-COM:            2", where=MENU, timeout=15)
                    pid = st.pid()
                    cpu = cpu_seconds(pid)
                    most = 0
                    for _ in range(30):  # 3 s of the server's worst
                        most = max(most, rss_kb(pid))
                        time.sleep(0.1)
                    self.assertLess(most, MOST_RSS_KB, "RSS in KB")
                    self.assertLess(cpu_seconds(pid) - cpu, MOST_CPU, "CPU seconds in 3 s")
                    # A key is still taken, and Esc J ends the program.
                    before = st.highlighted_line()
                    st.keys("Down")
                    st.wait_until(lambda: st.highlighted_line() != before, timeout=3,
                                  what="the highlight to move")
                    start = time.monotonic()
                    st.keys("Escape", "j")
                    self.assertEqual(st.wait_exit(timeout=3), 0)
                    self.assertLess(time.monotonic() - start, 3)
                server.stop()


if __name__ == "__main__":
    BINARY = harness.binary_from_argv()
    unittest.main(verbosity=2)
