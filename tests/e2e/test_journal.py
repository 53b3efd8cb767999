"""The journal of a run against a simulated device: every line the message
window showed is in it once, in order, beside the exchanges and records
that brought it, as text or as JSON Lines. The run's capture played back
as a line (replay:) brings the same lines again: with the same keys where
the station asked, on its own and headless where the device spoke first."""

import json
import os
import shutil
import subprocess
import tempfile
import time
import unittest

import harness
from harness import Station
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


class ReplayStation(SimStation):
    """The station in tmux with COM2 on replay:CAPTURE and a journal."""

    def __init__(self, binary, capture, fmt):
        Station.__init__(self, binary, com2=False)
        self.sim_dir = tempfile.mkdtemp(prefix="pruefplatz-replay-e2e-")
        self.journal = os.path.join(self.sim_dir, "journal")
        self.args = ["--com2", "replay:" + capture, "--journal", self.journal,
                     "--journal-format", fmt]


def journal_messages(written, fmt):
    if fmt == "jsonl":
        return [e["text"] for e in map(json.loads, written.splitlines()) if e["kind"] == "message"]
    return text_messages(text_journal_lines(written)[1])[0]


class Journal(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="pruefplatz-journal-e2e-")

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def automatic(self, st, header, enough):
        """The family's bon query in automatic mode until `enough`(station),
        then the program ended with J; the screen's message lines by then."""
        shown, status = st.automatic_until(header, enough)
        self.assertEqual(status, 0)
        return shown

    def run_station(self, spec, header, fmt, enough):
        """A run against sim:SPEC; the screen's message lines, the journal's
        text, and then the same keys against its capture played back: the
        same lines, on the screen and in that run's journal."""
        st = SimStation(BINARY, spec)
        journal = os.path.join(st.sim_dir, "journal")
        st.args += ["--journal", journal, "--journal-format", fmt]
        capture = os.path.join(self.tmp, "capture.txt")
        with st:
            shown = self.automatic(st, header, enough)
            with open(journal, encoding="utf-8") as f:
                written = f.read()
            shutil.copy(st.capture, capture)
        with ReplayStation(BINARY, capture, fmt) as st:
            self.assertEqual(self.automatic(st, header, enough), shown)
            with open(st.journal, encoding="utf-8") as f:
                self.assertEqual(journal_messages(f.read(), fmt), shown + [" ABBRUCH ? <J>"])
        return shown, written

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
        # Each record shown came in an exchange that went well, and says what
        # it was; the lines it brought are on its port.
        self.assertIn(("lsv2-sent", "COM2", '"0018" -> 0 acknowledged: bon query'), events)
        received = [r for k, _, r in events if k == "lsv2-received"]
        self.assertIn('"0119" -> 0 received: no bons', received)
        self.assertIn('"01070000000300100100012000020010100000900" -> 0 received: bon record, '
                      'article: waiter 1, department 1, table 12, 2 x PLU 101, 9,00', received)
        self.assertEqual({p for k, p, _ in events if k == "message"}, {"COM2"})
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
        self.assertEqual(wrong[0]["about"], "open table 12, waiter 7")
        self.assertEqual(len(received) - len(wrong), 6)
        self.assertTrue(all(e["port"] == 2 for e in received))
        # Every field in every line, null where the kind has none.
        poll = next(e for e in events if e["kind"] == "record-sent")
        self.assertIsInstance(poll.pop("time"), int)
        self.assertEqual(poll, {"kind": "record-sent", "port": 2, "text": "E", "colour": None,
                                "code": None, "meaning": None, "about": "poll"})

    def test_headless_replay_of_a_terminal_ends_by_itself(self):
        """A terminal starts every exchange itself: played back headless, its
        capture brings the same lines with nothing to drive the station, and
        the program ends a second after the capture does."""
        st = SimStation(BINARY, "tolv500 --terminal 1")
        with st:
            st.wait_until(lambda: len(st.messages()) >= 4, TIMEOUT, "four terminal messages")
            shown = st.messages()
            st.signal(15)
            st.wait_exit()
            capture = os.path.join(self.tmp, "capture.txt")
            shutil.copy(st.capture, capture)
        with open(capture) as f:
            lines = [l for l in f if not l.startswith("#")]
        last_ms = int(lines[-1].split()[0]) - int(lines[0].split()[0])
        started = time.monotonic()
        p = subprocess.run([BINARY, "--headless", "--com2", "replay:" + capture, "--journal", "-"],
                           stdin=subprocess.DEVNULL, capture_output=True, text=True,
                           timeout=last_ms / 1000 + 10)
        took = time.monotonic() - started
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertEqual(journal_messages(p.stdout, "text")[:len(shown)], shown)
        # The last line: how it ended and what the exchanges came to.
        last = p.stdout.splitlines()[-1]
        self.assertRegex(last, r"^ *\d+  -     end              the captures played back were "
                               r"through; \d+ x lsv2-received 0 received, \d+ x lsv2-sent 0 "
                               r"acknowledged$")
        self.assertGreater(took, last_ms / 1000 + 0.9)
        self.assertLess(took, last_ms / 1000 + 3)

    def test_headless_replay_where_the_station_asked_ends_at_once(self):
        """The answers to the station's own requests wait for them; with
        nothing to make the requests the run ends, having shown nothing."""
        capture = os.path.join(self.tmp, "capture.txt")
        with open(capture, "w") as f:
            f.write("# line capture\n"
                    "      100 COM2 TX 05  |.|\n"
                    "      101 COM2 RX 10 30  |.0|\n")
        p = subprocess.run([BINARY, "--headless", "--com2", "replay:" + capture, "--journal", "-",
                            "--journal-format", "jsonl"],
                           stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=10)
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertEqual(journal_messages(p.stdout, "jsonl"), [])
        # It says why it stopped, and where to look instead.
        said = ("COM2: replay:%s: stopped at a run that answers a request the station never "
                "made; pruefplatz --decode %s shows the rest" % (capture, capture))
        self.assertEqual(p.stderr, "pruefplatz: %s\n" % said)
        end = json.loads(p.stdout.splitlines()[-1])
        self.assertEqual((end["kind"], end["text"], end["exchanges"], end["verdict"]),
                         ("end", said, [], None))

    def test_a_path_that_is_not_utf8_reaches_the_journal_as_utf8(self):
        """The host's bytes are not always UTF-8; each byte that is not
        becomes U+FFFD, in either format, and the run goes on."""
        capture = os.path.join(self.tmp.encode(), b"bad-\xff\xfe.txt")
        with open(capture, "w") as f:
            f.write("# line capture\n"
                    "      100 COM2 TX 05  |.|\n"
                    "      101 COM2 RX 10 30  |.0|\n")
        shown = os.path.join(self.tmp, "bad-\ufffd\ufffd.txt")
        for fmt in ("jsonl", "text"):
            p = subprocess.run([BINARY.encode(), b"--headless", b"--com2", b"replay:" + capture,
                                b"--journal", b"-", b"--journal-format", fmt.encode()],
                               stdin=subprocess.DEVNULL, capture_output=True, timeout=10)
            self.assertEqual(p.returncode, 0, p.stderr)
            written = p.stdout.decode("utf-8")  # strict: any byte that is not UTF-8 fails
            if fmt == "jsonl":
                start = json.loads(written.splitlines()[0])
                self.assertEqual(start["ports"][1]["wiring"], "replay:" + shown)
            else:
                self.assertIn(" COM2 replay:%s at 9600 baud" % shown, written.splitlines()[0])

    def test_a_journal_that_cannot_be_opened_ends_the_start(self):
        fifo = os.path.join(self.tmp, "fifo")
        os.mkfifo(fifo)
        for path, why in ((os.path.join(self.tmp, "no", "journal.txt"), "No such file"),
                          (fifo, "a FIFO that nobody reads")):
            status, out, err = harness.run_plain(BINARY, "--com2", "none", "--journal", path)
            self.assertEqual(status, 1, err)
            self.assertTrue(err.startswith("pruefplatz: --journal %s" % path), err)
            self.assertIn(why, err)
            self.assertEqual(out, "")

    def test_a_file_that_is_not_a_capture_is_refused_with_its_line(self):
        path = os.path.join(self.tmp, "notes.txt")
        with open(path, "w") as f:
            f.write("# line capture\n      100 COM2 RX 10 30  |.0|\n\nbon 12 storno\n")
        status, out, err = harness.run_plain(BINARY, "--headless", "--com2", "replay:" + path)
        self.assertEqual(status, 1)
        self.assertIn("COM2: replay:%s: line 4 is not a run of a capture: 'bon 12 storno'" % path,
                      err)
        self.assertEqual(out, "")


if __name__ == "__main__":
    BINARY = harness.binary_from_argv()
    unittest.main(verbosity=2)
