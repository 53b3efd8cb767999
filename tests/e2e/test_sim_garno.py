"""The station against the simulated GARNO 4 node (sim:garno): the
automatic bon query fetches the node's whole stock and then asks about
every 2 seconds; the reports are shown with the sums the node sent; the
node's terminal gets the table answers the station's memory must give."""

import re
import unittest

import harness
from harness import MENU
from sim_station import TIMEOUT, SimStation

BINARY = None

STOCK = [
    " Kell  1 Pr.1 Ti   12  2*PLU     101 Su:     9,00",
    " Kell  1 Pr.1 Ti   12  3*Getr.   205 Su:     8,40",
    " Kell  1 Pr.1 Ti   12  1*Beilage   7",
    " Kell  2 Pr.1 Ti   14    Sparte    3 Su:    12,50",
    " NACHFOLGE",
    " Kell  2 Pr.2 Ti   14  1*ExtPLU 1234 Su:    15,90",
    " STORNOBON",
    " Kell  1 Pr.1 Ti   12  1*PLU     101 Su:     4,50",
    " HAUS-BON",
    " Kell  3 Pr.1 Ti   20  2*PLU     310 Su:     5,60",
    " Keine Bonierungen !",
]

TISCH_BONS, ABRECHNUNGEN = "GARNO 4 TISCH-BONS", "GARNO 4 ABRECHNUNGEN"


def amounts(text):
    """The amounts in a line, as the station and the simulator both write them."""
    return re.findall(r"\d+,\d\d", text)


class Garno(unittest.TestCase):
    def test_automatic_bon_query_fetches_the_stock_then_asks_every_two_seconds(self):
        with SimStation(BINARY, "garno") as st:
            st.automatic_query(TISCH_BONS)
            st.wait_until(lambda: st.messages() == STOCK, TIMEOUT, "the whole stock")
            st.wait_logged("no bons", count=4)
            st.keys("Left")
            queries = st.times("<- 0018  bon query")
            no_bons = st.times("-> 0119  no bons")
            # One query for each record and the first no-bons at once, then one
            # about every 2 seconds.
            after = [q for q in queries if q > no_bons[0]]
            self.assertGreaterEqual(len(after), 3)
            for a, b in zip(after, after[1:]):
                self.assertGreater(b - a, 0.9)
                self.assertLess(b - a, 3.5)
            self.assertEqual(len(st.logged("bon record, ")), 7)
            self.assertEqual(st.messages(), STOCK)  # " Keine Bonierungen !" once
            # The capture has the same conversation from the station's side.
            self.assertIn("COM2 TX 02 30 30 31 38 03 0A  |.0018..|", st.capture_lines())

    def test_reports_show_the_sums_the_node_sent(self):
        with SimStation(BINARY, "garno") as st:
            st.open_family(ABRECHNUNGEN)
            cases = [
                # (the menu line, the station's first line, its number of lines)
                ("Ges.Sparten", "Gesamt Sparten TAG:", 7),
                ("Alle Kellner", "Alle Kellner Sparten TAG:", 4),
                ("Kel.Sparten", "Kellner Sparten TAG:   1", 7),
            ]
            shown = 0
            for line, title, count in cases:
                with self.subTest(title):
                    st.go_to(line)
                    st.keys("Enter")
                    st.wait_until(lambda: len(st.messages()) >= shown + count, TIMEOUT, title)
                    lines = st.messages()[shown:shown + count]
                    shown += count
                    self.assertEqual(lines[0], title)
                    sent = st.wait_logged("-> 01054")[-1]
                    # Every amount the node sent, summed where the station sums.
                    self.assertEqual(sum((amounts(l) for l in lines[1:]), []), amounts(sent))
            # Deleted, the department totals come back as zeros.
            st.go_to("L\u00f6sche Sparten")
            st.keys("Enter")
            st.wait_logged("<- 000642  delete the department totals, day")
            st.go_to("Ges.Sparten")
            st.keys("Enter")
            st.wait_until(lambda: len(st.messages()) >= shown + 7, TIMEOUT, "the report again")
            self.assertEqual(st.messages()[shown + 1],
                             "Summe:       0,00      0,00      0,00      0,00")

    def test_terminal_table_requests_answered_from_the_memory(self):
        with SimStation(BINARY, "garno --terminal 1") as st:
            st.wait_for_text("PC-COM:            2", where=MENU)
            st.wait_logged("terminal: table answer as expected", count=4, timeout=30)
            self.assertEqual(st.logged("differs"), [])
            self.assertEqual(st.logged("no table answer"), [])
            # The station took the terminal's first bid as the choice of protocol.
            self.assertTrue(st.messages()[0].startswith(" 05"), st.messages())
            self.assertIn(" Kell  4 Pr.1 Ti   33  2*PLU      42 Su:     7,00", st.text())
            self.assertIn(" Kell  4 Pr.1 Ti   33  1*Getr.     7 Su:     2,50", st.text())


if __name__ == "__main__":
    BINARY = harness.binary_from_argv()
    unittest.main(verbosity=2)
