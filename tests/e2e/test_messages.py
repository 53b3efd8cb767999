"""What either program says about a value from outside (an argument, a
path, a line of a file, a plan's error, step or failure) reaches the
terminal as text: control bytes are written out as \\xNN, none is passed
on."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

import harness

BINARY = None
SIM = None

# Sets the terminal's title, clears the screen, colours red.
HOSTILE = b"\x1b]0;owned\x07\x1b[2J\x1b[31m\x9b1m"
SHOWN = rb"\x1b]0;owned\x07\x1b[2J\x1b[31m\x9b1m"


class Messages(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="pruefplatz-messages-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def file(self, name, content):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as f:
            f.write(content)
        return path

    def test_control_bytes_are_written_out(self):
        capture = self.file("capture.txt", b"   12 COM2 RX 05  |.|\n" + HOSTILE + b" rest\n")
        plan = self.file("plan.lua", b'error("' + HOSTILE.replace(b"\x1b", b"\\27") + b'")\n')
        lua = HOSTILE.replace(b"\x1b", b"\\27")
        step = self.file("step.lua", b'step("' + lua + b'", function() fail("' + lua + b'") end)\n')
        missing = os.fsencode(self.dir) + b"/" + HOSTILE
        cases = [
            # what, program, arguments
            ("a line of a replayed capture", BINARY, [b"--com2", b"replay:" + os.fsencode(capture)]),
            ("a capture that is not there", BINARY, [b"--com2", b"replay:" + missing]),
            ("an unknown option", BINARY, [b"--" + HOSTILE]),
            ("a journal that cannot be made", BINARY,
             [b"--com2", b"none", b"--journal", missing + b"/j.txt"]),
            ("a plan's error", BINARY, [b"--headless", b"--com2", b"none", b"--plan",
                                        os.fsencode(plan)]),
            ("a plan's step and its failure", BINARY, [b"--headless", b"--com2", b"none",
                                                       b"--plan", os.fsencode(step)]),
            ("the simulator's unknown family", SIM, [HOSTILE, b"pty:" + missing]),
            ("the simulator's link that cannot be made", SIM, [b"garno", b"pty:" + missing + b"/x"]),
        ]
        for what, program, args in cases:
            with self.subTest(what):
                p = subprocess.run([program, *args], stdin=subprocess.DEVNULL,
                                   capture_output=True, timeout=10)
                self.assertNotEqual(p.returncode, 0)
                said = p.stdout + p.stderr
                self.assertIn(SHOWN, said)
                text = said.decode("utf-8")  # raises where a byte is not UTF-8
                self.assertIsNone(re.search("[\x00-\x09\x0b-\x1f\x7f-\x9f]", text), text)


if __name__ == "__main__":
    BINARY = harness.binary_from_argv()
    SIM = os.path.join(os.path.dirname(BINARY), "pruefplatz-sim")
    unittest.main(verbosity=2)
