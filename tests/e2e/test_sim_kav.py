"""The station against the simulated KAV device: the automatic poll fetches
the device's records, each tested and answered; every third one comes with
a wrong check, which the station answers "F" and shows with its error text;
the station's own records pass the device's check."""

import unittest

import harness
from sim_station import TIMEOUT, SimStation

BINARY = None

KAV = "KAV + Pr\u00fcfsumme"

RECORDS = [
    "KAV: Tisch anlegen  Tisch  12, Kel  3",
    "KAV: Kellner freigabe  Kel   7",
    "KAV: Tisch anlegen  Kel   7 Tisch  12 FEHLER Chk (61)",
    "KAV: AutoCredit aufz\u00e4hlen  Kel  12, PLU  25",
    "KAV: Kellner sperren   Kel   7",
    "KAV: Credit storno     PLU   25 FEHLER Chk (54)",
    "KAV: Tisch l\u00f6schen  Tisch  12",
    "KAV: Kellner sperren   Kel   7",
]


class Kav(unittest.TestCase):
    def test_automatic_poll_with_every_third_check_wrong(self):
        with SimStation(BINARY, "kav --bad-check 3") as st:
            st.automatic_query(KAV)
            st.wait_until(lambda: len(st.messages()) >= len(RECORDS), TIMEOUT, "eight records")
            st.wait_logged("no record left", count=2)
            st.keys("Left")
            self.assertEqual([l.rstrip() for l in st.messages()], RECORDS)
            self.assertEqual(len(st.logged("answer as expected")), 8)
            self.assertEqual(st.logged("differs"), [])
            self.assertEqual(len(st.logged("<- F  check wrong")), 2)

    def test_the_stations_records_pass_the_devices_check(self):
        with SimStation(BINARY, "kav") as st:
            st.open_family(KAV)
            st.go_to("l\u00f6sche & \u00f6ffne")
            st.keys("Enter")
            st.wait_logged("<- @000001  table record: table 0, waiter 1, check 41 right")
            st.go_to("Credit")
            st.keys("Enter")  # credit mode 0: quantity and article
            st.wait_logged("<- K00010001  credit count-up: quantity 1, PLU 1, check 4B right")
            st.keys("Right", "Enter")  # mode 1: the article alone
            st.wait_logged("<- K0001  credit count-up: PLU 1, check 4A right")
            self.assertEqual(len(st.logged("-> R  check right")), 3)
            self.assertEqual(st.logged("wrong"), [])


if __name__ == "__main__":
    BINARY = harness.binary_from_argv()
    unittest.main(verbosity=2)
