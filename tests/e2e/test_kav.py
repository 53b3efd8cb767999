"""The KAV family over a pseudo-terminal, with the peer playing a KAV device:
the station's table record with its check character, the device's records
answered "R" or "F" and shown, and the automatic poll answered with records.

Every wait for the line allows seconds for a few characters, so that the
test holds at 9600 baud (about 1.15 ms a character) as well as at the
speed of an unpaced pty."""

import re
import unittest

import harness
from harness import MENU, MESSAGES, SEND_MONITOR, Station, xor_check

BINARY = None

# Lines of the KAV submenu (from its title, line 0) and the screen row of each.
POLL_LINE, TABLE_RECORD_LINE = 7, 8
MENU_TOP_ROW = MENU[1]
LINE_TIMEOUT = 5.0
# The automatic poll comes once the repeat interval (1 s) has passed, that is
# after between one and two seconds.
POLL_TIMEOUT = 5.0


def checked(record):
    return record + bytes([xor_check(record)])


class KavDevice(unittest.TestCase):
    def highlighted(self, st, line, text):
        st.wait_until(lambda: re.search(r"\x1b\[44m" + re.escape(text),
                                        st.screen(colours=True)[MENU_TOP_ROW - 1 + line]),
                      what="%r highlighted" % text)

    def test_records_answered_and_the_automatic_poll(self):
        with Station(BINARY) as st:
            st.wait_for_text(" MENUE ")
            st.go_to("KAV + Pr\u00fcfsumme", "l\u00f6sche & \u00f6ffne")
            self.highlighted(st, TABLE_RECORD_LINE, "l\u00f6sche & \u00f6ffne Ti  0")

            # The table record with the start values and its check byte 0x41;
            # the device's "R" ends the exchange in the send monitor. Nothing
            # was sent before: the record is the first the station sends.
            st.keys("Enter")
            self.assertEqual(st.recv_exactly(8, LINE_TIMEOUT), b"@000001\x41")
            st.send(b"R")
            st.wait_for_text("@000001 41R", where=SEND_MONITOR)

            # Records from the device: one right, one with a wrong check.
            st.send(checked(b"@01203"))
            self.assertEqual(st.recv_exactly(1, LINE_TIMEOUT), b"R")
            st.wait_for_text("KAV: Tisch anlegen  Tisch  12, Kel  3", where=MESSAGES)
            st.send(b"A007\x00")
            self.assertEqual(st.recv_exactly(1, LINE_TIMEOUT), b"F")
            st.wait_for_text("KAV: Kellner freigabe  Kel   7 FEHLER Chk (76)", where=MESSAGES)

            # The automatic poll: each record the device sends in answer is
            # answered and followed at once by the next poll.
            st.go_to("BON-Anfragen")
            self.highlighted(st, POLL_LINE, "BON-Anfragen")
            st.keys("Right")
            st.wait_for_text("BON-Anfragen   autom", where=MENU)
            self.assertEqual(st.recv_exactly(1, POLL_TIMEOUT), b"E")
            st.send(checked(b"K00030025"))
            self.assertEqual(st.recv_exactly(2, LINE_TIMEOUT), b"RE")
            st.send(checked(b"Q012025"))
            self.assertEqual(st.recv_exactly(2, LINE_TIMEOUT), b"RE")
            st.wait_for_text("KAV: Credit aufz\u00e4hlen Stk:    3 PLU   25", where=MESSAGES)
            st.wait_for_text("KAV: AutoCredit aufz\u00e4hlen  Kel  12, PLU  25", where=MESSAGES)

            # Switched off, the polls stop (one may have gone out before).
            st.keys("Left")
            st.wait_until(lambda: "autom" not in st.region(*MENU), what="the poll switched off")
            self.assertEqual(st.drain().strip(b"E"), b"")
            self.assertEqual(st.recv(timeout=2.5), b"")


if __name__ == "__main__":
    BINARY = harness.binary_from_argv()
    unittest.main(verbosity=2)
