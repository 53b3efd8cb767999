"""Run the real station binary in tmux at 80 x 50 and talk to it.

Standard library only. Typical use::

    from harness import Station, binary_from_argv

    with Station(binary_from_argv()) as st:        # COM2 on a pseudo-terminal
        st.wait_for_text(" MELDUNG ")
        st.send(b"\\x05")                          # bytes from the peer's side
        st.keys("Down", "Enter")                   # tmux key names
        reply = st.recv_until(b"\\x04", timeout=5)  # bytes the station sent
        print(st.screen()[19])                     # line 20 of the screen

Positions given to the screen helpers count from 1, as on the PC.

Station(binary, args=(), com2=True, env=None, unset_env=(), size=(80, 50),
        keep_pane=False)
    start()/stop() (or a with block): a temporary directory, a private tmux
    server (-L), the binary with "--com2 pty:<tmp>/com2" (unless com2 is
    False) plus args, and the peer end of that link opened raw.
    env adds variables for the binary; unset_env removes them (e.g. LANG).
    keep_pane: once the binary has ended, the pane's shell prints
    "[exit N]" and the terminal settings (stty -a) and stays, so that the
    terminal the binary left behind can be inspected.
  Line:  send(data), recv(timeout, n), recv_exactly(n, timeout),
         recv_until(pattern, timeout), drain(quiet), link, peer_fd
  LSV2:  lsv2_call(text) (the peer sends a block), lsv2_take(timeout) (the
         station's next block, acknowledged; returns its text)
  Screen: screen(colours=False) -> list of lines, text(), row(y),
         region(left, top, right, bottom), wait_for_text(text, timeout, where),
         wait_until(predicate, timeout, what)
  Keys:  keys(*names) (tmux names: "Escape", "Enter", "Down", "F1", "j"),
         go_to(*path) (the menu's highlight to a line by its text, opening
         the headers on the way: go_to("GARNO 4 TISCH-BONS", "BON-Anfragen")),
         open_menu(*headers) (the same, ending on the last submenu's title),
         type_text(text) (literal), set_baud(rate) (in the top menu; the
         pty link runs at that rate, FULL_SPEED is 115200)
  Process: pid(), alive(), wait_exit(timeout) -> exit status (128 + n after
         signal n), exit_status(), pane_flag(name), resize(columns, rows),
         signal(sig)
run_plain(binary, *args, timeout) -> (status, stdout, stderr) without tmux.

Window regions (l, t, r, b) for region()/wait_for_text(where=...):
RECEIVE_MONITOR, SEND_MONITOR, MESSAGES, MENU (the menu's text columns).
Line bytes: ENQ, STX, ETX, EOT, DLE, NAK; bcc(text), frame(text, check),
xor_check(data), monitor_line(text).
"""

import os
import re
import select
import shlex
import shutil
import signal as signals
import subprocess
import sys
import tempfile
import termios
import time
import tty

DEFAULT_TIMEOUT = 10.0
HISTORY_LINES = 100

# The four windows inside the frame, positions from 1.
RECEIVE_MONITOR = (2, 2, 79, 9)
SEND_MONITOR = (2, 11, 79, 18)
MESSAGES = (2, 20, 56, 48)
MENU = (59, 21, 78, 47)  # text columns of the menu lines

HIGHLIGHT_BG = 44  # the current menu line: yellow on blue

ENQ, STX, ETX, EOT, DLE, NAK = b"\x05", b"\x02", b"\x03", b"\x04", b"\x10", b"\x15"

# The baud field holds 16 bits; any value from 57601 gives the divisor 1.
FULL_SPEED = 60000


def bcc(text):
    """Block check character of an LSV2 text: XOR of the text and ETX."""
    value = 0
    for b in text + ETX:
        value ^= b
    return value


def frame(text, check=None):
    """STX, text, ETX and the check character (or the one given)."""
    return STX + text + ETX + bytes([bcc(text) if check is None else check])


def xor_check(data):
    """Check character of a KAV record: XOR of all its characters."""
    value = 0
    for b in data:
        value ^= b
    return value


def monitor_line(text):
    """What a monitor shows for a whole exchange started by the other side."""
    c = bcc(text)
    check = chr(c) if c >= 0x20 else " %02X" % c
    return "ENQ DLE 0 STX %s ETX %s DLE 1 EOT" % (text.decode(), check)


def binary_from_argv():
    """The station binary: first command line argument (removed from sys.argv)."""
    if len(sys.argv) < 2:
        sys.exit("usage: %s PATH-TO-pruefplatz" % sys.argv[0])
    path = os.path.abspath(sys.argv.pop(1))
    if not os.access(path, os.X_OK):
        sys.exit("not executable: %s" % path)
    return path


def speed(path):
    """The output rate set on a terminal, as a B constant."""
    fd = os.open(path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    try:
        return termios.tcgetattr(fd)[5]
    finally:
        os.close(fd)


def wait_until(predicate, timeout=DEFAULT_TIMEOUT, interval=0.05, what="condition",
               describe=None):
    """Calls predicate until it returns something true; returns that value.
    Raises TimeoutError naming `what` (and describe(), e.g. the screen)."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            extra = ("\n" + describe()) if describe else ""
            raise TimeoutError("timed out after %.1f s waiting for %s%s" % (timeout, what, extra))
        time.sleep(interval)


def run_plain(binary, *args, timeout=DEFAULT_TIMEOUT, env=None):
    """Runs the binary without a terminal; returns (status, stdout, stderr)."""
    p = subprocess.run([binary, *args], stdin=subprocess.DEVNULL, capture_output=True,
                       timeout=timeout, env=env, text=True)
    return p.returncode, p.stdout, p.stderr


def _terminal_type():
    for name in ("tmux-256color", "screen-256color", "screen"):
        if subprocess.run(["infocmp", name], capture_output=True).returncode == 0:
            return name
    return "screen"


class Station:
    def __init__(self, binary, args=(), com2=True, env=None, unset_env=(), size=(80, 50),
                 keep_pane=False):
        self.keep_pane = keep_pane
        self.binary = binary
        self.args = list(args)
        self.com2 = com2
        self.env = dict(env or {})
        self.unset_env = list(unset_env)
        self.columns, self.rows = size
        self.dir = None
        self.link = None
        self.peer_fd = None
        self.socket = None
        self.status_file = None
        self.session = "station"

    # -- life cycle ------------------------------------------------------

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def start(self, wait_link=True):
        try:
            self._start(wait_link)
        except BaseException:
            self.stop()  # no tmux server, station or directory left behind
            raise

    def _start(self, wait_link):
        self.dir = tempfile.mkdtemp(prefix="pruefplatz-e2e-")
        self.socket = "pruefplatz-%d-%s" % (os.getpid(), os.path.basename(self.dir))
        conf = os.path.join(self.dir, "tmux.conf")
        with open(conf, "w") as f:
            f.write("set -g status off\n")
            f.write("set -g remain-on-exit on\n")
            f.write("set -g default-terminal %s\n" % _terminal_type())
            f.write("set -g escape-time 0\n")
            # A little history: the line tmux's "Pane is dead" pushes off the
            # top is often the one that says why the program ended.
            f.write("set -g history-limit %d\n" % HISTORY_LINES)
        args = list(self.args)
        if self.com2:
            self.link = os.path.join(self.dir, "com2")
            args = ["--com2", "pty:" + self.link] + args
        command = ["env"]
        for name in self.unset_env:
            command += ["-u", name]
        command += ["%s=%s" % kv for kv in self.env.items()]
        command += [self.binary] + args
        # The pane's shell notes the exit status in a file: tmux itself at
        # times marks the pane dead before it has reaped the program.
        self.status_file = os.path.join(self.dir, "exit-status")
        line = "%s; s=$?; echo $s > %s" % (" ".join(shlex.quote(c) for c in command),
                                         shlex.quote(self.status_file))
        if self.keep_pane:
            line += '; echo "[exit $s]"; stty -a; exec sleep 3600'
        self._tmux("-f", conf, "new-session", "-d", "-s", self.session,
                   "-x", str(self.columns), "-y", str(self.rows), line)
        if self.com2 and wait_link:
            wait_until(lambda: os.path.islink(self.link), what="the COM2 link",
                       describe=lambda: "\n".join(self.screen()))
            self.open_peer()

    def open_peer(self):
        self.peer_fd = os.open(self.link, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        tty.setraw(self.peer_fd, termios.TCSANOW)

    def stop(self):
        if self.peer_fd is not None:
            os.close(self.peer_fd)
            self.peer_fd = None
        if self.socket:
            pid = self.pid()
            self._tmux("kill-server", check=False)
            if pid:
                # The server's SIGHUP ends the station; make sure of it.
                try:
                    wait_until(lambda: not _process_exists(pid), timeout=5, what="station exit")
                except TimeoutError:
                    os.kill(pid, signals.SIGKILL)
            self.socket = None
        if self.dir:
            shutil.rmtree(self.dir, ignore_errors=True)
            self.dir = None

    # -- tmux --------------------------------------------------------------

    def _tmux(self, *args, check=True):
        env = dict(os.environ)
        env.pop("TMUX", None)
        p = subprocess.run(["tmux", "-u", "-L", self.socket, *args], capture_output=True,
                           env=env, timeout=DEFAULT_TIMEOUT)
        if check and p.returncode != 0:
            raise RuntimeError("tmux %s: %s" % (" ".join(args), p.stderr.decode(errors="replace")))
        return p.stdout.decode("utf-8", errors="replace")

    def pane_flag(self, name):
        """A tmux format variable of the pane, e.g. 'pane_dead', 'alternate_on',
        'cursor_flag', 'pane_dead_status', 'cursor_x'."""
        return self._tmux("display-message", "-p", "-t", self.session, "#{%s}" % name,
                          check=False).strip()

    def pid(self):
        """Process id of the binary (the child of the pane's shell), None
        once it has ended."""
        value = self.pane_flag("pane_pid")
        if not value.isdigit() or self.exit_status() is not None:
            return None
        try:
            children = wait_until(lambda: _children(int(value)), timeout=2,
                                  what="the program to start")
        except TimeoutError:
            return None
        return children[0]

    def exit_status(self):
        """The binary's exit status (128 + n for signal n), None while it runs."""
        try:
            with open(self.status_file) as f:
                text = f.read().strip()
        except (OSError, TypeError):
            return None
        return int(text) if text.isdigit() else None

    def alive(self):
        return self.exit_status() is None and self.pane_flag("pane_pid") != ""

    def wait_exit(self, timeout=DEFAULT_TIMEOUT):
        """Waits until the binary has ended; returns its exit status."""
        wait_until(lambda: self.exit_status() is not None, timeout, what="the program to end",
                   describe=self.describe)
        return self.exit_status()

    def signal(self, sig):
        os.kill(self.pid(), sig)

    def resize(self, columns, rows):
        self._tmux("resize-window", "-t", self.session, "-x", str(columns), "-y", str(rows))

    # -- screen ------------------------------------------------------------

    def screen(self, colours=False):
        """The pane as a list of lines (rows), trailing blanks kept only
        with colours; with colours the lines carry SGR escape sequences."""
        args = ["capture-pane", "-p", "-t", self.session]
        if colours:
            args.append("-e")
        out = self._tmux(*args, check=False)
        lines = out.split("\n")
        if lines and lines[-1] == "":
            lines.pop()
        return lines

    def text(self):
        return "\n".join(self.screen())

    def row(self, y):
        """Line y (from 1) padded to the full width."""
        lines = self.screen()
        line = lines[y - 1] if 0 < y <= len(lines) else ""
        return line.ljust(self.columns)

    def region(self, left, top, right, bottom):
        """The rectangle's text, lines joined by newlines (positions from 1)."""
        lines = self.screen()
        out = []
        for y in range(top, bottom + 1):
            line = (lines[y - 1] if y <= len(lines) else "").ljust(self.columns)
            out.append(line[left - 1:right])
        return "\n".join(out)

    def wait_for_text(self, text, timeout=DEFAULT_TIMEOUT, where=None):
        """Waits until text shows (inside the region `where` = (l, t, r, b) if given)."""
        def look():
            hay = self.region(*where) if where else self.text()
            return text in hay
        return wait_until(look, timeout, what=repr(text), describe=self.describe)

    def wait_until(self, predicate, timeout=DEFAULT_TIMEOUT, what="condition"):
        return wait_until(predicate, timeout, what=what, describe=self.describe)

    def describe(self):
        """The screen, and how the program ended if it has, with the lines
        scrolled off above it: a pane that died blank says nothing on its own."""
        status = self.exit_status()
        if status is None:
            return self.text()
        above = ""
        if self.pane_flag("history_size") not in ("", "0"):
            above = self._tmux("capture-pane", "-p", "-t", self.session, "-S",
                               "-%d" % HISTORY_LINES, "-E", "-1", check=False)
        return "[the program ended with status %d]\n%s%s" % (status, above, self.text())

    # -- keys ----------------------------------------------------------------

    def keys(self, *names):
        """tmux key names, each sent on its own with a short pause, so that
        Esc followed by a letter is not taken for Alt+letter."""
        for name in names:
            self._tmux("send-keys", "-t", self.session, name)
            time.sleep(0.08)

    def set_baud(self, rate):
        """The baud field of the top menu set and confirmed: the line, a pty
        link too, runs at that rate from then on."""
        self.go_to("Baud Rate")
        self.keys(*str(rate), "Enter")
        self.wait_for_text("Baud Rate:%10d" % rate, where=MENU)

    def type_text(self, text):
        self._tmux("send-keys", "-t", self.session, "-l", text)

    # -- line --------------------------------------------------------------

    def send(self, data):
        """Bytes from the peer to the station."""
        if isinstance(data, str):
            data = data.encode("latin-1")
        view = memoryview(data)
        while view:
            select.select([], [self.peer_fd], [], DEFAULT_TIMEOUT)
            n = os.write(self.peer_fd, view)
            view = view[n:]

    def recv(self, timeout=1.0, n=None):
        """Bytes the station sent within timeout (stops early once n arrived)."""
        got = b""
        deadline = time.monotonic() + timeout
        while n is None or len(got) < n:
            left = deadline - time.monotonic()
            if left <= 0:
                break
            ready, _, _ = select.select([self.peer_fd], [], [], left)
            if not ready:
                break
            try:
                got += os.read(self.peer_fd, 4096)
            except BlockingIOError:
                pass
        return got

    def recv_exactly(self, n, timeout=5.0):
        """n bytes the station sent; TimeoutError with what came if fewer."""
        got = b""
        deadline = time.monotonic() + timeout
        while len(got) < n:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("%d of %d bytes from the station: %r" % (len(got), n, got))
            got += self.recv(timeout=min(left, 0.5), n=n - len(got))
        return got

    def recv_until(self, pattern, timeout=DEFAULT_TIMEOUT):
        """Bytes up to and including the first `pattern`; TimeoutError if it
        does not come."""
        got = b""
        deadline = time.monotonic() + timeout
        while pattern not in got:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("no %r from the station; got %r" % (pattern, got))
            got += self.recv(min(left, 0.2))
        return got

    def sends_next(self, trigger, answer, timeout=DEFAULT_TIMEOUT):
        """Sends `trigger` and returns what the station sends up to `answer`:
        equal to `answer` when it sent nothing else before it. A sentinel for
        "nothing was sent": whatever came first, however late, is in front."""
        self.send(trigger)
        return self.recv_until(answer, timeout)

    def drain(self, quiet=0.3):
        """Everything the station sends until it stays quiet for `quiet` s."""
        got = b""
        while True:
            chunk = self.recv(quiet)
            if not chunk:
                return got
            got += chunk


    # -- LSV2 peer -----------------------------------------------------------

    def lsv2_call(self, text, timeout=5.0):
        """The peer's exchange: ENQ, the block after DLE '0', EOT after DLE '1'."""
        self.send(ENQ)
        got = self.recv_until(DLE + b"0", timeout)
        if got != DLE + b"0":
            raise AssertionError("bid answered with %r" % got)
        self.send(frame(text))
        got = self.recv_until(DLE + b"1", timeout)
        if got != DLE + b"1":
            raise AssertionError("block answered with %r" % got)
        self.send(EOT)

    def lsv2_take(self, timeout=DEFAULT_TIMEOUT):
        """The station's next exchange, acknowledged; returns its text. Raises
        AssertionError on a wrong check character (left unanswered)."""
        got = self.recv_until(ENQ, timeout)
        if got != ENQ:
            raise AssertionError("before the bid: %r" % got)
        self.send(DLE + b"0")
        got = self.recv_until(ETX, timeout)
        if not got.startswith(STX):
            raise AssertionError("not a block: %r" % got)
        end = got.index(ETX)
        text = got[1:end]
        # The check character may have come with the ETX.
        rest = got[end + 1:] or self.recv_exactly(1, timeout)
        if len(rest) > 1:
            raise AssertionError("after the check character: %r" % rest)
        check = rest[0]
        if check != bcc(text):
            raise AssertionError("check %02X for %r, want %02X" % (check, text, bcc(text)))
        self.send(DLE + b"1")
        got = self.recv_until(EOT, timeout)
        if got != EOT:
            raise AssertionError("after the block: %r" % got)
        return text

    def menu_lines(self):
        """The menu's lines as shown, 20 characters each."""
        return self.region(*MENU).split("\n")

    def highlighted_line(self):
        """The menu line (from 0) shown in the highlight's blue, or None."""
        coloured = self.screen(colours=True)
        for i in range(MENU[3] - MENU[1] + 1):
            y = MENU[1] + i
            if y <= len(coloured) and _background(coloured[y - 1], MENU[0]) == HIGHLIGHT_BG:
                return i
        return None

    def go_to(self, *path):
        """Moves the menu's highlight to a line by its text: each of `path`
        but the last is a header, opened with Enter on the way; the last is
        the line itself. A text matches the start of a line, blanks at either
        end ignored (and cut to the line's width), and must match exactly one
        line of its window."""
        self.open_menu(*path[:-1])
        text = path[-1]
        target = self._menu_line(text)
        current = self.highlighted_line()
        if current is None:
            raise AssertionError("no menu line is highlighted:\n" + self.text())
        step = "Down" if target > current else "Up"
        self.keys(*[step] * abs(target - current))
        self.wait_until(lambda: self.highlighted_line() == target, what="%r highlighted" % text)

    def open_menu(self, *headers):
        """Opens the submenus of `headers` one after the other (see go_to);
        the highlight ends on the last one's first line."""
        for k, text in enumerate(headers):
            self.go_to(*headers[k:k + 1])
            before = self.menu_lines()
            self.keys("Enter")
            self.wait_until(lambda: self.highlighted_line() == 0 and self.menu_lines() != before,
                            what="the submenu of %r" % text)

    def _menu_line(self, text):
        # A text longer than a line matches as much of it as the line shows.
        shown = text[:MENU[2] - MENU[0] + 1].strip()

        def matching():
            return [i for i, l in enumerate(self.menu_lines()) if l.strip().startswith(shown)]
        found = []
        def one():
            found[:] = matching()
            return len(found) == 1
        try:
            wait_until(one, 2.0, what="one menu line beginning with %r" % text)
        except AssertionError:
            raise AssertionError("%d menu lines begin with %r:\n%s"
                                 % (len(found), text, "\n".join(self.menu_lines())))
        return found[0]


def _background(coloured, column):
    """The SGR background code (40..47, 100..107, or 49 for the default) of
    cell `column` (from 1) of a line captured with colours."""
    bg, x, i = 49, 0, 0
    while i < len(coloured):
        m = re.match(r"\x1b\[([0-9;]*)m", coloured[i:])
        if m:
            codes = [int(c) if c else 0 for c in m.group(1).split(";")]
            j = 0
            while j < len(codes):
                c = codes[j]
                if c == 0 or c == 49:
                    bg = 49
                elif 40 <= c <= 47 or 100 <= c <= 107:
                    bg = c
                elif c in (38, 48):  # extended colour: skip its arguments
                    if c == 48:
                        bg = None
                    j += 2 if j + 1 < len(codes) and codes[j + 1] == 5 else 4
                j += 1
            i += m.end()
            continue
        x += 1
        if x == column:
            return bg
        i += 1
    return None


def _children(pid):
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == pid:
            found.append(int(entry))
    return sorted(found)


def _process_exists(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        return True
    # A zombie still answers; look at its state.
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().split(")")[-1].split()[0] != "Z"
    except OSError:
        return False
