"""The status row below the 80 x 50 screen, where the terminal has more
rows: the port and its wiring, what the station waits for right now, the
last exchange's result and the files in use. At exactly 50 rows there is
none."""

import os
import unittest

import harness
from harness import Station

BINARY = None


class StatusRow(unittest.TestCase):
    def test_a_silent_device_shows_as_the_bid_the_station_waits_on(self):
        # Wide enough for the whole row; a narrower terminal cuts its end.
        with Station(BINARY, ["--journal", "/dev/null"], size=(110, 52)) as st:
            st.wait_for_text(" MELDUNG ")
            st.wait_until(lambda: "wartet: Taste oder Zeichen" in st.row(51), what="the row")
            row = st.row(51)
            self.assertTrue(row.startswith("COM2 pty:\u2026"), row)
            self.assertIn("/com2 9600 Bd 8N2 \u2502 wartet: Taste", row)
            self.assertIn("Journal: null", row)
            self.assertEqual(st.row(52).strip(), "")
            # The node says nothing: the station waits on its first bid, and
            # the row says so, then on the next once a NAK came.
            st.open_menu("GARNO 4 TISCH-BONS")
            st.go_to("BON-Anfragen")
            st.keys("Enter")
            st.wait_until(lambda: "wartet: Antwort auf ENQ 1 von 6" in st.row(51),
                          what="the first bid's wait")
            st.recv_until(harness.ENQ)
            st.send(harness.NAK)
            st.wait_until(lambda: "wartet: Antwort auf ENQ 2 von 6" in st.row(51),
                          what="the second bid's wait")
            # A key ends the wait; the result stays in the row.
            st.keys("Escape")
            st.wait_until(lambda: "zuletzt gesendet 0018: 3 fehlgeschlagen" in st.row(51),
                          what="the result")

    def test_none_at_exactly_fifty_rows_and_back_when_the_terminal_grows(self):
        with Station(BINARY) as st:
            st.wait_for_text(" MELDUNG ")
            self.assertEqual(len(st.screen()), 50)
            self.assertNotIn("wartet:", st.text())
            st.resize(80, 51)
            st.wait_until(lambda: "wartet: Taste oder Zeichen" in st.row(51),
                          what="the row once there is room")
            st.resize(80, 50)
            st.wait_until(lambda: "wartet:" not in st.text(), what="the row gone")
            self.assertEqual(st.row(1)[:18], "\u250c\u2500\u2500\u2500\u2500\u2500\u2500"
                                             "\u2500\u2500 EMPFANG ")

    def test_what_happened_while_there_was_no_room_shows_once_there_is(self):
        # Exchanges at 50 rows draw no row; grown again, the terminal shows
        # the row as it stands now, not as it stood when it was last drawn.
        with Station(BINARY, size=(110, 51)) as st:
            st.wait_until(lambda: "wartet: Taste oder Zeichen" in st.row(51), what="the row")
            st.resize(110, 50)
            st.wait_until(lambda: "wartet:" not in st.text(), what="the row gone")
            st.send(harness.ENQ)  # the first bid only selects the block protocol
            st.wait_for_text(" 05", where=harness.MESSAGES)
            st.lsv2_call(b"0019")
            st.wait_for_text("Keine Bonierungen", where=harness.MESSAGES)
            st.resize(110, 51)
            st.wait_until(lambda: "zuletzt empfangen 0019: 0 empfangen" in st.row(51),
                          what="the last exchange in the row")
            self.assertIn("9600 Bd 8N2 \u2502 wartet: Taste oder Zeichen \u2502 zuletzt",
                          st.row(51))
            # A whole exchange sent at once: its waits change sooner than the
            # row is drawn again; what it ends with is drawn once it is quiet.
            st.send(harness.ENQ + harness.frame(b"0119") + harness.EOT)
            st.wait_until(lambda: "wartet: Taste oder Zeichen \u2502 zuletzt empfangen 0119: 0 "
                                  "empfangen" in st.row(51), what="the second exchange in the row")


if __name__ == "__main__":
    BINARY = harness.binary_from_argv()
    unittest.main(verbosity=2)
