"""The station against the simulated TOLV terminals: the TOLV 500 terminal's
bookings and table requests are shown, booked and answered as its own
account of the table memory expects; the TOLV 600 terminal takes the
station's credit and clear-totals messages."""

import unittest

import harness
from harness import MENU
from sim_station import TIMEOUT, SimStation

BINARY = None

TOLV_600 = "TOLV 600 Test"


class Tolv(unittest.TestCase):
    def test_tolv500_bookings_and_table_requests_answered_as_expected(self):
        with SimStation(BINARY, "tolv500 --terminal 1") as st:
            st.wait_for_text("PC-COM:            2", where=MENU)
            # A whole round of the terminal's nine messages.
            st.wait_logged("answer as expected", count=9, timeout=40)
            self.assertEqual(st.logged("differs"), [])
            self.assertEqual(st.logged("no answer"), [])
            shown = st.messages()
            self.assertTrue(shown[0].startswith(" 05"), shown)  # the first bid, untaken
            shown[0] = shown[0][3:]
            self.assertEqual(shown[:9], [
                " TOLV 500 Anfrage: Kellner:  7 Tisch   12",
                " TOLV 500: Kell:  7 Ti   12     3*PLU  258",
                " TOLV 500 Anfrage: Kellner:  7 Tisch   12",
                " TOLV 500 Anfrage: Kellner:  8 Tisch   12",
                " TOLV 500: Kell:  7 Ti   12 65535*PLU   17",
                " TOLV 500 Anfrage: Kellner:  7 Tisch   12",
                " TOLV 500 Anfrage: Kellner:  7 Tisch    5",
                " TOLV 500 Anfrage: Kellner:  7 Tisch   55",
                " TOLV 500 Anfrage: Kellner:  7 Tisch   70",
            ])

    def test_tolv600_takes_the_credit_and_the_clears(self):
        with SimStation(BINARY, "tolv600") as st:
            st.open_family(TOLV_600)
            st.go_to("Credit")
            st.keys("Enter")
            st.wait_logged("<- 55405540DE060101000100  credit count-up: waiter 1, PLU 1, quantity 1")
            st.go_to("L\u00f6sche gesamt")
            st.keys("Enter")  # the day
            st.wait_logged("<- 55405540940100  clear the day's totals")
            st.keys("Right", "Enter")
            st.wait_logged("<- 55405540940180  clear the month's totals")
            self.assertEqual(st.logged("->"), [])  # the block acknowledgement is all it answers
            self.assertEqual(st.logged("not delivered"), [])


if __name__ == "__main__":
    BINARY = harness.binary_from_argv()
    unittest.main(verbosity=2)
