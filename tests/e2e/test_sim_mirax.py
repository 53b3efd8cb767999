"""The station against the simulated MIRAX device: the automatic poll
fetches the device's bon records, each shown and acknowledged, and then
polls about every 2 seconds; the clear-and-open gets the device's answer
between its two records."""

import unittest

import harness
from sim_station import TIMEOUT, SimStation

BINARY = None

MIRAX = "MIRAX neues Protokoll"

RECORDS = [
    "MIRAX: Bon    Kel.  1, Tisch   5, Plu  123, Stk   2",
    "MIRAX: Bon    Kel.  2, Tisch   7, Plu  345, Stk   1",
    "MIRAX: Storno Kel.  1, Tisch   5, Plu  123, Stk   1",
    "MIRAX: Bon    Kel.  3, Tisch  12, Plu   77, Stk   3",
]


class Mirax(unittest.TestCase):
    def test_automatic_poll_fetches_the_records_then_polls_every_two_seconds(self):
        with SimStation(BINARY, "mirax") as st:
            st.automatic_query(MIRAX)
            st.wait_until(lambda: st.messages() == RECORDS, TIMEOUT, "the four records")
            st.wait_logged("-> F  no bon record left", count=3)
            st.keys("Left")
            self.assertEqual(len(st.logged("<- R  acknowledgement")), 4)
            self.assertEqual(st.logged("answer to nothing"), [])
            polls = st.times("<- E  poll")
            # The next poll follows each record at once, then waits for the repeat.
            self.assertLess(polls[4] - polls[0], 2.0)
            for a, b in zip(polls[4:], polls[5:]):
                self.assertGreater(b - a, 0.9)
                self.assertLess(b - a, 3.5)
            self.assertEqual(st.messages(), RECORDS)

    def test_clear_and_open_gets_an_answer_between_its_records(self):
        with SimStation(BINARY, "mirax") as st:
            st.open_family(MIRAX)
            st.go_to("l\u00f6sche & \u00f6ffne")
            st.keys("Enter")
            st.wait_logged("<- @000001  table record: open table 0 for waiter 1")
            acks = st.wait_logged("-> R  acknowledgement", count=2)
            texts = [t for _, t in st.log()]
            first = texts.index("<- @000000  table record: clear table 0")
            self.assertEqual(texts[first + 1], "-> R  acknowledgement")
            self.assertEqual(len(acks), 2)
            st.go_to("Credit")
            st.keys("Enter")  # a credit
            st.wait_logged("<- K001001  credit count-up: count 1, waiter 1")
            st.go_to("Tag l\u00f6schen")
            st.keys("Enter")  # the day cleared
            st.wait_logged("<- CYZ  clear the day")
            st.wait_logged("-> R  acknowledgement", count=4)


if __name__ == "__main__":
    BINARY = harness.binary_from_argv()
    unittest.main(verbosity=2)
