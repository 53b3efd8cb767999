"""The pty link runs at the rate set in the menu, like a cable: a peer that
writes faster is held back and loses nothing, and a bid sent together with
the EOT before it is the next exchange. (Keys through a flood at full speed
have a time limit: test_idle_cost.py.)"""

import time
import unittest

import harness
from harness import (DLE, ENQ, EOT, FULL_SPEED, MESSAGES, RECEIVE_MONITOR, Station, frame,
                     monitor_line)

BINARY = None
WIDTH = MESSAGES[2] - MESSAGES[0] + 1
HEIGHT = MESSAGES[3] - MESSAGES[1] + 1


def text(n):
    """n characters of "0000000 0000001 ...": no two windows' worth alike."""
    return "".join("%07u " % i for i in range(n // 8 + 1))[:n].encode()


def window_after(data):
    """The message window once `data` (printable, no line ends) was shown
    from its first cell: rows of its width, the cursor on the row after a
    full one."""
    s = data.decode()
    rows = [s[i:i + WIDTH] for i in range(0, len(s), WIDTH)]
    if len(s) % WIDTH == 0:
        rows.append("")
    rows = rows[-HEIGHT:]
    rows += [""] * (HEIGHT - len(rows))
    return "\n".join(r.ljust(WIDTH) for r in rows)


def shows_all_of(st, data):
    return st.region(*MESSAGES) == window_after(data)


class Pace(unittest.TestCase):
    def test_a_fast_writer_is_held_back_at_9600_and_loses_nothing(self):
        with Station(BINARY) as st:
            st.wait_for_text(" MENUE ")
            data = text(5000)  # 5.7 s at 9600 baud, 11 bits a character
            start = time.monotonic()
            st.send(data)
            time.sleep(1.0)
            self.assertNotIn(data[-16:].decode(), st.region(*MESSAGES),
                             "the end arrived faster than the line carries it")
            st.wait_until(lambda: shows_all_of(st, data), timeout=20,
                          what="all 5000 characters in the message window")
            self.assertGreater(time.monotonic() - start, 5.0)

    def test_a_bid_sent_with_the_eot_before_it_is_the_next_exchange(self):
        with Station(BINARY) as st:
            st.wait_for_text(" MENUE ")
            st.set_baud(FULL_SPEED)
            st.send(ENQ)  # the first bid only selects the block protocol
            st.wait_for_text(" 05", where=MESSAGES)
            # Texts whose check character the monitor shows as a number
            # (STX, ETX, EOT and DLE would be shown by their names).
            texts = [b"%04d" % n for n in range(19, 60)
                     if harness.bcc(b"%04d" % n) not in (0x02, 0x03, 0x04, 0x10)][:12]
            st.send(ENQ)
            for i, t in enumerate(texts):
                self.assertEqual(st.recv_until(DLE + b"0", timeout=5), DLE + b"0")
                st.send(frame(t))
                self.assertEqual(st.recv_until(DLE + b"1", timeout=5), DLE + b"1")
                st.send(EOT + (ENQ if i + 1 < len(texts) else b""))
            lines = [monitor_line(t) for t in texts[-7:]]
            st.wait_until(lambda: [r.rstrip() for r in
                                   st.region(*RECEIVE_MONITOR).split("\n")[1:]] == lines,
                          what="the last seven exchanges in the receive monitor")
            # The decoder's lines only: an exchange shown outside the receive
            # monitor would be control characters in hex (" 05 10 0 02 ...").
            messages = st.region(*MESSAGES)
            self.assertEqual(messages.count(" 05"), 1, messages)
            self.assertNotIn(" 02", messages)


if __name__ == "__main__":
    BINARY = harness.binary_from_argv()
    unittest.main(verbosity=2)
