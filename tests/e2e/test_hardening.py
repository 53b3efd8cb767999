"""Nothing from outside freezes, hijacks or breaks the running station.

Each running case has one shape: the wiring it starts with, what is done to
it while it runs, and what must hold afterwards. Ctrl-Z runs under a shell
of the test's own, with job control. The command line cases are a table of
arguments and the exact error."""

import contextlib
import fcntl
import os
import re
import select
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time
import tty
import unittest

import harness
from harness import DLE, ENQ, EOT, MESSAGES, Station, frame, run_plain

BINARY = None


def openpty_raw():
    master, slave = os.openpty()
    tty.setraw(slave, termios.TCSANOW)
    return master, slave


def holds(st, device):
    """The station has the device open."""
    fds = "/proc/%d/fd" % st.pid()
    try:
        return any(os.path.realpath(os.path.join(fds, fd)) == device for fd in os.listdir(fds))
    except OSError:
        return False


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def settings(fd):
    return termios.tcgetattr(fd)


class Context:
    """Fixtures of one case, released at its end."""

    def __init__(self, test):
        self.test = test
        self.stack = contextlib.ExitStack()
        self.dir = self.stack.enter_context(_tempdir())

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stack.close()
        return False

    def path(self, name):
        return os.path.join(self.dir, name)

    def pty(self):
        master, slave = openpty_raw()
        self.stack.callback(_close_quietly, master)
        self.stack.callback(_close_quietly, slave)
        return master, slave, os.ttyname(slave)

    def terminal_in_use(self):
        """A pseudo-terminal that a process has as its controlling terminal,
        as a login shell or a terminal window has."""
        master, slave, name = self.pty()
        proc = subprocess.Popen(["sleep", "60"], preexec_fn=lambda: os.login_tty(slave),
                                stdin=subprocess.DEVNULL, close_fds=True, pass_fds=(slave,))
        self.stack.callback(lambda: (proc.kill(), proc.wait()))
        return master, slave, name


def _tempdir():
    return tempfile.TemporaryDirectory(prefix="pruefplatz-hard-")


def _close_quietly(fd):
    try:
        os.close(fd)
    except OSError:
        pass


def ended_cleanly(t, st, link=None):
    t.assertEqual(st.wait_exit(), 0, st.text())
    st.wait_for_text("speed")
    t.assertEqual(st.pane_flag("alternate_on"), "0")
    words = st.text().split()
    for flag in ("icanon", "echo", "isig", "ixon"):
        t.assertIn(flag, words)
    if link:
        t.assertFalse(os.path.lexists(link), "link left behind")


# -- the running cases ---------------------------------------------------------


def stale_link_wiring(ctx):
    master, slave, name = ctx.pty()
    ctx.link = ctx.path("ttyUSB0")
    os.symlink(name, ctx.link)
    ctx.first = (master, slave, name)
    return dict(com2=False, args=["--com2", ctx.link])


def stale_link_poke(st, ctx):
    master, slave, name = ctx.first
    os.write(master, b"EINS")
    st.wait_for_text("EINS", where=MESSAGES)
    os.close(master)  # the program at the other end is killed
    os.close(slave)
    st.wait_until(lambda: not holds(st, name), what="the device to be let go")
    # Whatever gets that terminal next: here a login on a new one.
    ctx.login_master, _, ctx.login = ctx.terminal_in_use()
    ctx.before = settings(ctx.login_master)
    os.unlink(ctx.link)
    os.symlink(ctx.login, ctx.link)
    time.sleep(2.5)  # two reopen tries at least
    os.write(ctx.login_master, b"GETIPPT")


def stale_link_expect(t, st, ctx):
    # A free one at the path next: once what is typed there shows, the
    # station has had its chances at the terminal in use.
    master, _, free = ctx.pty()
    os.unlink(ctx.link)
    os.symlink(free, ctx.link)
    st.wait_until(lambda: holds(st, free), what="the free terminal to be taken")
    os.write(master, b"FREI")
    st.wait_for_text("FREI", where=MESSAGES)
    t.assertFalse(holds(st, ctx.login), "the station took a terminal in use")
    t.assertEqual(settings(ctx.login_master), ctx.before)
    t.assertNotIn("GETIPPT", st.region(*MESSAGES))
    os.set_blocking(ctx.login_master, False)
    with t.assertRaises(BlockingIOError):  # nothing was sent into it
        os.read(ctx.login_master, 100)
    t.assertTrue(st.alive())


def pty_wiring(ctx):
    return {}


def ctrl_s_poke(st, ctx):
    st.set_baud(harness.FULL_SPEED)  # the lines below in time at the line's rate
    st.keys("C-s")
    # Enough drawing to fill what the terminal buffers.
    for i in range(150):
        st.send(b"ZEILE %03d ---------------------------------------------\r\n" % i)
        time.sleep(0.01)
    block_protocol(st)


def ctrl_s_expect(t, st, ctx):
    st.send(ENQ)
    t.assertEqual(st.recv_until(DLE + b"0", timeout=2), DLE + b"0")
    st.send(frame(b"0019"))
    t.assertEqual(st.recv_until(DLE + b"1", timeout=2), DLE + b"1")
    st.send(EOT)
    st.signal(signal.SIGTERM)
    t.assertEqual(st.wait_exit(timeout=3), 0)


def device_and_link_wiring(ctx):
    _, slave, ctx.device = ctx.pty()
    ctx.device_fd = slave
    termios_before = settings(slave)
    termios_before[3] |= termios.ICANON | termios.ECHO  # cooked, as a device is found
    termios.tcsetattr(slave, termios.TCSANOW, termios_before)
    ctx.before = settings(slave)
    ctx.link = ctx.path("com3")
    return dict(keep_pane=True, args=["--com1", ctx.device, "--com3", "pty:" + ctx.link])


def signal_poke(sig):
    def poke(st, ctx):
        st.wait_until(lambda: holds(st, ctx.device), what="the device to be taken")
        t = settings(ctx.device_fd)
        assert t != ctx.before, "the device was not set raw"
        st.signal(sig)
    return poke


def ended_cleanly_expect(t, st, ctx):
    ended_cleanly(t, st, ctx.link)
    t.assertEqual(settings(ctx.device_fd), ctx.before, "device settings not restored")


def narrow_poke(st, ctx):
    st.resize(30, 20)


def notice_wraps_expect(t, st, ctx):
    st.wait_for_text("zu klein")
    lines = [line.rstrip() for line in st.screen() if line.strip()]
    t.assertTrue(all(len(line) <= 30 for line in lines), lines)
    t.assertEqual(" ".join(lines),
                  "Das Terminal ist zu klein: 80 x 50 Zeichen n\u00f6tig, jetzt 30 x 20.")


class Flood:
    """Bytes into a line end with no gap, as fast as it takes them: yes(1)
    writing into it, until stopped."""

    def __init__(self, fd):
        self.proc = subprocess.Popen(["yes", "FLUT"], stdout=fd, stderr=subprocess.DEVNULL)

    def stop(self):
        self.proc.kill()
        self.proc.wait()


def full_speed_poke(st, ctx):
    st.set_baud(harness.FULL_SPEED)


def flood_poke(st, ctx):
    full_speed_poke(st, ctx)
    ctx.flood = Flood(st.peer_fd)
    st.wait_for_text("FLUT")  # the flood under way


def flood_expect(t, st, ctx):
    try:
        start = time.monotonic()
        st.keys("Escape")
        st.wait_for_text("ABBRUCH", timeout=1.0)  # Esc in the top menu asks to end
        t.assertLess(time.monotonic() - start, 1.0)
        start = time.monotonic()
        st.signal(signal.SIGTERM)
        t.assertEqual(st.wait_exit(timeout=1.0), 0)
        t.assertLess(time.monotonic() - start, 1.0)
    finally:
        ctx.flood.stop()  # before the station's end closes the link


def unused_port_wiring(ctx):
    ctx.com1 = ctx.path("com1")
    return dict(args=["--com1", "pty:" + ctx.com1])


def unused_port_poke(st, ctx):
    harness.wait_until(lambda: os.path.islink(ctx.com1), what="the COM1 link")
    fd = os.open(ctx.com1, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    ctx.stack.callback(_close_quietly, fd)
    tty.setraw(fd, termios.TCSANOW)
    ctx.flood = Flood(fd)  # COM1 is wired, COM2 is the port in use
    ctx.stack.callback(ctx.flood.stop)
    time.sleep(0.5)


def com3_wiring(ctx):
    return dict(args=["--com3", "pty:" + ctx.path("com3")])


def switched_away_poke(st, ctx):
    ctx.flood = Flood(st.peer_fd)
    time.sleep(0.5)
    st.keys("Home", "Right")  # PC-COM from 2 to 3; the peer on COM2 goes on sending
    st.wait_for_text("PC-COM:            3", where=harness.MENU)
    time.sleep(0.5)


def idle_while_flooded_expect(t, st, ctx):
    try:
        pid = st.pid()
        before = cpu_seconds(pid)
        time.sleep(2.0)
        t.assertLess(cpu_seconds(pid) - before, 0.1, "CPU seconds in 2 s")
    finally:
        ctx.flood.stop()


def block_protocol(st):
    """The first ENQ on COM2 selects the block protocol and is not answered."""
    st.send(ENQ)
    st.wait_for_text(" 05", where=MESSAGES)


def unused_port_expect(t, st, ctx):
    pid = st.pid()
    before = cpu_seconds(pid)
    time.sleep(2.0)
    t.assertLess(cpu_seconds(pid) - before, 0.1, "CPU seconds in 2 s")
    block_protocol(st)  # COM2 is served meanwhile
    st.lsv2_call(b"0019")


def long_block_expect(t, st, ctx):
    block_protocol(st)
    st.lsv2_call(b"A" * 1995)  # written in one piece, acknowledged


# The cases with a limit on time or CPU are in test_idle_cost.py, which runs
# alone.
RUNNING = [
    # name, wiring (station arguments), poke (done while it runs), expect
    ("stale link now leading to a terminal in use", stale_link_wiring, stale_link_poke,
     stale_link_expect),
    ("Ctrl-S stops nothing", pty_wiring, ctrl_s_poke, ctrl_s_expect),
    ("the too-small notice wraps", pty_wiring, narrow_poke, notice_wraps_expect),
    ("a block of 1995 characters in one piece is acknowledged", pty_wiring, full_speed_poke,
     long_block_expect),
    ("SIGQUIT ends cleanly", device_and_link_wiring, signal_poke(signal.SIGQUIT),
     ended_cleanly_expect),
    ("SIGUSR1 ends cleanly", device_and_link_wiring, signal_poke(signal.SIGUSR1),
     ended_cleanly_expect),
    ("SIGRTMIN+3 ends cleanly", device_and_link_wiring, signal_poke(signal.SIGRTMIN + 3),
     ended_cleanly_expect),
]


def run_cases(test, binary, cases):
    for name, wiring, poke, expect in cases:
        with test.subTest(name), Context(test) as ctx:
            with Station(binary, **wiring(ctx)) as st:
                st.wait_for_text(" MENUE ")
                poke(st, ctx)
                expect(test, st, ctx)


class Running(unittest.TestCase):
    def test_cases(self):
        run_cases(self, BINARY, RUNNING)


# -- job control -------------------------------------------------------------------

# A shell for one job, run as its own process: a new session whose
# controlling terminal is the given pseudo-terminal, the station the
# foreground process group in it. (In tmux the pane's process group is
# orphaned, and the kernel discards Ctrl-Z there.) It says on stdout when
# the job stops and when it exits; a line on stdin puts a stopped job back
# in the foreground and continues it.
JOB_SHELL = r"""
import os, signal, sys, time
terminal, argv = sys.argv[1], sys.argv[2:]
os.setsid()
fd = os.open(terminal, os.O_RDWR)  # the session's controlling terminal
signal.signal(signal.SIGTTOU, signal.SIG_IGN)
pid = os.fork()
if pid == 0:
    os.setpgid(0, 0)
    while os.tcgetpgrp(fd) != os.getpid():
        time.sleep(0.01)
    for sig in (signal.SIGTTOU, signal.SIGPIPE, signal.SIGXFSZ):
        signal.signal(sig, signal.SIG_DFL)
    for i in range(3):
        os.dup2(fd, i)
    os.execv(argv[0], argv)
os.setpgid(pid, pid)
os.tcsetpgrp(fd, pid)
print("started", pid, flush=True)
while True:
    _, status = os.waitpid(pid, os.WUNTRACED)
    if os.WIFSTOPPED(status):
        os.tcsetpgrp(fd, os.getpgrp())
        print("stopped", os.WSTOPSIG(status), flush=True)
        sys.stdin.readline()
        os.tcsetpgrp(fd, pid)
        os.killpg(pid, signal.SIGCONT)
    else:
        print("exited", os.waitstatus_to_exitcode(status), flush=True)
        break
"""


ESCAPE = re.compile(rb"\x1b(\[[0-?]*[ -/]*[@-~]|[()][0-9A-Za-z]|[=>])")


class Job:
    """The station as the foreground job of a terminal of the test's own: its
    output collected, its shell's reports read line by line."""

    def __init__(self, ctx, args, term="xterm"):
        self.master, slave = os.openpty()  # cooked, as a new terminal is
        ctx.stack.callback(_close_quietly, self.master)
        self.terminal = os.ttyname(slave)
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 80, 0, 0))
        self.slave = slave  # kept open to read the terminal's settings
        ctx.stack.callback(_close_quietly, slave)
        self.output = bytearray()
        self.lock = threading.Lock()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        env = dict(os.environ, TERM=term)
        self.shell = subprocess.Popen(
            [sys.executable, "-c", JOB_SHELL, self.terminal, BINARY, *args],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env, text=True)
        ctx.stack.callback(self._end)
        word, pid = self.report()
        assert word == "started", word
        self.pid = int(pid)

    def _read(self):
        while True:
            try:
                data = os.read(self.master, 65536)
            except OSError:
                return
            if not data:
                return
            with self.lock:
                self.output += data

    def _end(self):
        if self.shell.poll() is None:
            with contextlib.suppress(ProcessLookupError):
                os.killpg(self.pid, signal.SIGKILL)
            self.shell.kill()
        self.shell.wait()
        self.shell.stdin.close()
        self.shell.stdout.close()

    def report(self, timeout=10):
        ready, _, _ = select.select([self.shell.stdout], [], [], timeout)
        if not ready:
            raise TimeoutError("the job's shell said nothing in %.0f s" % timeout)
        return self.shell.stdout.readline().split()

    def mark(self):
        with self.lock:
            return len(self.output)

    def drawn_since(self, mark, *texts, timeout=10):
        """Waits until every text was written to the terminal after mark; a
        text drawn in two frames has escape sequences between its parts."""
        def all_there():
            with self.lock:
                shown = ESCAPE.sub(b"", bytes(self.output[mark:]))
            return all(t.encode() in shown for t in texts)
        harness.wait_until(all_there, timeout, what="%s on the terminal" % (texts,))

    def settings(self):
        return termios.tcgetattr(self.slave)


def flow_control(attrs):
    return bool(attrs[0] & termios.IXON)


class JobControl(unittest.TestCase):
    def test_ctrl_z_suspends_and_resumes_with_a_redraw_and_no_flow_control(self):
        # 8 colours draw through curses, 256 through the terminal's own sequences.
        for term in ("xterm", "xterm-256color"):
            with self.subTest(term=term):
                self._suspend_and_resume(term)

    def _suspend_and_resume(self, term):
        with Context(self) as ctx:
            link = ctx.path("com2")
            job = Job(ctx, ["--com2", "pty:" + link], term)
            harness.wait_until(lambda: os.path.islink(link), what="the COM2 link")
            peer = os.open(link, os.O_RDWR | os.O_NOCTTY)
            ctx.stack.callback(_close_quietly, peer)
            tty.setraw(peer, termios.TCSANOW)
            job.drawn_since(0, " MENUE ", " MELDUNG ")
            running = job.settings()
            self.assertFalse(flow_control(running))

            os.write(job.master, b"\x1a")  # Ctrl-Z
            self.assertEqual(job.report(), ["stopped", str(int(signal.SIGTSTP))])
            stopped = job.settings()
            self.assertTrue(stopped[3] & termios.ICANON and stopped[3] & termios.ECHO,
                            "the terminal was not given back to the shell")
            self.assertTrue(flow_control(stopped), "the shell's own settings are back")

            mark = job.mark()
            job.shell.stdin.write("\n")
            job.shell.stdin.flush()
            job.drawn_since(mark, " EMPFANG ", " SENDEN ", " MELDUNG ", " MENUE ")
            self.assertEqual(job.settings(), running)
            # Ctrl-S still stops nothing: what the line brings is drawn.
            os.write(job.master, b"\x13")
            mark = job.mark()
            os.write(peer, b"NACH DEM HALT")
            job.drawn_since(mark, "NACH DEM HALT")

            os.kill(job.pid, signal.SIGTERM)
            self.assertEqual(job.report(), ["exited", "0"])
            self.assertFalse(os.path.lexists(link))


# -- the command line ------------------------------------------------------------


class CommandLine(unittest.TestCase):
    def test_wiring_mistakes_name_both_ports(self):
        with _tempdir() as d:
            master, slave = os.openpty()
            try:
                device = os.ttyname(slave)
                alias = os.path.join(d, "usb")
                os.symlink(device, alias)
                x = os.path.join(d, "x")
                cases = [
                    (["--com2", "pty:" + x, "--com2", "none"],
                     "COM2 is given twice ('pty:%s' and 'none')" % x),
                    (["--com1", "pty:" + x, "--com3", "pty:" + x],
                     "COM1 and COM3 both use pty:%s" % x),
                    (["--com1", device, "--com2", alias],
                     "COM1 and COM2 are one device ('%s' and '%s')" % (device, alias)),
                ]
                for args, error in cases:
                    with self.subTest(args=args):
                        status, out, err = run_plain(BINARY, *args)
                        self.assertEqual(status, 2)
                        self.assertEqual(err, "pruefplatz: %s\nTry 'pruefplatz --help'.\n" % error)
                        self.assertFalse(os.path.lexists(x))
            finally:
                os.close(master)
                os.close(slave)

    def test_what_is_at_a_pty_path_is_kept_unless_an_old_link(self):
        with _tempdir() as d:
            own = os.path.join(d, "notes.txt")
            with open(own, "w") as f:
                f.write("mine")
            cases = [
                ("user-link", own, "is a symbolic link to something other than a pseudo-terminal"),
                ("file", None, "exists and is not a symbolic link"),
            ]
            for name, target, why in cases:
                with self.subTest(name):
                    path = os.path.join(d, name)
                    if target:
                        os.symlink(target, path)
                    else:
                        with open(path, "w") as f:
                            f.write("x")
                    status, _, err = run_plain(BINARY, "--com2", "pty:" + path)
                    self.assertEqual(status, 1)
                    self.assertEqual(err, "pruefplatz: COM2: pty:%s: %s; not replaced\n" % (path, why))
                    self.assertTrue(os.path.lexists(path))
            with open(own) as f:
                self.assertEqual(f.read(), "mine")

    def test_no_usable_terminal_type_is_a_clear_error(self):
        cases = [
            (None, "no terminal type: TERM is not set"),
            ("", "no terminal type: TERM is not set"),
            ("no-such-terminal", "cannot use the terminal type 'no-such-terminal'"),
        ]
        for term, error in cases:
            with self.subTest(term=term), _tempdir() as d:
                link = os.path.join(d, "com2")
                env = dict(os.environ)
                env.pop("TERM", None)
                if term is not None:
                    env["TERM"] = term
                # A terminal on standard input and output, but no usable type.
                master, slave = os.openpty()
                try:
                    p = subprocess.run([BINARY, "--com2", "pty:" + link], stdin=slave,
                                       stdout=slave, stderr=subprocess.PIPE, env=env, timeout=10)
                finally:
                    os.close(master)
                    os.close(slave)
                err = p.stderr.decode(errors="replace")
                # Also no report of the sanitizer build (which would add to it).
                self.assertEqual((p.returncode, err), (1, "pruefplatz: %s\n" % error))
                self.assertFalse(os.path.lexists(link))


if __name__ == "__main__":
    BINARY = harness.binary_from_argv()
    unittest.main(verbosity=2)
