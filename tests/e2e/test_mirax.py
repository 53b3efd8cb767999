"""The station against a peer playing a MIRAX device: the clear-and-open of a
table waits for the device's answer between its two records, a credit and
the clearing of the day go out, and the automatic poll fetches bon records,
each shown as a line and acknowledged. A signal ends the wait for the
device's answer."""

import os
import re
import signal
import unittest

import harness
from harness import MENU, MESSAGES, RECEIVE_MONITOR, SEND_MONITOR, Station

BINARY = None

# Lines of the MIRAX submenu, from its title line 0.
QUERY, TIOPEN, CREDIT, TAGCLR = 7, 8, 9, 10

# Bytes take about 1 ms each at 9600 baud; these leave room for a slow machine.
RECORD_TIMEOUT = 5.0
QUIET = 0.5


def highlighted(st, line, text):
    """Waits until menu line `line` (from 0) shows `text` in the highlight colours."""
    row = MENU[1] + line
    st.wait_until(lambda: re.search(r"\x1b\[44m" + re.escape(text),
                                    st.screen(colours=True)[row - 1]),
                  what="%r highlighted" % text)


def open_submenu(st):
    st.wait_for_text("PC-COM:            2", where=MENU)
    st.go_to("MIRAX neues Protokoll", "MIRAX")


def monitor_lines(st, region):
    return [line.strip() for line in st.region(*region).split("\n")]


class Records(unittest.TestCase):
    def test_clear_and_open_credit_and_clear_day(self):
        with Station(BINARY) as st:
            open_submenu(st)
            st.go_to("l\u00f6sche & \u00f6ffne")
            highlighted(st, TIOPEN, "l\u00f6sche & \u00f6ffne Ti  0")
            st.keys("Enter")
            self.assertEqual(st.recv_exactly(7, RECORD_TIMEOUT), b"@000000")
            # The second record waits for the device's answer.
            self.assertEqual(st.recv(timeout=QUIET), b"")
            st.send(b"R")
            self.assertEqual(st.recv_exactly(7, RECORD_TIMEOUT), b"@000001")
            st.send(b"R")  # taken without an answer
            st.wait_until(lambda: "@000001R" in monitor_lines(st, SEND_MONITOR),
                          what="the second record and its answer in the send monitor")
            self.assertIn("@000000R", monitor_lines(st, SEND_MONITOR))

            st.go_to("Credit")
            st.keys("4", "2")
            highlighted(st, CREDIT, "Credit aufz\u00e4hlen  42")
            st.keys("Enter")
            self.assertEqual(st.recv_exactly(7, RECORD_TIMEOUT), b"K042001")
            st.send(b"R")
            st.keys("Right")
            highlighted(st, CREDIT, "Credit storno     42")
            st.keys("Enter")
            self.assertEqual(st.recv_exactly(7, RECORD_TIMEOUT), b"S042001")
            st.send(b"R")

            st.go_to("Tag l\u00f6schen")
            highlighted(st, TAGCLR, "Tag l\u00f6schen")
            st.keys("Enter")
            self.assertEqual(st.recv_exactly(3, RECORD_TIMEOUT), b"CYZ")
            st.send(b"R")
            st.wait_until(lambda: "CYZR" in monitor_lines(st, SEND_MONITOR),
                          what="the clear-day record and its answer")
            self.assertEqual(st.drain(QUIET), b"")
            # Nothing of this is a bon record: the message window stays empty.
            self.assertEqual(st.region(*MESSAGES).strip(), "")

    def test_signal_ends_the_wait_for_the_answer(self):
        with Station(BINARY, keep_pane=True) as st:
            open_submenu(st)
            st.go_to("l\u00f6sche & \u00f6ffne")
            highlighted(st, TIOPEN, "l\u00f6sche & \u00f6ffne Ti  0")
            st.keys("Enter")
            self.assertEqual(st.recv_exactly(7, RECORD_TIMEOUT), b"@000000")
            st.signal(signal.SIGTERM)
            self.assertEqual(st.wait_exit(), 0, st.text())
            self.assertFalse(os.path.lexists(st.link), "link left behind")


class AutomaticPoll(unittest.TestCase):
    def test_poll_fetches_bon_records(self):
        records = [b"00100501230020", b"00200601240011"]
        with Station(BINARY) as st:
            open_submenu(st)
            st.go_to("BON-Anfragen")
            highlighted(st, QUERY, "BON-Anfragen")
            st.keys("Right")
            highlighted(st, QUERY, "BON-Anfragen   autom")
            # The first poll comes after the repeat interval, one to two seconds.
            self.assertEqual(st.recv_exactly(1, RECORD_TIMEOUT), b"E")
            for record in records:
                st.send(record)
                # Acknowledged, and the next poll follows.
                self.assertEqual(st.recv_exactly(2, RECORD_TIMEOUT), b"RE")
            st.keys("Left")
            highlighted(st, QUERY, "BON-Anfragen        ")
            # A poll the repeat sent before the switch is already out.
            self.assertIn(st.recv(timeout=QUIET), (b"", b"E"))
            st.wait_for_text("MIRAX: Storno", where=MESSAGES)
            lines = [line.rstrip() for line in st.region(*MESSAGES).split("\n")]
            self.assertEqual(lines[1], "MIRAX: Bon    Kel.  1, Tisch   5, Plu  123, Stk   2")
            self.assertEqual(lines[2], "MIRAX: Storno Kel.  2, Tisch   6, Plu  124, Stk   1")
            # The exchange shows in the receive monitor, each ended by the "R".
            monitor = monitor_lines(st, RECEIVE_MONITOR)
            self.assertIn("E00100501230020R", monitor)
            self.assertIn("E00200601240011R", monitor)
            # Switched off: no more polls (the last one is still unanswered).
            self.assertEqual(st.recv(timeout=2.5), b"")


if __name__ == "__main__":
    BINARY = harness.binary_from_argv()
    unittest.main(verbosity=2)
