"""pruefplatz-sim on its own: its command line, both ways of opening a line,
the conversation it logs, its capture, and how it ends."""

import fcntl
import os
import re
import select
import signal
import subprocess
import tempfile
import termios
import time
import tty
import unittest

import harness
from harness import DLE, ENQ, EOT, frame, wait_until

ACK0 = DLE + b"0"

SIM = None


def read_for(fd, timeout, until=None):
    got = b""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline and not (until and until in got):
        ready, _, _ = select.select([fd], [], [], 0.05)
        if ready:
            try:
                got += os.read(fd, 4096)
            except (BlockingIOError, OSError):
                break
    return got


class Program(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory(prefix="pruefplatz-sim-")
        self.procs = []

    def tearDown(self):
        for p in self.procs:
            if p.poll() is None:
                p.kill()
            p.wait()
            for f in (p.stdout, p.stderr):
                if f:
                    f.close()
        self.dir.cleanup()

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def start(self, *args, env=None):
        p = subprocess.Popen([SIM, *args], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True, env=env)
        self.procs.append(p)
        return p

    def test_mistakes_end_with_status_2_and_say_what_was_wrong(self):
        for args, said in ((["garno"], "needs a FAMILY and a LINE"),
                           (["gorna", "/dev/null"], "unknown family 'gorna'"),
                           (["kav", "/dev/null", "--terminal", "3"], "--terminal")):
            status, out, err = harness.run_plain(SIM, *args)
            self.assertEqual(status, 2, args)
            self.assertIn(said, err)
        status, out, err = harness.run_plain(SIM, "--help")
        self.assertEqual(status, 0)
        self.assertIn("pty:PATH", out)

    def test_lines_that_cannot_be_opened(self):
        plain = self.path("file")
        open(plain, "w").close()
        for line, said in ((self.path("none/tty"), "No such file or directory"),
                           (plain, "not a serial device"),
                           ("pty:" + plain, "exists and is not a symbolic link; not replaced")):
            status, _, err = harness.run_plain(SIM, "garno", line)
            self.assertEqual(status, 1, line)
            self.assertIn(said, err)
        self.assertTrue(os.path.isfile(plain))
        # A device that is not there: the serial devices that are.
        _, _, err = harness.run_plain(SIM, "garno", self.path("none/tty"))
        self.assertRegex(err, r"No such file or directory\n(Serial devices on this machine:"
                              r"(\n  /dev/\S+( +/dev/serial/by-id/\S+)?)+|There is no serial "
                              r"device on this machine\.)\n")

    def test_a_terminal_in_use_is_refused_and_left_as_it_was(self):
        shell_master, shell_slave = os.openpty()
        ready_r, ready_w = os.pipe()
        shell = os.fork()
        if shell == 0:  # a login shell's part: the terminal is its own
            try:
                os.setsid()
                fcntl.ioctl(shell_slave, termios.TIOCSCTTY, 0)
                os.write(ready_w, b"y")
                time.sleep(60)
            finally:
                os._exit(0)
        own_master, own_slave = os.openpty()
        try:
            self.assertEqual(os.read(ready_r, 1), b"y")
            shell_tty, own_tty = os.ttyname(shell_slave), os.ttyname(own_slave)
            for line, stdio, said in (
                    (shell_tty, subprocess.DEVNULL,
                     "%s: is the terminal of process %d (" % (shell_tty, shell)),
                    (own_tty, own_slave, "%s: is the simulator's own terminal" % own_tty)):
                fd = os.open(line, os.O_RDWR | os.O_NOCTTY)
                before = termios.tcgetattr(fd)
                p = subprocess.run([SIM, "garno", line], stdin=stdio, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True, timeout=10)
                self.assertEqual(p.returncode, 1, line)
                self.assertIn(said, p.stderr)
                self.assertEqual(termios.tcgetattr(fd), before)
                os.close(fd)
        finally:
            os.kill(shell, signal.SIGKILL)
            os.waitpid(shell, 0)
            for fd in (shell_master, shell_slave, own_master, own_slave, ready_r, ready_w):
                os.close(fd)

    def test_a_device_another_program_has_is_refused_by_both_programs(self):
        """Neither program takes a device that another process has open or
        has locked in the lock file serial programs share, and each names
        that process; the simulator does not take the station's device."""
        station = os.path.join(os.path.dirname(SIM), "pruefplatz")
        master, slave = os.openpty()
        device = os.ttyname(slave)
        lock = "/run/lock/LCK.." + device[len("/dev/"):].replace("/", "_")

        both = ([station, "--headless", "--com2"], [SIM, "garno"])

        def refused(said, programs=both):
            for program in programs:
                p = subprocess.run(program + [device], stdin=subprocess.DEVNULL,
                                   capture_output=True, text=True, timeout=10)
                self.assertEqual(p.returncode, 1, program)
                self.assertIn("%s: %s" % (device, said), p.stderr)

        def command(pid):
            with open("/proc/%d/comm" % pid) as f:
                return f.read().strip()

        try:
            with open(lock, "w") as f:
                f.write("%10d\n" % os.getpid())
            try:
                refused("port busy: locked by process %d (%s)"
                        % (os.getpid(), command(os.getpid())))
            finally:
                os.unlink(lock)
            holder = subprocess.Popen(["sleep", "30"], stdin=slave)
            try:
                wait_until(lambda: command(holder.pid) == "sleep", what="sleep running")
                refused("in use by process %d (sleep)" % holder.pid)
            finally:
                holder.kill()
                holder.wait()
            first = subprocess.Popen([station, "--headless", "--com2", device],
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.PIPE, text=True)
            self.procs.append(first)
            wait_until(lambda: os.path.exists(lock), what="the station's lock")
            refused("port busy: locked by process %d (pruefplatz)" % first.pid, both[1:])
            first.terminate()
            first.wait(10)
            self.assertFalse(os.path.exists(lock), "given back at the end")
        finally:
            os.close(master)
            os.close(slave)

    def test_replacing_a_link_removes_nothing_it_did_not_make(self):
        link = self.path("garno")
        os.symlink(self.path("gone"), link)  # an earlier run's: replaced
        # Files that look like a temporary name of this process's own.
        script = ('for n in new-$$ new-$$-0 new-$$-1; do echo keep > "$0.$n"; done; '
                  'exec "$1" garno "pty:$0"')
        p = subprocess.Popen(["sh", "-c", script, link, SIM], stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        self.procs.append(p)
        wait_until(lambda: os.path.realpath(link).startswith("/dev/pts/"), what="the link",
                   describe=lambda: "status %s" % p.poll())
        others = [n for n in os.listdir(self.dir.name) if n.startswith("garno.new-")]
        self.assertEqual(len(others), 3, others)
        for n in others:
            with open(self.path(n)) as f:
                self.assertEqual(f.read(), "keep\n", n)

    def test_own_pseudo_terminal_a_logged_exchange_a_capture_and_sigterm(self):
        link, capture = self.path("garno"), self.path("capture.txt")
        os.symlink(self.path("gone"), link)  # dangling, left by an earlier run: replaced
        p = self.start("garno", "pty:" + link, "--capture", capture)
        wait_until(lambda: os.path.realpath(link).startswith("/dev/pts/"), what="the link")
        fd = os.open(link, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        try:
            tty.setraw(fd)
            os.write(fd, ENQ)
            self.assertEqual(read_for(fd, 3, ACK0), ACK0)
            os.write(fd, frame(b"0018"))
            self.assertEqual(read_for(fd, 3, DLE + b"1"), DLE + b"1")
            os.write(fd, EOT)
            self.assertEqual(read_for(fd, 3, ENQ), ENQ)  # the node answers with its record
            os.write(fd, ACK0)
            record = b"01070000000300100100012000020010100000900"
            self.assertEqual(read_for(fd, 3, frame(record)), frame(record))
            os.write(fd, DLE + b"1")
            self.assertEqual(read_for(fd, 3, EOT), EOT)
            time.sleep(0.3)  # the capture ends the last run after 100 ms of quiet
        finally:
            os.close(fd)
        p.send_signal(signal.SIGTERM)
        self.assertEqual(p.wait(5), 0)
        self.assertFalse(os.path.lexists(link))
        log = p.stdout.read()
        stamp = r"\d\d:\d\d:\d\d\.\d\d\d "
        self.assertRegex(log, stamp + r"<- 0018  bon query\n")
        self.assertRegex(log, stamp + "-> " + record.decode() +
                         "  bon record, article: waiter 1, department 1, table 12, "
                         r"2 x PLU 101, 9,00\n")
        self.assertRegex(log, "ended by signal 15")
        with open(capture) as f:
            lines = [re.sub(r"^ *\d+ ", "T ", l.rstrip("\n")) for l in f if not l.startswith("#")]
        self.assertEqual(lines, [
            "T RX 05  |.|",
            "T TX 10 30  |.0|",
            "T RX 02 30 30 31 38 03 0A  |.0018..|",
            "T TX 10 31  |.1|",
            "T RX 04  |.|",
            "T TX 05  |.|",
            "T RX 10 30  |.0|",
            "T TX " + " ".join("%02X" % b for b in frame(record)) + "  |." +
            record.decode() + ".>|",
            "T RX 10 31  |.1|",
            "T TX 04  |.|",
        ])

    def test_a_log_reader_that_stops_does_not_silence_the_device(self):
        link = self.path("garno")
        out_read, out_write = os.pipe()
        fcntl.fcntl(out_read, 1031, 4096)  # F_SETPIPE_SZ: as small as it gets
        p = subprocess.Popen([SIM, "garno", "pty:" + link], stdin=subprocess.DEVNULL,
                             stdout=out_write, stderr=subprocess.DEVNULL)
        self.procs.append(p)
        os.close(out_write)
        try:
            wait_until(lambda: os.path.realpath(link).startswith("/dev/pts/"), what="the link")
            fd = os.open(link, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
            tty.setraw(fd)
            # Each exchange logs two lines: far more than the pipe holds.
            for i in range(80):
                os.write(fd, ENQ)
                self.assertEqual(read_for(fd, 3, ACK0), ACK0, "exchange %d" % i)
                os.write(fd, frame(b"0018"))
                self.assertEqual(read_for(fd, 3, DLE + b"1"), DLE + b"1")
                os.write(fd, EOT)
                self.assertEqual(read_for(fd, 3, ENQ), ENQ)
                os.write(fd, ACK0)
                if read_for(fd, 3, b"\x03").endswith(b"\x03"):
                    read_for(fd, 1, b"")  # the check after ETX
                os.write(fd, DLE + b"1")
                self.assertEqual(read_for(fd, 3, EOT), EOT)
            os.close(fd)
            p.send_signal(signal.SIGTERM)
            self.assertEqual(p.wait(5), 0)
            os.set_blocking(out_read, False)
            log = b""
            while True:
                try:
                    chunk = os.read(out_read, 65536)
                except BlockingIOError:
                    break
                if not chunk:
                    break
                log += chunk
        finally:
            os.close(out_read)
        self.assertIn(b"<- 0018  bon query\n", log)

    def test_an_unpaced_flood_is_captured_as_it_comes_in_flat_memory(self):
        link, capture = self.path("garno"), self.path("capture.txt")
        # The sanitizer build keeps freed memory back for a while (its
        # quarantine), which would count as growth here.
        env = dict(os.environ)
        env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"),
                                                     "quarantine_size_mb=0"]))
        p = self.start("garno", "pty:" + link, "--capture", capture, "--quiet", env=env)
        wait_until(lambda: os.path.realpath(link).startswith("/dev/pts/"), what="the link")
        fd = os.open(link, os.O_RDWR | os.O_NOCTTY)
        tty.setraw(fd)

        def rss_kb():
            with open("/proc/%d/status" % p.pid) as f:
                return int(next(l for l in f if l.startswith("VmRSS:")).split()[1])

        # A fixed amount, however fast the simulator takes it: a loaded
        # machine slows the flood down but must not shrink it.
        chunk = b"x" * 4096
        total = 5 << 20
        sent, first = 0, None
        try:
            while sent < total:
                _, writable, _ = select.select([], [fd], [], 10)
                self.assertTrue(writable, "the simulator stopped taking bytes after %d" % sent)
                sent += os.write(fd, chunk)
                if first is None and sent >= 1 << 20:
                    first = rss_kb()
            size_during = os.path.getsize(capture)
            last = rss_kb()
        finally:
            os.close(fd)
        p.send_signal(signal.SIGTERM)
        p.wait(5)
        self.assertGreater(size_during, sent)  # each byte takes more than one in the file
        self.assertLess(last - first, 16 * 1024, "KB grown while %d bytes came" % sent)

    def test_a_device_path_quiet_and_the_end_when_the_other_side_closes(self):
        master, slave = os.openpty()
        try:
            p = self.start("mirax", os.ttyname(slave), "--quiet")
            os.close(slave)
            slave = None
            # The simulator has the device once it is raw (the master sees
            # the slave's settings).
            wait_until(lambda: not termios.tcgetattr(master)[3] & termios.ICANON,
                       what="the device set raw")
            os.write(master, b"E")
            self.assertEqual(read_for(master, 3, b"0020"), b"00100501230020")
            os.write(master, b"CYZ")
            self.assertEqual(read_for(master, 3, b"R"), b"R")
        finally:
            os.close(master)
            if slave is not None:
                os.close(slave)
        self.assertEqual(p.wait(5), 0)
        self.assertEqual(p.stdout.read(), "")


if __name__ == "__main__":
    SIM = os.path.join(os.path.dirname(harness.binary_from_argv()), "pruefplatz-sim")
    unittest.main(verbosity=2)
