"""--comN rfc2217:HOST:PORT and tcp:HOST:PORT against a real ser2net on
127.0.0.1, started by the test with a configuration it writes. The server's
serial side is one end of a pseudo-terminal pair: the simulator, or a raw
peer of the test's, holds the other end."""

import os
import shutil
import signal
import socket
import subprocess
import tempfile
import termios
import time
import tty
import unittest

import harness
from harness import MENU, MESSAGES, Station, speed, wait_until

BINARY = None
SIM = None
SER2NET = shutil.which("ser2net") or "/usr/sbin/ser2net"

# The server's own settings when a connection opens its port: what the
# raw stream runs at, and what COM-PORT-CONTROL must change.
SERVER_DEFAULT = "4800n81"
FIRST_RECORD = "Kell  1 Pr.1 Ti   12  2*PLU     101 Su:     9,00"
TIMEOUT = 15.0


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def listening(port):
    """A socket listens on 127.0.0.1:port (read from /proc: connecting to
    find out would make the server open its serial port)."""
    want = "0100007F:%04X" % port
    with open("/proc/net/tcp") as f:
        return any(l.split()[1] == want and l.split()[3] == "0A" for l in f.readlines()[1:])


def set_speed(path, rate):
    fd = os.open(path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    try:
        t = termios.tcgetattr(fd)
        t[4] = t[5] = rate
        termios.tcsetattr(fd, termios.TCSANOW, t)
    finally:
        os.close(fd)


class Ser2net:
    """ser2net serving `device` on 127.0.0.1: COM-PORT-CONTROL on
    `self.rfc2217`, the raw stream on `self.raw` (one of them at a time)."""

    def __init__(self, directory, device):
        self.dir = directory
        self.device = device
        self.rfc2217, self.raw = free_port(), free_port()
        self.config = os.path.join(directory, "ser2net.yaml")
        with open(self.config, "w") as f:
            for name, accepter in (("rfc2217", "telnet(rfc2217),tcp,127.0.0.1,%d" % self.rfc2217),
                                   ("raw", "tcp,127.0.0.1,%d" % self.raw)):
                f.write("connection: &%s\n" % name)
                f.write("  accepter: %s\n" % accepter)
                f.write("  connector: serialdev,%s,%s,local\n" % (device, SERVER_DEFAULT))
                f.write("  options:\n    kickolduser: true\n")
        self.proc = None

    def start(self):
        log = open(os.path.join(self.dir, "ser2net.log"), "ab")
        # In the foreground, no lock files, the pid file in the test's own
        # directory: nothing outside it is touched.
        self.proc = subprocess.Popen(
            [SER2NET, "-n", "-u", "-c", self.config, "-P", os.path.join(self.dir, "ser2net.pid")],
            stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        log.close()
        wait_until(lambda: listening(self.rfc2217) and listening(self.raw), timeout=TIMEOUT,
                   what="ser2net to listen")

    def kill(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(timeout=5)
        self.proc = None


class Bench(unittest.TestCase):
    """A temporary directory, ser2net, and whatever a test puts on the
    server's serial side; all of it ended after the test."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="pruefplatz-ser2net-")
        self.sim = None
        self.addCleanup(shutil.rmtree, self.dir, True)

    def start_sim(self):
        """The simulated GARNO 4 node on a pseudo-terminal linked at
        <dir>/garno, the device ser2net serves."""
        self.sim_log = os.path.join(self.dir, "sim.log")
        link = os.path.join(self.dir, "garno")
        with open(self.sim_log, "w") as log:
            self.sim = subprocess.Popen([SIM, "garno", "pty:" + link], stdin=subprocess.DEVNULL,
                                        stdout=log, stderr=subprocess.STDOUT)
        self.addCleanup(self.stop_sim)
        wait_until(lambda: os.path.islink(link), what="the simulator's link")
        return link

    def stop_sim(self):
        if self.sim.poll() is None:
            self.sim.terminate()
            self.sim.wait(timeout=5)

    def sim_logged(self, part):
        with open(self.sim_log) as f:
            return [l for l in f.read().splitlines() if part in l]

    def server(self, device):
        s = Ser2net(self.dir, device)
        s.start()
        self.addCleanup(s.kill)
        return s

    def station(self, port):
        self.capture = os.path.join(self.dir, "capture.txt")
        st = Station(BINARY, ["--com2", port, "--capture", self.capture], com2=False)
        st.start()
        self.addCleanup(st.stop)
        st.wait_for_text("PC-COM:            2", where=MENU)
        return st

    def captured(self, direction):
        """Every byte the capture holds in one direction, in order."""
        data = bytearray()
        try:
            with open(self.capture) as f:
                lines = f.read().splitlines()
        except OSError:
            return bytes(data)
        for line in lines:
            fields = line.split("|")[0].split()
            if len(fields) >= 3 and fields[1] == "COM2" and fields[2] == direction:
                data += bytes(int(h, 16) for h in fields[3:])
        return bytes(data)

    def open_garno(self, st):
        """From the top menu: GARNO 4 TISCH-BONS."""
        st.go_to("GARNO 4 TISCH-BONS", "GARNO 4")

    def bon_query(self, st):
        """From the top menu: GARNO 4 TISCH-BONS, BON-Anfragen."""
        st.go_to("GARNO 4 TISCH-BONS", "BON-Anfragen")
        st.keys("Enter")


class ComPortControl(Bench):
    def test_bon_query_rate_and_a_server_restart(self):
        device = self.start_sim()
        server = self.server(device)
        st = self.station("rfc2217:127.0.0.1:%d" % server.rfc2217)

        # The station's start (9600 baud, 2 stop bits) replaced the server's own.
        wait_until(lambda: speed(device) == termios.B9600, timeout=TIMEOUT,
                   what="9600 baud on the server's port")
        self.bon_query(st)
        st.wait_for_text(FIRST_RECORD, timeout=TIMEOUT, where=MESSAGES)
        self.assertEqual(len(self.sim_logged("<- 0018")), 1)

        st.keys("Escape")
        st.set_baud(19200)
        wait_until(lambda: speed(device) == termios.B19200, timeout=TIMEOUT,
                   what="19200 baud on the server's port")

        # The server dies, the port's rate is changed behind the station's
        # back, and a new server comes up at its own default. The screen goes
        # on meanwhile.
        server.kill()
        set_speed(device, termios.B1200)
        st.keys("Home")
        self.open_garno(st)
        server.start()
        # Reconnected (about once a second) and the settings sent again.
        wait_until(lambda: speed(device) == termios.B19200, timeout=TIMEOUT,
                   what="19200 baud again after the restart")
        st.go_to("BON-Anfragen")
        st.keys("Enter")
        wait_until(lambda: len(self.sim_logged("<- 0018")) == 2, timeout=TIMEOUT,
                   what="the second bon query at the node")
        # The node's second record arrived whole: the station acknowledged it.
        wait_until(lambda: self.captured("TX").count(b"\x10\x31") >= 2, timeout=TIMEOUT,
                   what="the second record acknowledged",
                   describe=lambda: "\n".join(self.sim_logged("")))
        st.keys("Escape", "Escape", "j")
        self.assertEqual(st.wait_exit(), 0)

    def test_every_byte_value_from_the_device_is_data(self):
        master, slave = os.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        tty.setraw(slave)
        server = self.server(os.ttyname(slave))
        st = self.station("rfc2217:127.0.0.1:%d" % server.rfc2217)
        wait_until(lambda: speed(os.ttyname(slave)) == termios.B9600, timeout=TIMEOUT,
                   what="the station's settings on the server's port")
        # Every value, and the Telnet commands spelt out as data.
        data = bytes(range(256)) + bytes([255, 255, 255, 250, 44, 1, 255, 240, 255, 253, 44])
        os.write(master, data)
        wait_until(lambda: len(self.captured("RX")) >= len(data), timeout=TIMEOUT,
                   what="all bytes at the station",
                   describe=lambda: self.captured("RX").hex(" "))
        self.assertEqual(self.captured("RX"), data)
        self.assertTrue(st.alive())


class RawTcp(Bench):
    def test_bon_query_without_settings(self):
        device = self.start_sim()
        server = self.server(device)
        set_speed(device, termios.B1200)
        st = self.station("tcp:127.0.0.1:%d" % server.raw)
        # The port runs at the server's own rate; the station's changes stay here.
        wait_until(lambda: speed(device) == termios.B4800, timeout=TIMEOUT,
                   what="the server's own rate")
        self.bon_query(st)
        st.wait_for_text(FIRST_RECORD, timeout=TIMEOUT, where=MESSAGES)
        st.keys("Escape")
        st.set_baud(19200)
        time.sleep(1.0)
        self.assertEqual(speed(device), termios.B4800)

        # A server restart: the stream comes back by itself.
        server.kill()
        time.sleep(0.3)
        server.start()
        st.keys("Home")
        self.bon_query(st)
        wait_until(lambda: len(self.sim_logged("<- 0018")) == 2, timeout=TIMEOUT,
                   what="the second bon query at the node")


class Errors(unittest.TestCase):
    def test_an_unreachable_server_stops_the_program_before_the_screen(self):
        port = free_port()  # nothing listens there
        for kind in ("rfc2217", "tcp"):
            value = "%s:127.0.0.1:%d" % (kind, port)
            status, out, err = harness.run_plain(BINARY, "--com2", value)
            self.assertEqual(status, 1, err)
            self.assertEqual(out, "")
            self.assertIn("COM2: %s: connection refused" % value, err)
        for value in ("tcp:127.0.0.1", "rfc2217:127.0.0.1:70000", "tcp::7000"):
            status, _, err = harness.run_plain(BINARY, "--com2", value)
            self.assertEqual(status, 2, value)
            self.assertIn("needs HOST:PORT", err)


if __name__ == "__main__":
    BINARY = harness.binary_from_argv()
    SIM = os.path.join(os.path.dirname(BINARY), "pruefplatz-sim")
    unittest.main(verbosity=2)
