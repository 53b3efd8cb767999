"""Blocks received from the line by the running station: the first bid only
selects the block protocol, every later bid is answered, and the receive
monitor shows each exchange on a line of its own."""

import time
import unittest

import harness
from harness import (DLE, ENQ, EOT, MESSAGES, RECEIVE_MONITOR, Station, bcc, frame,
                     monitor_line)

BINARY = None


class Receive(unittest.TestCase):
    def exchange(self, st, text):
        st.send(ENQ)
        self.assertEqual(st.recv_until(DLE + b"0", timeout=5), DLE + b"0")
        st.send(frame(text))
        self.assertEqual(st.recv_until(DLE + b"1", timeout=5), DLE + b"1")
        st.send(EOT)

    def test_first_bid_selects_the_protocol_then_blocks_are_answered(self):
        with Station(BINARY) as st:
            st.wait_for_text(" MENUE ")

            # The first ENQ is taken as the family and not answered.
            st.send(ENQ)
            st.wait_for_text(" 05", where=MESSAGES)

            # Texts the station only shows or ignores, so it sends nothing back.
            # The next bid waits until the station has taken the EOT: one
            # that is already waiting then is shown outside the exchange.
            texts = [b"0019", b"0005990000", b"0019"]
            for i, text in enumerate(texts):
                self.exchange(st, text)
                st.wait_until(
                    lambda: st.region(*RECEIVE_MONITOR).split("\n")[2 + i].rstrip()
                    == monitor_line(text),
                    what="monitor line %d" % (i + 1))
            # Nothing was answered: the next bid's answer is the first byte
            # since the first bid.
            self.assertEqual(st.sends_next(ENQ, DLE + b"0"), DLE + b"0")

    def test_wrong_check_character_gets_no_answer_and_the_next_bid_works(self):
        with Station(BINARY) as st:
            st.wait_for_text(" MENUE ")
            st.send(ENQ)
            st.wait_for_text(" 05", where=MESSAGES)

            st.send(ENQ)
            self.assertEqual(st.recv_until(DLE + b"0", timeout=5), DLE + b"0")
            st.send(frame(b"0019", check=bcc(b"0019") ^ 0x40))

            self.exchange(st, b"0019")  # its first answer is the next byte sent
            st.wait_for_text(monitor_line(b"0019"), where=RECEIVE_MONITOR)
            self.assertEqual(st.sends_next(ENQ, DLE + b"0"), DLE + b"0")


if __name__ == "__main__":
    BINARY = harness.binary_from_argv()
    unittest.main(verbosity=2)
