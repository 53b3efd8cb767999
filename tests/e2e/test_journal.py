"""The journal of a run against a simulated device: every line the message
window showed is in it once, in order, beside the exchanges and records
that brought it, as text or as JSON Lines."""

import json
import os
import unittest

import harness
from sim_station import TIMEOUT, SimStation

BINARY = None

TISCH_BONS, KAV = "GARNO 4 TISCH-BONS", "KAV + Pr\u00fcfsumme"


def text_journal_lines(written):
    """A text journal's first line, and (kind, port, rest) per event line."""
    lines = written.splitlines()
    # Fixed columns: time, port, kind, then what it was.
    return lines[0], [(l[16:31].strip(), l[10:14].strip(), l[33:]) for l in lines[1:]]


def text_messages(events):
    """The message lines, without their colour marks, and the marks."""
    texts, colours = [], []
    for kind, _, rest in events:
        if kind != "message":
            continue
        colour = None
        if rest.startswith("["):
            colour, rest = rest[1:].split("] ", 1)
        texts.append(rest)
        colours.append(colour)
    return texts, colours


class Journal(unittest.TestCase):
    def run_station(self, spec, header, fmt, enough):
        """The family's bon query in automatic mode until `enough`(station),
        then the program ended with J; the screen's message lines by then and
        the journal's text."""
        st = SimStation(BINARY, spec)
        journal = os.path.join(st.sim_dir, "journal")
        st.args += ["--journal", journal, "--journal-format", fmt]
        with st:
            st.automatic_query(header)
            st.wait_until(lambda: enough(st), TIMEOUT, "the device's stock")
            st.keys("Left")
            shown = st.messages()
            st.keys("Escape", "Escape")
            st.wait_for_text("ABBRUCH ? <J>")
            st.keys("J")
            self.assertEqual(st.wait_exit(), 0)
            with open(journal, encoding="utf-8") as f:
                return shown, f.read()

    def test_garno_as_text(self):
        shown, written = self.run_station(
            "garno", TISCH_BONS, "text",
            lambda st: "Keine Bonierungen" in "".join(st.messages()))
        head, events = text_journal_lines(written)
        self.assertRegex(head, r"^# pruefplatz \S+.* journal, started "
                               r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d; "
                               r"COM1 none, COM2 sim:garno at 9600 baud, COM3 none, COM4 none;")
        texts, colours = text_messages(events)
        # What the screen showed, once each and in order; then the question
        # that ended the run.
        self.assertEqual(texts, shown + [" ABBRUCH ? <J>"])
        self.assertEqual(len(shown), 11)
        # The storno bon is red on the screen, and so in the journal.
        red = [t for t, c in zip(texts, colours) if c == "red"]
        self.assertEqual(red, [" STORNOBON", " Kell  1 Pr.1 Ti   12  1*PLU     101 Su:     4,50"])
        self.assertEqual(events[0], ("port", "COM2", "9600 baud 8N2"))
        # Each record shown came in an exchange that went well.
        self.assertIn(("lsv2-sent", "COM2", '"0018" -> 0 acknowledged'), events)
        received = [r for k, _, r in events if k == "lsv2-received"]
        self.assertIn('"0119" -> 0 received', received)
        self.assertEqual(len([r for r in received if r.startswith('"0107')]), 7)

    def test_kav_with_bad_checks_as_json_lines(self):
        shown, written = self.run_station(
            "kav --bad-check 3", KAV, "jsonl",
            lambda st: len(st.messages()) >= 8)
        lines = [json.loads(l) for l in written.splitlines()]
        self.assertEqual(lines[0]["kind"], "start")
        self.assertEqual(lines[0]["ports"][1], {"port": 2, "wiring": "sim:kav --bad-check 3",
                                                "rate": 9600})
        events = lines[1:]
        texts = [e["text"] for e in events if e["kind"] == "message"]
        self.assertEqual(texts, shown + [" ABBRUCH ? <J>"])
        self.assertIn("KAV: AutoCredit aufz\u00e4hlen  Kel  12, PLU  25", texts)
        received = [e for e in events if e["kind"] == "record-received"]
        wrong = [e for e in received if e["code"] == 1]
        self.assertEqual([e["text"] for e in wrong], ["T0070121", "S0025"])
        self.assertEqual(wrong[0]["meaning"], "wrong check 60 (expected 61), answered F")
        self.assertEqual(len(received) - len(wrong), 6)
        self.assertTrue(all(e["port"] == 2 for e in received))
        # Every field in every line, null where the kind has none.
        poll = next(e for e in events if e["kind"] == "record-sent")
        self.assertIsInstance(poll.pop("time"), int)
        self.assertEqual(poll, {"kind": "record-sent", "port": 2, "text": "E", "colour": None,
                                "code": None, "meaning": None})


if __name__ == "__main__":
    BINARY = harness.binary_from_argv()
    unittest.main(verbosity=2)
