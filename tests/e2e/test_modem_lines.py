"""The far end's status lines against a small COM-PORT-CONTROL server of the
test's own on 127.0.0.1: it asks for them, the server tells DSR, CTS and
DCD and changes them, and the station journals each change, shows it in
the status row and the terminal's title, and gives the title back at the
end."""

import json
import os
import select
import shutil
import socket
import tempfile
import threading
import unittest

import harness
from harness import MENU, Station, wait_until

BINARY = None
PLANS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "plans")

IAC, SB, SE, WILL, DO = 255, 250, 240, 251, 253
COM_PORT, BINARY_OPTION, SGA = 44, 0, 3
SET_CONTROL, NOTIFY_MODEMSTATE, SET_MODEMSTATE_MASK = 5, 7, 11
CTS, DSR, DCD = 0x10, 0x20, 0x80


class FakeServer:
    """Accepts one connection, agrees to COM-PORT-CONTROL, answers every
    command, keeps what the station asked for, and tells the modem state it
    is given."""

    def __init__(self, state, loopback=False):
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(1)
        self.port = self.listener.getsockname()[1]
        self.state = state
        self.commands = []  # (command, value bytes) as the station sent them
        self.data = bytearray()
        self.on_data = None  # called with all data so far, in the server's thread
        # A loopback plug on the server's port: data back, RTS to CTS, DTR
        # to DSR and DCD.
        self.loopback = loopback
        self.conn = None
        self.lock = threading.Lock()
        self.stop = False
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def send(self, data):
        with self.lock:
            if self.conn:
                try:
                    self.conn.sendall(bytes(data))
                except OSError:
                    pass  # the station has gone

    def command(self, code, value):
        escaped = bytearray()
        for b in value:
            escaped += bytes([b, b]) if b == IAC else bytes([b])
        self.send(bytes([IAC, SB, COM_PORT, code]) + bytes(escaped) + bytes([IAC, SE]))

    def notify(self, state):
        self.state = state
        self.command(100 + NOTIFY_MODEMSTATE, [state])

    def run(self):
        conn, _ = self.listener.accept()
        with self.lock:
            self.conn = conn
        self.send([IAC, DO, COM_PORT, IAC, WILL, BINARY_OPTION, IAC, DO, BINARY_OPTION,
                   IAC, WILL, SGA, IAC, DO, SGA])
        mode, sub = "data", bytearray()
        while not self.stop:
            ready, _, _ = select.select([conn], [], [], 0.1)
            if not ready:
                continue
            try:
                chunk = conn.recv(4096)
            except OSError:
                return
            if not chunk:
                return
            for b in chunk:
                if mode == "data":
                    if b == IAC:
                        mode = "iac"
                    else:
                        self.take_data(b)
                elif mode == "iac":
                    if b == IAC:
                        self.take_data(b)
                        mode = "data"
                    elif b == SB:
                        sub, mode = bytearray(), "sub"
                    elif b in (WILL, 252, DO, 254):
                        mode = "verb"
                    else:
                        mode = "data"
                elif mode == "verb":
                    mode = "data"
                elif mode == "sub":
                    if b == IAC:
                        mode = "subiac"
                    else:
                        sub.append(b)
                elif mode == "subiac":
                    if b == SE:
                        mode = "data"
                        self.subnegotiation(bytes(sub))
                    else:
                        sub.append(b)
                        mode = "sub"

    def take_data(self, b):
        self.data.append(b)
        if self.loopback:
            self.send(bytes([b, b]) if b == IAC else bytes([b]))
        if self.on_data:
            self.on_data(bytes(self.data))

    def subnegotiation(self, sub):
        if len(sub) < 2 or sub[0] != COM_PORT:
            return
        code, value = sub[1], sub[2:]
        self.commands.append((code, value))
        self.command(100 + code, value)
        if code == SET_MODEMSTATE_MASK:
            self.notify(self.state)
        if self.loopback and code == SET_CONTROL and value and value[0] in (8, 9, 11, 12):
            wired = {8: DSR | DCD, 9: DSR | DCD, 11: CTS, 12: CTS}[value[0]]
            state = self.state | wired if value[0] in (8, 11) else self.state & ~wired
            if state != self.state:
                self.notify(state)

    def close(self):
        self.stop = True
        with self.lock:
            if self.conn:
                self.conn.close()
        self.listener.close()


class ModemLines(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="pruefplatz-modem-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def journal_events(self, kind):
        try:
            with open(self.journal, encoding="utf-8") as f:
                lines = [json.loads(l) for l in f.read().splitlines() if l.strip()]
        except (OSError, ValueError):
            return []
        return [(e["port"], e["text"], e["meaning"], e["code"]) for e in lines
                if e.get("kind") == kind]

    def title(self, st):
        return st.pane_flag("pane_title")

    def test_dsr_cts_dcd_journalled_shown_and_titled(self):
        server = FakeServer(DSR | CTS | DCD)
        self.addCleanup(server.close)
        self.journal = os.path.join(self.dir, "journal.jsonl")
        st = Station(BINARY, ["--com2", "rfc2217:127.0.0.1:%d" % server.port,
                              "--journal", self.journal, "--journal-format", "jsonl"],
                     com2=False, size=(80, 51))
        st.start()
        self.addCleanup(st.stop)
        st.wait_for_text("PC-COM:            2", where=MENU)
        self.assertIn((SET_MODEMSTATE_MASK, b"\xff"), server.commands,
                      "every line and every delta asked for")

        first = (2, "DSR CTS DCD", None, 0xB0)
        wait_until(lambda: first in self.journal_events("modem"), what="the first modem event",
                   describe=lambda: repr(self.journal_events("modem")))
        status = lambda: st.screen()[50]
        wait_until(lambda: "9600 Bd 8N2 DSR CTS DCD" in status(), what="the status row",
                   describe=status)
        wait_until(lambda: self.title(st).startswith("pruefplatz: COM2 9600 Bd 8N2 DSR CTS DCD"),
                   what="the title", describe=lambda: self.title(st))

        # The device goes away: DSR falls, then CTS too; DCD stays.
        server.notify(CTS | DCD | 0x02)
        changed = (2, "CTS DCD", "before: DSR CTS DCD", 0x90)
        wait_until(lambda: changed in self.journal_events("modem"), what="DSR dropped",
                   describe=lambda: repr(self.journal_events("modem")))
        wait_until(lambda: "kein DSR, CTS DCD" in status(), what="kein DSR", describe=status)
        wait_until(lambda: "kein DSR, CTS DCD" in self.title(st), what="kein DSR in the title",
                   describe=lambda: self.title(st))
        server.notify(DCD | 0x01)
        wait_until(lambda: (2, "DCD", "before: CTS DCD", 0x80) in self.journal_events("modem"),
                   what="CTS dropped", describe=lambda: repr(self.journal_events("modem")))
        self.assertEqual(len(self.journal_events("modem")), 3, "each change once")

        # Ended, the title the pane had is back.
        st.keys("Escape")
        st.wait_for_text("ABBRUCH ? <J>")
        st.keys("J")
        st.wait_exit()
        wait_until(lambda: not self.title(st).startswith("pruefplatz"), what="the title back",
                   describe=lambda: self.title(st))
        self.assertEqual(self.title(st), socket.gethostname())


    def test_a_plan_waits_for_the_lines_drops_dtr_and_sends_its_own_bytes(self):
        server = FakeServer(DSR | CTS | DCD)
        self.addCleanup(server.close)
        # The plan's three ENQs make the device drop DSR.
        server.on_data = lambda data: (b"\x05\x05\x05" in data and server.state & DSR
                                       and server.notify(CTS | DCD | 0x02))
        plan = os.path.join(self.dir, "cable.lua")
        with open(plan, "w") as f:
            f.write("""
step("the device is there", function()
  wait_modem("dsr", true, 5)
  local m = modem()
  check(m.cts and m.dcd and m.ri == false, "CTS and DCD on, RI off")
  check(m.dtr and m.rts, "the station drives DTR and RTS")
end)
step("the plan's own bytes, then DSR falls", function()
  send("\\5\\5\\5")
  wait_modem("dsr", false, 5)
end)
step("DTR dropped and given back", function()
  fault("dtr-drop", {ms = 200})
  sleep(0.5)
  check(modem().dtr, "DTR back as the program set it")
end)
step("a line that is not there", function()
  local ok, err = pcall(wait_modem, "dcts", true, 1)
  check(not ok and tostring(err):find("no modem line"), tostring(err))
end)
""")
        st = Station(BINARY, ["--com2", "rfc2217:127.0.0.1:%d" % server.port, "--plan", plan],
                     com2=False, keep_pane=False)
        st.start()
        self.addCleanup(st.stop)
        self.assertEqual(st.wait_exit(timeout=20), 0, "\n".join(st.screen()))
        self.assertIn(b"\x05\x05\x05", bytes(server.data))
        # The station's start (DTR and RTS on), the fault (DTR off, on
        # again), the station's end (both off).
        controls = [v[0] for c, v in server.commands if c == SET_CONTROL and v]
        first_on = controls.index(8)
        self.assertEqual(controls[first_on:], [8, 11, 9, 8, 9, 12], controls)


    def test_the_cable_plan_passes_against_a_loopback_plug(self):
        server = FakeServer(0, loopback=True)
        self.addCleanup(server.close)
        status, out, err = harness.run_plain(
            BINARY, "--headless", "--com2", "rfc2217:127.0.0.1:%d" % server.port, "--plan",
            os.path.join(PLANS, "cable.lua"), timeout=30)
        self.assertEqual(status, 0, out + err)
        self.assertTrue(out.endswith("4 passed, 0 failed, 0 skipped\n"), out)


if __name__ == "__main__":
    BINARY = harness.binary_from_argv()
    unittest.main(verbosity=2)
