"""The menu driven with real key presses: a version query on the line, the
abort question declined and accepted."""

import os
import re
import unittest

import harness
from harness import MENU, MESSAGES, SEND_MONITOR, Station

BINARY = None


def menu_lines(st):
    return st.menu_lines()[:10]  # the ten lines of the top menu


class VersionQuery(unittest.TestCase):
    def test_version_query_then_abort_question(self):
        # keep_pane: the shell reports the exit status; without it tmux at times
        # leaves the ended binary unreaped and never marks the pane dead.
        with Station(BINARY, keep_pane=True) as st:
            st.wait_for_text("PC-COM:            2", where=MENU)
            self.assertEqual(menu_lines(st)[1], "Baud Rate:      9600")

            # A parameter to survive the declined question: the baud rate.
            st.go_to("Baud Rate")
            st.keys("4", "8", "0", "0", "Enter")
            st.wait_for_text("Baud Rate:      4800", where=MENU)

            st.go_to("VERSION-Anfragen")
            st.wait_until(lambda: re.search(r"\x1b\[44mVERSION-Anfragen",
                                            st.screen(colours=True)[23]),
                          what="the version line highlighted")
            st.drain()
            st.keys("Enter")

            self.assertEqual(st.recv_until(b"\x05"), b"\x05")
            st.send(b"\x100")
            # STX, the text, ETX and the check character 0x05.
            self.assertEqual(st.recv_exactly(13), b"\x020005130001\x03\x05")
            st.send(b"\x101")
            self.assertEqual(st.recv_until(b"\x04"), b"\x04")

            st.wait_for_text("EOT", where=SEND_MONITOR)
            monitor = " ".join(st.region(*SEND_MONITOR).split())
            self.assertRegex(monitor,
                             r"ENQ.*DLE.*0.*STX.*0005130001.*ETX.*05.*DLE.*1.*EOT")
            self.assertEqual(menu_lines(st)[3], "VERSION-Anfragen    ")  # nothing opened

            st.keys("Escape")
            st.wait_for_text("ABBRUCH ? <J>", where=MESSAGES)
            st.keys("n")
            st.wait_until(lambda: "ABBRUCH" not in st.region(*MESSAGES),
                          what="the question to go")
            st.wait_until(lambda: re.search(r"\x1b\[44mPC-COM", st.screen(colours=True)[20]),
                          what="the top menu from its first line")
            self.assertEqual(menu_lines(st)[1], "Baud Rate:      4800")
            self.assertTrue(st.alive())

            st.keys("Escape")
            st.wait_for_text("ABBRUCH ? <J>", where=MESSAGES)
            st.keys("J")
            self.assertEqual(st.wait_exit(), 0)
            self.assertFalse(os.path.lexists(st.link), "link left behind")


if __name__ == "__main__":
    BINARY = harness.binary_from_argv()
    unittest.main(verbosity=2)
