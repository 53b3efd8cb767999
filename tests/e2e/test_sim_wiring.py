"""--comN sim:FAMILY: the station starts pruefplatz-sim on a pseudo-terminal
of its own, keeps its output off the screen, and ends it on every way the
station ends; a simulator that dies leaves the station running."""

import json
import os
import signal
import subprocess
import tempfile
import time
import unittest

import harness
from harness import MENU, MESSAGES, SEND_MONITOR, Station, wait_until

BINARY = None


def simulators(station_pid):
    """The station's children that run pruefplatz-sim."""
    found = []
    for pid in harness._children(station_pid):
        try:
            with open("/proc/%d/cmdline" % pid, "rb") as f:
                argv = f.read().split(b"\0")
        except OSError:
            continue
        if argv and argv[0].endswith(b"/pruefplatz-sim"):
            found.append((pid, [a.decode() for a in argv if a]))
    return found


def gone(pid):
    return not harness._process_exists(pid)


def keys_exit(st):
    st.keys("Escape", "j")


def signal_exit(sig):
    return lambda st: st.signal(sig)


# Every way the station can end; the simulator must end with it.
EXITS = [
    ("Esc and J", keys_exit),
    ("SIGTERM", signal_exit(signal.SIGTERM)),
    ("SIGHUP", signal_exit(signal.SIGHUP)),
    ("SIGINT", signal_exit(signal.SIGINT)),
    ("a crash", signal_exit(signal.SIGSEGV)),
    ("SIGKILL", signal_exit(signal.SIGKILL)),
]


class Wiring(unittest.TestCase):
    def test_the_simulator_ends_with_the_station(self):
        for name, end in EXITS:
            with self.subTest(name), Station(BINARY, ["--com2", "sim:mirax"], com2=False) as st:
                st.wait_for_text("PC-COM:            2", where=MENU)
                station = st.pid()
                (child, argv), = wait_until(lambda: simulators(station), what="the simulator")
                self.assertEqual(argv[1], "mirax")
                self.assertTrue(argv[2].startswith("/dev/pts/"), argv)
                end(st)
                st.wait_exit()
                wait_until(lambda: gone(child), timeout=5, what="the simulator to end")

    def test_output_goes_to_the_log_or_nowhere_and_options_reach_the_simulator(self):
        with tempfile.TemporaryDirectory() as d:
            log = os.path.join(d, "sim.log")
            with Station(BINARY, ["--com3", "sim:kav --bad-check 2", "--com2", "sim:garno",
                                  "--sim-log", log], com2=False) as st:
                st.wait_for_text("PC-COM:            2", where=MENU)
                found = wait_until(lambda: len(simulators(st.pid())) == 2 and simulators(st.pid()),
                                   what="two simulators")
                families = sorted((argv[1], argv[5:]) for _, argv in found)
                self.assertEqual(families, [("garno", []), ("kav", ["--bad-check", "2"])])
                def logged():
                    with open(log) as f:
                        text = f.read()
                    return "kav on device /dev/pts/" in text and "garno on device /dev/pts/" in text
                wait_until(logged, what="both in the log")
            # Without a log the simulator's lines go nowhere, not into the screen.
            with Station(BINARY, ["--com2", "sim:garno"], com2=False) as st:
                st.wait_for_text("PC-COM:            2", where=MENU)
                st.go_to("VERSION-Anfragen")
                st.keys("Enter")
                version = "Version: GARNO-4 SIMUL. V1.00 Knoten: 1 Anz.: 1"
                st.wait_for_text(version, where=MESSAGES)
                # A second query: by its answer the first one's log lines are
                # written, wherever they went.
                st.keys("Enter")
                st.wait_until(lambda: st.region(*MESSAGES).count(version) >= 2,
                              what="the second answer")
                self.assertNotIn("version", st.text())
                self.assertNotIn("/dev/pts", st.text())

    def test_a_simulator_that_dies_leaves_the_station_running(self):
        with Station(BINARY, ["--com2", "sim:garno"], com2=False) as st:
            st.wait_for_text("PC-COM:            2", where=MENU)
            (child, _), = wait_until(lambda: simulators(st.pid()), what="the simulator")
            os.kill(child, signal.SIGKILL)
            wait_until(lambda: gone(child), timeout=5, what="the simulator to be gone")
            # A request goes out into the silent line; a key ends its wait.
            st.go_to("GARNO 4 TISCH-BONS", "BON-Anfragen")
            st.keys("Enter")
            st.wait_for_text("ENQ", where=SEND_MONITOR)  # the bid is out, the station waits
            st.keys("Down")
            st.wait_for_text("BON-Senden", where=MENU)
            self.assertTrue(st.alive())
            st.keys("Escape", "Escape", "j")
            self.assertEqual(st.wait_exit(), 0)

    def test_a_query_goes_on_by_itself_once_the_device_is_back(self):
        """The automatic bon query against a simulator on its own pty:LINK;
        the simulator killed and a new one started on the same link: the
        station's wait ends with the line, no key pressed, and the new device
        is asked."""
        sim = os.path.join(os.path.dirname(BINARY), "pruefplatz-sim")
        with tempfile.TemporaryDirectory() as d:
            link, journal = os.path.join(d, "garno"), os.path.join(d, "journal.jsonl")
            logs, devices = [os.path.join(d, "sim%d.log" % i) for i in (1, 2)], []

            def start_device(log):
                with open(log, "w") as out:
                    devices.append(subprocess.Popen([sim, "garno", "pty:" + link], stdout=out,
                                                    stdin=subprocess.DEVNULL))

            def logged(log, part):
                with open(log) as f:
                    return part in f.read()

            def events():
                with open(journal) as f:
                    return [json.loads(l) for l in f.read().splitlines()[1:]]

            def line_said(what):
                return any(e["kind"] == "line" and e["meaning"] == what for e in events())

            try:
                start_device(logs[0])
                wait_until(lambda: os.path.islink(link), what="the simulator's link")
                with Station(BINARY, ["--com2", link, "--journal", journal, "--journal-format",
                                      "jsonl"], com2=False) as st:
                    st.wait_for_text("PC-COM:            2", where=MENU)
                    st.open_menu("GARNO 4 TISCH-BONS")
                    st.go_to("BON-Anfragen")
                    st.keys("Right")
                    st.wait_for_text("BON-Anfragen   autom", where=MENU)
                    wait_until(lambda: logged(logs[0], "no bons"), timeout=15,
                               what="the first device's no-bons")
                    devices[0].kill()
                    devices[0].wait()
                    wait_until(lambda: line_said("lost"), what="the line lost")
                    # Away longer than a query's interval: the station is
                    # waiting on the dead line when the device comes back.
                    time.sleep(3)
                    start_device(logs[1])
                    wait_until(lambda: line_said("back"), what="the line back")
                    wait_until(lambda: logged(logs[1], "bon query"), timeout=15,
                               what="the new device asked")
                    ended = [e["meaning"] for e in events()
                             if e["kind"] == "lsv2-sent" and e["code"] == 3]
                    self.assertIn("line back", ended)
                    self.assertNotIn("key pressed", ended)
            finally:
                for p in devices:
                    p.kill()
                    p.wait()

    def test_simulator_mistakes_stop_the_station_before_the_screen(self):
        for value, said in (("sim:garno4", "names no simulated device"),
                            ("sim:garno --terminal x", "'x' is not a number"),
                            ("sim:mirax --bad-check 2", "'--bad-check' is for kav")):
            status, _, err = harness.run_plain(BINARY, "--com2", value)
            self.assertNotEqual(status, 0, value)
            self.assertIn(said, err)


if __name__ == "__main__":
    BINARY = harness.binary_from_argv()
    unittest.main(verbosity=2)
