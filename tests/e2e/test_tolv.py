"""TOLV terminals against the running station: a peer playing a TOLV 500
terminal has its table requests and bookings shown and answered from the
table memory; from the "TOLV 600 Test" menu a credit and the clears of the
day's and the month's totals go out byte for byte."""

import unittest

import harness
from harness import DLE, ENQ, EOT, MENU, MESSAGES, Station, frame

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


class Tolv(unittest.TestCase):
    def test_tolv500_terminal_then_tolv600_messages_from_the_menu(self):
        with Station(BINARY) as st:
            st.wait_for_text("PC-COM:            2", where=MENU)
            self.tolv500_terminal(st)
            self.tolv600_from_the_menu(st)

    def tolv500_terminal(self, st):
        # Terminal 12 3C, waiter 7, table 12; the booking is 3 pieces of PLU 258.
        exchanges = [
            (b"5540123CC900070C00", " TOLV 500 Anfrage: Kellner:  7 Tisch   12",
             b"923C5540CA06070500000000"),  # newly opened, sum 0
            (b"5540123CB50007020103000C00", " TOLV 500: Kell:  7 Ti   12     3*PLU  258",
             b"923C554005"),
            (b"5540123CC900070C00", " TOLV 500 Anfrage: Kellner:  7 Tisch   12",
             b"923C5540CA0607002C010000"),  # held by waiter 7 with 300
        ]
        # The first ENQ only selects the block protocol.
        st.send(ENQ)
        st.wait_for_text(" 05", where=MESSAGES)
        for i, (text, line, answer) in enumerate(exchanges):
            st.lsv2_call(text, timeout=TIMEOUT)
            take_exactly(self, st, answer)
            # Each exchange adds its line; the first follows the shown ENQ.
            times = [l for _, l, _ in exchanges[:i + 1]].count(line)
            st.wait_until(lambda: st.region(*MESSAGES).count(line) == times,
                          what="the line %r %d times" % (line, times))
        # Nothing else was sent: the next exchange's ENQ is the next byte.

    def tolv600_from_the_menu(self, st):
        st.go_to("TOLV 600 Test", "Credit")
        st.wait_for_text("Credit aufz\u00e4hlen   1", where=MENU)

        # Start values: waiter 1, article 1, quantity 1.
        st.keys("Enter")
        take_exactly(self, st, b"55405540DE060101000100")

        st.go_to("L\u00f6sche gesamt")
        st.keys("Enter")
        take_exactly(self, st, b"55405540940100")
        st.keys("Left")
        st.wait_for_text("L\u00f6sche gesamt    MON", where=MENU)
        st.keys("Enter")
        take_exactly(self, st, b"55405540940180")
        self.assertEqual(st.sends_next(ENQ, DLE + b"0"), DLE + b"0")


if __name__ == "__main__":
    BINARY = harness.binary_from_argv()
    unittest.main(verbosity=2)
