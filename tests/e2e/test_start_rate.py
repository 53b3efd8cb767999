"""--baud RATE on both programs: the station opens COM2 at that rate, the
simulator sets it on the station's pseudo-terminal link, and a bon query
is answered at 115200. The menu's field holds what gives that divisor, and
the journal says the UART's rate and the field's value where they differ."""

import os
import shutil
import subprocess
import tempfile
import termios
import unittest

import harness
from harness import MENU, MESSAGES, Station, speed, wait_until

BINARY = None
SIM = None
FIRST_RECORD = "Kell  1 Pr.1 Ti   12  2*PLU     101 Su:     9,00"
TIMEOUT = 15.0


def read(path):
    with open(path) as f:
        return f.read()


class StartRate(unittest.TestCase):
    def test_115200_on_both_ends_answers_a_bon_query(self):
        st = Station(BINARY, ["--baud", "115200"])
        st.start(wait_link=False)
        self.addCleanup(st.stop)
        self.journal = os.path.join(st.dir, "journal.txt")
        wait_until(lambda: os.path.islink(st.link), what="the COM2 link")
        log = os.path.join(st.dir, "sim.log")
        with open(log, "w") as out:
            sim = subprocess.Popen([SIM, "garno", st.link, "--baud", "115200"],
                                   stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT)
        self.addCleanup(sim.wait, 5)
        self.addCleanup(sim.terminate)
        wait_until(lambda: speed(st.link) == termios.B115200, what="115200 on the link")

        st.wait_for_text("Baud Rate:     65535", where=MENU)
        st.go_to("GARNO 4 TISCH-BONS", "BON-Anfragen")
        st.keys("Enter")
        st.wait_for_text(FIRST_RECORD, timeout=TIMEOUT, where=MESSAGES)
        self.assertIn("<- 0018", read(log))

    def test_the_journal_says_each_rate_once_with_the_field_where_they_differ(self):
        for baud, field, said in (("115200", "65535", "115200 baud 8N2 menu 65535"),
                                  ("16457", "16457", "16457 baud 8N2")):
            with self.subTest(baud=baud):
                d = tempfile.mkdtemp(prefix="pruefplatz-rate-")
                self.addCleanup(shutil.rmtree, d, True)
                journal = os.path.join(d, "journal.txt")
                with Station(BINARY, ["--baud", baud, "--journal", journal]) as st:
                    st.wait_for_text("Baud Rate:%10s" % field, where=MENU)
                    st.set_baud(12345)
                    wait_until(lambda: "12800 baud 8N2 menu 12345" in read(journal),
                               what="the typed rate in the journal")
                lines = read(journal).splitlines()
                self.assertIn("COM2 pty:", lines[0])
                self.assertIn("at %s baud" % baud, lines[0])
                ports = [l.split(None, 3)[3] for l in lines[1:] if l.split()[2:3] == ["port"]]
                self.assertEqual(ports, [said, "12800 baud 8N2 menu 12345"], "each change once")


if __name__ == "__main__":
    BINARY = harness.binary_from_argv()
    SIM = os.path.join(os.path.dirname(BINARY), "pruefplatz-sim")
    unittest.main(verbosity=2)
