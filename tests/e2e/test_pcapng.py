"""--capture-format pcapng read with tshark and the Lua dissector: the texts,
directions, check verdicts and exchange results of a run against a
simulated device agree with that run's journal; the simulator's own
pcapng agrees with the station's; a cut or garbled run is noted, never an
error; the capture works as a pipe."""

import json
import os
import random
import shutil
import signal
import struct
import subprocess
import tempfile
import unittest

import harness
from sim_station import TIMEOUT, SimStation

BINARY = None
TSHARK = shutil.which("tshark")
DISSECTOR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "wireshark",
                         "pruefplatz.lua")

TISCH_BONS, ABRECHNUNGEN = "GARNO 4 TISCH-BONS", "GARNO 4 ABRECHNUNGEN"
KAV, MIRAX = "KAV + Pr\u00fcfsumme", "MIRAX neues Protokoll"
INBOUND, OUTBOUND = 1, 2


def tshark(source, fields, two_pass=False):
    """One dict per packet: each field's values (a list, empty where absent);
    frame.packet_flags_direction as a number."""
    args = [TSHARK, "-r", source, "-X", "lua_script:" + DISSECTOR, "-T", "fields",
            "-E", "occurrence=a", "-E", "aggregator=\x1f", "-E", "separator=\x1e"]
    if two_pass:
        args.append("-2")
    fields = list(fields) + ["_ws.expert.message"]
    for f in fields:
        args += ["-e", f]
    p = subprocess.run(args, capture_output=True, timeout=60)
    err = p.stderr.decode(errors="replace")
    if p.returncode != 0 or "Lua" in err and "rror" in err:
        raise AssertionError("tshark failed (%d): %s" % (p.returncode, err))
    packets = []
    for line in p.stdout.decode("utf-8").split("\n"):
        if not line:
            continue
        values = line.split("\x1e")
        packet = {}
        for f, v in zip(fields, values):
            packet[f] = v.split("\x1f") if v else []
        d = packet.get("frame.packet_flags_direction")
        if d is not None:
            packet["direction"] = int(d[0], 16) & 3 if d else 0
        errors = [m for m in packet["_ws.expert.message"] if m.startswith("Dissector error")]
        if errors:
            raise AssertionError("packet %d: %s" % (len(packets) + 1, errors))
        packets.append(packet)
    return packets


def text_journal(path):
    """(kind, port, rest) per event line of a text journal."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    return [(l[16:31].strip(), l[10:14].strip(), l[33:]) for l in lines[1:]]


def quoted(rest):
    """The text between the first pair of quotes of a journal line's rest."""
    return rest.split('"')[1]


@unittest.skipUnless(TSHARK, "tshark is not installed")
class Pcapng(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="pruefplatz-pcapng-e2e-")

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def end(self, st, menus=2):
        """Out of `menus` menus (the top one the last), the program ended."""
        st.keys(*["Escape"] * menus)
        st.wait_for_text("ABBRUCH ? <J>")
        st.keys("J")
        self.assertEqual(st.wait_exit(), 0)

    def station(self, spec, journal_format):
        st = SimStation(BINARY, spec)
        self.journal = os.path.join(self.tmp, "journal")
        self.pcapng = os.path.join(self.tmp, "station.pcapng")
        st.args += ["--capture-format", "pcapng", "--journal", self.journal,
                    "--journal-format", journal_format]
        st.capture = self.pcapng
        st.args[st.args.index("--capture") + 1] = self.pcapng
        return st

    def blocks_agree(self, wiring, fields):
        """The station's pcapng of the run read back: every block the
        journal has, in its direction and order, its check right, and each
        exchange's result, in the journal's words, on the packet with its
        last byte (the station's EOT after a block it sent, the device's
        after one it sent). The packets and the journal's block events."""
        events = [e for e in text_journal(self.journal) if e[0].startswith("lsv2-")]
        packets = tshark(self.pcapng, ["frame.interface_name", "frame.interface_description",
                                       "frame.packet_flags_direction", "lsv2.control",
                                       "lsv2.text", "lsv2.check_ok", "frame.comment",
                                       "pruefplatz.meaning"] + fields)
        self.assertEqual({(p["frame.interface_name"][0], p["frame.interface_description"][0])
                          for p in packets}, {("COM2", wiring + ", 9600 baud 8N2")})
        for kind, direction in (("lsv2-sent", OUTBOUND), ("lsv2-received", INBOUND)):
            with self.subTest(kind):
                texts = [quoted(r) for k, _, r in events if k == kind]
                seen = [t for p in packets if p["direction"] == direction
                        for t in p["lsv2.text"]]
                self.assertEqual(seen, texts)
        checks = [c for p in packets for c in p["lsv2.check_ok"]]
        self.assertEqual(len(checks), len(events))
        self.assertTrue(all(c == "1" for c in checks), checks)
        commented = [p for p in packets if p["frame.comment"]]
        self.assertEqual([c for p in commented for c in p["frame.comment"]],
                         ["%s %s" % (k, r) for k, _, r in events])
        for p in commented:
            self.assertEqual(p["lsv2.control"][-1:], ["EOT"], p)
            self.assertEqual(p["direction"], OUTBOUND if "lsv2-sent" in p["frame.comment"][0]
                             else INBOUND, p)
            self.assertEqual(p["pruefplatz.meaning"], p["frame.comment"])
        return packets, events

    def test_garno_bon_query_and_a_long_report_agree_with_the_journal(self):
        with self.station("garno", "text") as st:
            st.automatic_query(TISCH_BONS)
            st.wait_until(lambda: "Keine Bonierungen" in "".join(st.messages()), TIMEOUT,
                          "the node's stock")
            st.keys("Left", "Escape")
            st.open_family(ABRECHNUNGEN)
            st.go_to("Ges.Sparten")
            shown = len(st.messages())
            st.keys("Enter")
            st.wait_until(lambda: len(st.messages()) >= shown + 7, TIMEOUT, "the report")
            self.end(st)
        packets, events = self.blocks_agree("sim:garno", ["lsv2.garno.type"])
        self.assertIn("0018", [quoted(r) for k, _, r in events if k == "lsv2-sent"])
        # The department report is far longer than a text capture's run, and
        # one text all the same.
        report = [t for p in packets for t in p["lsv2.text"] if t.startswith("010542")]
        self.assertEqual(len(report), 1)
        self.assertGreater(len(report[0]), 700)
        self.assertIn("7", [t for p in packets for t in p["lsv2.garno.type"]])
        self.assertIn(['lsv2-sent "0018" -> 0 acknowledged: bon query'],
                      [p["frame.comment"] for p in packets])

    def test_tolv500_terminal_addresses_agree_with_the_journal(self):
        with self.station("tolv500 --terminal 2", "text") as st:
            st.wait_for_text("PC-COM:            2")
            st.wait_until(lambda: os.path.exists(self.journal) and sum(
                1 for k, _, _ in text_journal(self.journal) if k == "lsv2-sent") >= 2, TIMEOUT,
                "a booking and a table request answered")
            self.end(st, menus=1)
        packets, events = self.blocks_agree("sim:tolv500 --terminal 2",
                                            ["lsv2.tolv.terminal", "lsv2.tolv.answer",
                                             "lsv2.tolv.code", "lsv2.garno.node"])
        blocks = [p for p in packets if p["lsv2.text"]]
        self.assertEqual([p["lsv2.tolv.code"] for p in blocks[:4]],
                         [["0xc9"], ["0xca"], ["0xb5"], ["0x05"]])
        self.assertEqual([p["lsv2.tolv.answer"] for p in blocks[:4]], [["0"], ["1"], ["0"], ["1"]])
        # The simulated terminal's address, in its messages and in the answers.
        self.assertEqual({t for p in blocks for t in p["lsv2.tolv.terminal"]}, {"12 3C"})
        self.assertEqual([n for p in blocks for n in p["lsv2.garno.node"]], [])

    def test_kav_with_bad_checks_in_both_programs_captures(self):
        sim_pcapng = os.path.join(self.tmp, "sim.pcapng")
        spec = "kav --bad-check 3 --capture %s --capture-format pcapng" % sim_pcapng
        with self.station(spec, "jsonl") as st:
            st.automatic_query(KAV)
            st.wait_until(lambda: len(st.messages()) >= 8, TIMEOUT, "the device's stock")
            st.keys("Left")
            self.end(st)
        with open(self.journal, encoding="utf-8") as f:
            events = [json.loads(l) for l in f.read().splitlines()[1:]]
        checked = [e for e in events if e["kind"] == "record-received"
                   and e["text"] not in ("E", "R", "F", "f")]
        fields = ["frame.packet_flags_direction", "kav.record", "kav.check_ok", "frame.comment",
                  "frame.interface_description"]
        station = tshark(self.pcapng, fields)
        device = tshark(sim_pcapng, fields)

        def records(packets, direction):
            return [(r, ok) for p in packets if p["direction"] == direction
                    for r, ok in zip(p["kav.record"], p["kav.check_ok"])]

        # What the station received and checked, verdicts as the journal has them.
        want = [(e["text"], "0" if e["code"] else "1") for e in checked]
        self.assertEqual(records(station, INBOUND), want)
        self.assertEqual([r for r, ok in want if ok == "0"], ["T0070121", "S0025"])
        # The device's capture: the same records the other way round, and what
        # the station sent (its answers to polls) with their checks.
        self.assertEqual(records(device, OUTBOUND), want)
        self.assertEqual(records(device, INBOUND), records(station, OUTBOUND))
        self.assertTrue(device[0]["frame.interface_description"][0].startswith("kav on "))
        # The result of each record on the station's answer to it.
        wrong = [p for p in station if any("wrong check" in c for c in p["frame.comment"])]
        self.assertEqual(len(wrong), 2)
        self.assertTrue(all(p["direction"] == OUTBOUND for p in wrong))
        self.assertEqual(wrong[0]["frame.comment"],
                         ['record-received "T0070121" -> wrong check 60 (expected 61), answered F: '
                          'open table 12, waiter 7'])

    def test_mirax_records_agree_with_the_journal_and_the_simulators_log(self):
        with self.station("mirax", "jsonl") as st:
            st.automatic_query(MIRAX)
            st.wait_logged("-> F  no bon record left")
            st.keys("Left")
            self.end(st)
            logged = st.logged("-> ")
        with open(self.journal, encoding="utf-8") as f:
            events = [json.loads(l) for l in f.read().splitlines()[1:]]
        packets = tshark(self.pcapng, ["frame.packet_flags_direction", "mirax.record",
                                       "mirax.kind"])
        for kind, direction in (("record-received", INBOUND), ("record-sent", OUTBOUND)):
            with self.subTest(kind):
                self.assertEqual([r for p in packets if p["direction"] == direction
                                  for r in p["mirax.record"]],
                                 [e["text"] for e in events if e["kind"] == kind])
        # Each bon record's fields in the words the simulator used for it.
        bons = [(r, k) for p in packets if p["direction"] == INBOUND
                for r, k in zip(p["mirax.record"], p["mirax.kind"]) if len(r) == 14]
        self.assertEqual(len(bons), 4)
        self.assertEqual(["-> %s  %s" % b for b in bons],
                         [l for l in logged if "  bon record:" in l or "  storno:" in l])

    def test_cut_and_garbled_runs_are_noted_not_errors(self):
        """A hand-made capture: a block over three packets, one cut at the
        end, stray bytes, a DLE without its digit, a packet with only a
        comment."""
        def block(kind, body):
            body += b"\0" * (-len(body) % 4)
            length = 12 + len(body)
            return struct.pack("<II", kind, length) + body + struct.pack("<I", length)

        def option(code, value):
            return struct.pack("<HH", code, len(value)) + value + b"\0" * (-len(value) % 4)

        def packet(data, direction, comment=b""):
            opts = option(2, struct.pack("<I", direction))
            if comment:
                opts += option(1, comment)
            return block(6, struct.pack("<IIIII", 0, 0, 0, len(data), len(data)) + data +
                         b"\0" * (-len(data) % 4) + opts + struct.pack("<I", 0))

        runs = [
            (b"\x05", OUTBOUND, b""),
            (b"\x10\x30", INBOUND, b""),
            (b"\x02\x30", INBOUND, b""),                      # pauses inside the block ...
            (b"\x30", INBOUND, b""),
            (b"\x31\x39\x03\x0b", INBOUND, b""),              # ... and its rest
            (b"\x10\x31", OUTBOUND, b""),
            (b"\x04", INBOUND, b'lsv2-received "0019" -> 0 received'),
            (b"\xff\xfe", INBOUND, b""),                      # bytes that belong to nothing
            (b"\x10", OUTBOUND, b""),                         # DLE and no digit
            (b"", 0, b"capture: 40 bytes dropped"),
            (harness.frame(b"5540123CC900070C00"), INBOUND, b""),  # a TOLV table request
            (harness.frame(b"923C5540CA06070500000000"), OUTBOUND, b""),  # and the answer
            (harness.frame(b"0018", 0x00), INBOUND, b""),      # a wrong check
            (b"\x05\x02\x30\x30\x31", OUTBOUND, b""),         # cut at the capture's end
        ]
        def write(name, runs):
            data = block(0x0A0D0D0A, struct.pack("<IHHq", 0x1A2B3C4D, 1, 0, -1))
            data += block(1, struct.pack("<HHI", 147, 0, 0) + option(2, b"COM2") +
                          struct.pack("<I", 0))
            for r in runs:
                data += packet(*r)
            path = os.path.join(self.tmp, name)
            with open(path, "wb") as f:
                f.write(data)
            return path

        # Runs of the characters that mean something, at random: the
        # dissector reads them all without an error of its own.
        rng = random.Random(30)
        alphabet = b"\x02\x03\x04\x05\x10\x15\xff01@AKQSTEFRf5540"
        noise = [(bytes(rng.choice(alphabet) for _ in range(rng.randrange(1, 30))),
                  rng.choice((INBOUND, OUTBOUND)), b"") for _ in range(400)]
        self.assertEqual(len(tshark(write("noise.pcapng", noise), ["lsv2.text"])), len(noise))

        path = write("made.pcapng", runs)
        fields = ["lsv2.text", "lsv2.check_ok", "lsv2.control", "lsv2.begins_in",
                  "pruefplatz.meaning", "lsv2.tolv.terminal", "lsv2.tolv.answer",
                  "lsv2.tolv.code", "lsv2.garno.node", "lsv2.garno.type"]
        packets = tshark(path, fields)
        self.assertEqual(len(packets), len(runs))
        self.assertEqual([p["lsv2.text"] for p in packets],
                         [[], [], [], [], ["0019"], [], [], [], [], [], ["5540123CC900070C00"],
                          ["923C5540CA06070500000000"], ["0018"], []])
        self.assertEqual(packets[4]["lsv2.check_ok"], ["1"])
        self.assertEqual(packets[4]["lsv2.begins_in"], ["3"])
        self.assertEqual(packets[4]["lsv2.garno.node"] + packets[4]["lsv2.garno.type"], ["0", "19"])
        self.assertEqual(packets[6]["pruefplatz.meaning"], ['lsv2-received "0019" -> 0 received'])
        self.assertEqual(packets[9]["pruefplatz.meaning"], ["capture: 40 bytes dropped"])
        # The terminal, whichever way its message goes; no GARNO node for it.
        for p, answer, code in ((packets[10], "0", "0xc9"), (packets[11], "1", "0xca")):
            self.assertEqual(p["lsv2.tolv.terminal"], ["12 3C"])
            self.assertEqual(p["lsv2.tolv.answer"], [answer])
            self.assertEqual(p["lsv2.tolv.code"], [code])
            self.assertEqual(p["lsv2.garno.node"], [])
            self.assertEqual(p["lsv2.check_ok"], ["1"])
        self.assertEqual(packets[12]["lsv2.check_ok"], ["0"])
        self.assertIn("Wrong check character 00 (expected 0A)", packets[12]["_ws.expert.message"])
        self.assertEqual(packets[13]["lsv2.control"], ["ENQ"])
        notes = [" ".join(p["_ws.expert.message"]) for p in packets]
        self.assertIn("outside a block", notes[7])
        self.assertIn("DLE at the end", notes[8])
        # One pass cannot know whether a block's end still comes; a second
        # pass says where it came, or that it did not.
        for i in (2, 3, 13):
            self.assertIn("not ended in this packet", notes[i])
        notes = [" ".join(p["_ws.expert.message"]) for p in tshark(path, fields, two_pass=True)]
        self.assertIn("continues in frame 4", notes[2])
        self.assertIn("continues in frame 5", notes[3])
        self.assertIn("Block without ETX and check character", notes[13])

    def test_a_capture_to_standard_output_is_a_live_pipe(self):
        """Headless, the station answers a terminal's table requests; its
        pcapng goes down a pipe to tshark while it runs."""
        station = subprocess.Popen(
            [BINARY, "--headless", "--com2", "sim:garno --terminal 1", "--capture", "-",
             "--capture-format", "pcapng"],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        reader = subprocess.Popen(
            [TSHARK, "-r", "-", "-l", "-X", "lua_script:" + DISSECTOR, "-T", "fields",
             "-e", "lsv2.text", "-e", "frame.comment"],
            stdin=station.stdout, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        station.stdout.close()
        try:
            first = reader.stdout.readline().decode()  # while the station still runs
            self.assertIsNone(station.poll())
            lines = [first]
            while not any("lsv2-sent" in l for l in lines):
                line = reader.stdout.readline().decode()
                self.assertTrue(line, "the pipe ended: %r" % lines)
                lines.append(line)
        finally:
            station.send_signal(signal.SIGTERM)
            station.wait(timeout=10)
            rest = reader.communicate(timeout=30)[0].decode()
        texts = [l.split("\t")[0] for l in lines + rest.splitlines() if l.strip()]
        kinds = [t[2:4] for t in texts]
        self.assertIn("13", kinds)  # a table request
        self.assertIn("21", kinds)  # and its answer
        self.assertEqual(station.returncode, 0)

    def test_a_pcapng_that_cannot_be_written_stops_the_station_at_once(self):
        for program, args in ((BINARY, []), (os.path.join(os.path.dirname(BINARY),
                                                          "pruefplatz-sim"),
                              ["garno", "pty:" + os.path.join(self.tmp, "pty")])):
            status, _, err = harness.run_plain(program, *args, "--capture", "/nonexistent/l.pcapng",
                                               "--capture-format", "pcapng")
            self.assertEqual(status, 1, program)
            self.assertIn("--capture /nonexistent/l.pcapng: No such file or directory", err)


if __name__ == "__main__":
    BINARY = harness.binary_from_argv()
    unittest.main(verbosity=2)
