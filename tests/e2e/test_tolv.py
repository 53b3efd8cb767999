"""TOLV terminals against the running station: from the "TOLV 600 Test"
menu a credit and the clears of the day's and the month's totals go out
byte for byte."""

import unittest

import harness
from harness import DLE, ENQ, EOT, MENU, Station, frame

BINARY = None

# Generous for a whole exchange even at slow line rates (at 9600 baud a
# character takes about 1.15 ms; the longest block here is under 30).
TIMEOUT = 10.0


def take_exactly(test, st, text):
    """The station's next exchange, checked byte for byte and acknowledged."""
    test.assertEqual(st.recv_exactly(1, TIMEOUT), ENQ)
    st.send(DLE + b"0")
    block = frame(text)
    test.assertEqual(st.recv_exactly(len(block), TIMEOUT), block)
    st.send(DLE + b"1")
    test.assertEqual(st.recv_exactly(1, TIMEOUT), EOT)


class Tolv600(unittest.TestCase):
    def test_credit_and_both_clears_from_the_menu(self):
        with Station(BINARY) as st:
            st.wait_for_text("PC-COM:            2", where=MENU)
            st.keys(*["Down"] * 7, "Enter")
            st.wait_for_text("  TOLV 600", where=MENU)
            st.keys(*["Down"] * 7)
            st.wait_for_text("Credit aufz\u00e4hlen   1", where=MENU)
            self.assertEqual(st.drain(), b"")

            # Start values: waiter 1, article 1, quantity 1.
            st.keys("Enter")
            take_exactly(self, st, b"55405540DE060101000100")

            st.keys("Down", "Enter")
            take_exactly(self, st, b"55405540940100")
            st.keys("Left")
            st.wait_for_text("L\u00f6sche gesamt    MON", where=MENU)
            st.keys("Enter")
            take_exactly(self, st, b"55405540940180")
            self.assertEqual(st.drain(), b"")


if __name__ == "__main__":
    BINARY = harness.binary_from_argv()
    unittest.main(verbosity=2)
