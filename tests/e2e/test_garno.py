"""GARNO 4 against the running station: a peer playing a GARNO 4 node
answers the automatic bon query with bon records until it has none left;
a terminal's table request is answered from the table memory after a bon
for that table; a department report is shown with its seven lines."""

import time
import unittest

import harness
from harness import DLE, ENQ, MENU, MESSAGES, Station

BINARY = None

# Generous for a whole exchange even at slow line rates (at 9600 baud a
# character takes about 1.15 ms; the longest block here is the department
# report of 810 characters, under a second).
TIMEOUT = 10.0

NO_BONS = " Keine Bonierungen !"


def amount(v):
    return b"%08d" % v


def bon(flags, kel, spa, table, stk, plu, summ):
    """A bon record of node 01."""
    return b"0107%s%03d%03d%05d%05d%05d%s" % (flags, kel, spa, table, stk, plu, amount(summ))


def messages(st):
    """The message window's lines that are not blank."""
    return [l.rstrip() for l in st.region(*MESSAGES).split("\n") if l.strip()]


def select_blocks(test, st):
    """The first ENQ only selects the block protocol; it shows as " 05"."""
    st.send(ENQ)
    st.wait_for_text(" 05", where=MESSAGES)


def decoded(test, st):
    """The lines decoded after select_blocks: the first follows the " 05"."""
    shown = messages(st)
    test.assertTrue(shown and shown[0].startswith(" 05"), shown)
    shown[0] = shown[0][3:]
    return shown


class Garno(unittest.TestCase):
    def test_automatic_bon_query_fetches_records_until_there_are_none(self):
        records = [
            (bon(b"00000003", 3, 1, 12, 2, 17, 350),
             " Kell  3 Pr.1 Ti   12  2*PLU      17 Su:     3,50"),
            (bon(b"00000005", 3, 1, 12, 1, 40, 280),
             " Kell  3 Pr.1 Ti   12  1*Getr.    40 Su:     2,80"),
            (bon(b"00000002", 4, 2, 20, 1, 0, 1000),
             " Kell  4 Pr.1 Ti   20    Sparte    2 Su:    10,00"),
        ]
        with Station(BINARY) as st:
            st.wait_for_text("PC-COM:            2", where=MENU)
            st.go_to("GARNO 4 TISCH-BONS", "BON-Anfragen")
            st.keys("Right")
            st.wait_for_text("BON-Anfragen   autom", where=MENU)

            # The first query comes by the repeat timer.
            self.assertEqual(st.lsv2_take(TIMEOUT), b"0018")
            for text, line in records:
                st.lsv2_call(text, timeout=TIMEOUT)
                st.wait_for_text(line, where=MESSAGES, timeout=TIMEOUT)
                # The next query follows each record at once.
                self.assertEqual(st.lsv2_take(TIMEOUT), b"0018")

            st.lsv2_call(b"0019", timeout=TIMEOUT)
            st.wait_for_text(NO_BONS, where=MESSAGES, timeout=TIMEOUT)
            # From now on the node is asked about every 2 seconds: more than
            # one second of the station's clock must have passed.
            for _ in range(2):
                asked = time.monotonic()
                self.assertEqual(st.lsv2_take(TIMEOUT), b"0018")
                waited = time.monotonic() - asked
                self.assertGreater(waited, 0.9)
                self.assertLess(waited, 3.5)
                st.lsv2_call(b"0019", timeout=TIMEOUT)

            self.assertEqual(st.lsv2_take(TIMEOUT), b"0018")
            st.keys("Left")
            st.wait_for_text("BON-Anfragen        ", where=MENU)
            shown = messages(st)
            self.assertEqual(shown, [line for _, line in records] + [NO_BONS])
            self.assertEqual(st.drain(quiet=2.5), b"")

    def test_terminal_table_request_answered_from_the_memory(self):
        with Station(BINARY) as st:
            st.wait_for_text("PC-COM:            2", where=MENU)
            select_blocks(self, st)

            st.lsv2_call(bon(b"00000003", 3, 1, 12, 2, 17, 350), timeout=TIMEOUT)
            st.wait_for_text(" Kell  3 Pr.1 Ti   12  2*PLU      17 Su:     3,50",
                             where=MESSAGES, timeout=TIMEOUT)
            # Waiter 3 tests table 12: his, with the bon's sum.
            st.lsv2_call(b"0013000030012", timeout=TIMEOUT)
            self.assertEqual(st.lsv2_take(TIMEOUT), b"0021000030001200000350")
            # Waiter 4 may not have it: status 5 names waiter 3.
            st.lsv2_call(b"0013010040012", timeout=TIMEOUT)
            self.assertEqual(st.lsv2_take(TIMEOUT), b"0021050030001200000350")
            # A version query is answered too, and shows nothing.
            st.lsv2_call(b"0005130001", timeout=TIMEOUT)
            self.assertEqual(st.lsv2_take(TIMEOUT), b"0005130001GARNO-CONTROL V 1.990101")
            self.assertEqual(st.sends_next(ENQ, DLE + b"0"), DLE + b"0")
            self.assertEqual(decoded(self, st),
                             [" Kell  3 Pr.1 Ti   12  2*PLU      17 Su:     3,50"])

    def test_department_report_shows_seven_lines(self):
        report = b"0005430000"
        for d in range(1, 21):
            report += amount(d * 100) + amount(d) + amount(0) + amount(5)
        for k in range(1, 6):
            report += amount(k) + amount(0) + amount(12345678) + amount(0)
        self.assertEqual(len(report), 810)
        lines = [
            "Gesamt Sparten MONAT:",
            "Summe:     210,00      2,10      0,00      1,00",
            "Storno:      0,01      0,00 123456,78      0,00",
            "Scheck:      0,02      0,00 123456,78      0,00",
            "Kreditk:     0,03      0,00 123456,78      0,00",
            "Zubuch:      0,04      0,00 123456,78      0,00",
            "Abbuch:      0,05      0,00 123456,78      0,00",
        ]
        with Station(BINARY) as st:
            st.wait_for_text("PC-COM:            2", where=MENU)
            select_blocks(self, st)
            st.lsv2_call(report, timeout=TIMEOUT)
            st.wait_for_text(lines[-1], where=MESSAGES, timeout=TIMEOUT)
            self.assertEqual(decoded(self, st), lines)
            self.assertEqual(st.sends_next(ENQ, DLE + b"0"), DLE + b"0")


if __name__ == "__main__":
    BINARY = harness.binary_from_argv()
    unittest.main(verbosity=2)
