"""A capture decoded offline (--decode): no screen, no line; every block and
record of the capture in the journal's format, and the message lines the
station's own decoders make of it, the same as the screen showed during
the run that was captured, in order."""

import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import harness
from sim_station import TIMEOUT, SimStation

BINARY = None

TISCH_BONS, KAV = "GARNO 4 TISCH-BONS", "KAV + Pr\u00fcfsumme"
MIRAX = "MIRAX neues Protokoll"


def decoded(capture, *args):
    p = subprocess.run([BINARY, "--decode", capture, *args], stdin=subprocess.DEVNULL,
                       capture_output=True, text=True, timeout=30)
    return p.returncode, p.stdout, p.stderr


def text_events(out):
    """(port, kind, rest) per line after the first, colour marks left out."""
    events = []
    for l in out.splitlines()[1:]:
        port, kind, rest = l[10:14].strip(), l[16:31].strip(), l[33:]
        if kind == "message":
            rest = re.sub(r"^\[[a-z ]+\] ", "", rest)
        events.append((port, kind, rest))
    return events


class Decode(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="pruefplatz-decode-e2e-")
        self.capture = os.path.join(self.tmp, "capture.txt")

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def automatic(self, spec, header, enough):
        """The family's automatic query against sim:SPEC until `enough`;
        the screen's message lines, the station's capture kept."""
        with SimStation(BINARY, spec) as st:
            shown, status = st.automatic_until(header, enough)
            self.assertEqual(status, 0)
            shutil.copy(st.capture, self.capture)
        return shown

    def test_garno_bon_query_as_text(self):
        shown = self.automatic("garno", TISCH_BONS,
                               lambda st: "Keine Bonierungen" in "".join(st.messages()))
        status, out, err = decoded(self.capture)
        self.assertEqual((status, err), (0, ""))
        self.assertTrue(out.startswith("# pruefplatz "), out)
        events = text_events(out)
        self.assertEqual([r.rstrip() for _, k, r in events if k == "message"], shown)
        self.assertEqual(len(shown), 11)
        # Each bon after the query that fetched it, with what both mean.
        self.assertEqual(events[0], ("COM2", "lsv2-sent", '"0018" -> 0 acknowledged: bon query'))
        self.assertEqual(events[1], ("COM2", "lsv2-received",
                                     '"01070000000300100100012000020010100000900" -> 0 '
                                     'acknowledged: bon record, article: waiter 1, department 1, '
                                     'table 12, 2 x PLU 101, 9,00'))
        self.assertEqual(events[2][:2], ("COM2", "message"))
        self.assertEqual(events[-1], ("-", "end", "end of the capture; 8 x lsv2-sent 0 "
                                      "acknowledged, 8 x lsv2-received 0 acknowledged"))
        # The capture's own times, in order.
        times = [int(l.split()[0]) for l in out.splitlines()[1:]]
        self.assertEqual(times, sorted(times))

    def test_kav_with_bad_checks_as_json_lines(self):
        shown = self.automatic("kav --bad-check 3", KAV, lambda st: len(st.messages()) >= 8)
        with open(self.capture) as f:
            capture = f.read()
        self.assertIn("# COM2 family KAV\n", capture)
        status, out, err = decoded(self.capture, "--journal-format", "jsonl")
        self.assertEqual((status, err), (0, ""))
        lines = [json.loads(l) for l in out.splitlines()]
        self.assertEqual(lines[0]["kind"], "start")
        self.assertEqual([e["text"] for e in lines if e["kind"] == "message"], shown)
        received = [e for e in lines if e["kind"] == "record-received" and len(e["text"]) > 1]
        wrong = [e for e in received if e["code"] == 1]
        self.assertEqual([e["text"] for e in wrong], ["T0070121", "S0025"])
        self.assertEqual((wrong[0]["meaning"], wrong[0]["about"]),
                         ("wrong check 60 (expected 61), answered F", "open table 12, waiter 7"))
        self.assertEqual(received[0]["meaning"], "check right, answered R")
        polls = [e for e in lines if e["kind"] == "record-sent" and e["text"] == "E"]
        self.assertEqual(polls[0]["about"], "poll")
        self.assertEqual(polls[0]["meaning"], "answered with a record")
        self.assertEqual(lines[-1]["kind"], "end")

        # Without its family note the records are the family's named.
        bare = os.path.join(self.tmp, "bare.txt")
        with open(bare, "w") as f:
            f.write(capture.replace("# COM2 family KAV\n", ""))
        status, named, err = decoded(bare, "--family", "kav", "--journal-format", "jsonl")
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(named.splitlines()[1:], out.splitlines()[1:])
        # And nothing but their bytes says nothing.
        status, nameless, err = decoded(bare, "--journal-format", "jsonl")
        self.assertEqual((status, err), (0, ""))
        self.assertEqual([json.loads(l)["kind"] for l in nameless.splitlines()], ["start", "end"])

    def test_mirax_bons_with_their_family_note(self):
        shown = self.automatic("mirax", MIRAX, lambda st: len(st.messages()) >= 4)
        status, out, err = decoded(self.capture)
        self.assertEqual((status, err), (0, ""))
        events = text_events(out)
        self.assertEqual([r.rstrip() for _, k, r in events if k == "message"], shown)
        self.assertIn(("COM2", "record-received", '"00100501230011" -> answered R: storno: '
                       'waiter 1, table 5, 1 x PLU 123'), events)

    def test_a_tolv500_terminal_by_both_programs_captures(self):
        """The station's capture and the simulator's (no port, taken at the
        device's end) decode to the same lines."""
        device = os.path.join(self.tmp, "device.txt")
        with SimStation(BINARY, "tolv500 --terminal 1 --capture " + device) as st:
            st.wait_until(lambda: len(st.messages()) >= 5, TIMEOUT, "five terminal messages")
            shown = st.messages()
            st.signal(15)
            st.wait_exit()
            shutil.copy(st.capture, self.capture)
        results = []
        for capture, port in ((self.capture, "COM2"), (device, "-")):
            with self.subTest(capture):
                status, out, err = decoded(capture)
                self.assertEqual((status, err), (0, ""))
                events = text_events(out)
                messages = [r.rstrip() for _, k, r in events if k == "message"]
                self.assertEqual(messages[:len(shown)], shown)
                self.assertIn((port, "lsv2-received", '"5540123CC900070C00" -> 0 acknowledged: '
                               'table request of terminal 12 3C: waiter 7, table 12'), events)
                results.append([(k, r) for _, k, r in events if k != "end"][:3 * len(shown)])
        self.assertEqual(results[0], results[1])

    def test_a_file_that_is_not_a_capture_is_refused_with_its_line(self):
        with open(self.capture, "w") as f:
            f.write("# line capture\n      100 COM2 RX 10 30  |.0|\n\nbon 12 storno\n")
        status, out, err = decoded(self.capture)
        self.assertEqual(status, 1)
        self.assertEqual(out, "")
        self.assertEqual(err, "pruefplatz: --decode %s: line 4 is not a run of a capture: "
                              "'bon 12 storno'\n" % self.capture)

    def test_it_opens_no_line(self):
        status, out, err = harness.run_plain(BINARY, "--decode", self.capture, "--com2", "none")
        self.assertEqual(status, 2)
        self.assertIn("'--decode' opens no line", err)


if __name__ == "__main__":
    BINARY = harness.binary_from_argv()
    unittest.main(verbosity=2)
