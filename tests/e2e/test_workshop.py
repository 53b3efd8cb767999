"""A workshop of four benches on 127.0.0.1, as doc/workshop.md sets one up:
each bench a ser2net of its own serving its device on one port
(COM-PORT-CONTROL), a simulated device behind each (two GARNO 4 nodes, two
KAV devices), and the four plans run at once, headless, each with its
JUnit report. The reports merged into one file, as a CI server collects
them, must parse and give each device its own verdict: the bench whose
plan expects a firmware its node does not have failed, the others passed."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET

import harness
from harness import wait_until
from plan_run import check_report
from test_ser2net import SER2NET, free_port, listening

BINARY = None
SIM = None
TIMEOUT = 15.0
RUN_TIMEOUT = 90.0

GARNO = """\
step("version query answered", function()
  menu("VERSION-Anfragen")
  press("Enter")
  wait_message("^Version: GARNO%%-4 SIMUL%%. V%s", %d)
end)

step("bon query answered with the first bon record", function()
  menu("GARNO 4 TISCH-BONS", "BON-Anfragen")
  press("Enter")
  wait_sent("^0018$", 10)
  wait_message("Kell +1 Pr%%.1 Ti +12 +2%%*PLU +101 Su: +9,00", 10)
end)
"""

KAV = """\
step("a poll brings a record with its check right", function()
  menu("KAV + Prüfsumme", "BON-Anfragen")
  press("Enter")
  local _, _, meaning = wait_received("^@01203", 10)
  check(meaning:find("check right"), "the check was taken as right: " .. meaning)
  wait_message("^KAV: Tisch anlegen +Tisch +12, Kel +3", 10)
end)

step("the station's table record passes the device's check", function()
  menu("KAV + Prüfsumme", "lösche & öffne Ti")
  press("Enter")
  wait_sent("^@000001$", 10)
  wait_received("^R$", 10)
end)
"""

# Bench name, the family of its device, the plan it runs, and what the
# device's log shows of the station's requests. Bench 3 waits for a
# firmware V2 that its node does not have.
BENCHES = (
    ("bench-1", "garno", GARNO % ("1", 10), "<- 0018"),
    ("bench-2", "kav", KAV, "<- @000001"),
    ("bench-3", "garno", GARNO % ("2", 3), "<- 0018"),
    ("bench-4", "kav", KAV, "<- @000001"),
)
FAILING = "bench-3"


def merge(reports, path):
    """One JUnit file of many: every report's testsuite, named after its
    bench, with the totals summed on the root."""
    root = ET.Element("testsuites")
    totals = dict.fromkeys(("tests", "failures", "errors", "skipped"), 0)
    for bench, report in reports:
        for suite in ET.parse(report).getroot().iter("testsuite"):
            name = "%s.%s" % (bench, suite.get("name"))
            suite.set("name", name)
            for case in suite.iter("testcase"):
                case.set("classname", name)
            for key in totals:
                totals[key] += int(suite.get(key, "0"))
            root.append(suite)
    for key, value in totals.items():
        root.set(key, str(value))
    ET.ElementTree(root).write(path, encoding="UTF-8", xml_declaration=True)


class Bench:
    """One bench: the simulated device on a pseudo-terminal and a ser2net
    serving it on one port of 127.0.0.1, as a bench's host would."""

    def __init__(self, directory, name, family):
        self.dir = os.path.join(directory, name)
        os.mkdir(self.dir)
        self.name, self.family = name, family
        self.device = os.path.join(self.dir, family)
        self.sim_log = os.path.join(self.dir, "device.log")
        self.port = free_port()
        self.sim = self.server = None

    def start(self):
        with open(self.sim_log, "w") as log:
            self.sim = subprocess.Popen([SIM, self.family, "pty:" + self.device],
                                        stdin=subprocess.DEVNULL, stdout=log,
                                        stderr=subprocess.STDOUT)
        wait_until(lambda: os.path.islink(self.device), timeout=TIMEOUT,
                   what="%s's device link" % self.name)
        config = os.path.join(self.dir, "ser2net.yaml")
        with open(config, "w") as f:
            f.write("connection: &%s\n" % self.name)
            f.write("  accepter: telnet(rfc2217),tcp,127.0.0.1,%d\n" % self.port)
            f.write("  connector: serialdev,%s,9600n82,local\n" % self.device)
            f.write("  options:\n    kickolduser: true\n")
        log = open(os.path.join(self.dir, "ser2net.log"), "ab")
        self.server = subprocess.Popen(
            [SER2NET, "-n", "-u", "-c", config, "-P", os.path.join(self.dir, "ser2net.pid")],
            stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        log.close()

    def ready(self):
        return listening(self.port)

    def stop(self):
        for proc in (self.server, self.sim):
            if proc and proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait(timeout=5)

    def logged(self, part):
        with open(self.sim_log, encoding="utf-8") as f:
            return [l for l in f.read().splitlines() if part in l]


class Workshop(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="pruefplatz-workshop-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def test_four_benches_run_at_once_and_their_reports_merge_with_each_verdict(self):
        benches = []
        for name, family, _, _ in BENCHES:
            bench = Bench(self.dir, name, family)
            self.addCleanup(bench.stop)
            bench.start()
            benches.append(bench)
        wait_until(lambda: all(b.ready() for b in benches), timeout=TIMEOUT,
                   what="every bench's ser2net to listen")

        # A job per bench, all at once, as the CI server runs them.
        jobs = []
        for bench, (name, _, plan_text, _) in zip(benches, BENCHES):
            plan = os.path.join(bench.dir, bench.family + "_bench.lua")
            with open(plan, "w", encoding="utf-8") as f:
                f.write(plan_text)
            report = os.path.join(bench.dir, "report.xml")
            out = open(os.path.join(bench.dir, "stdout"), "w")
            self.addCleanup(out.close)
            proc = subprocess.Popen(
                [BINARY, "--headless", "--com2", "rfc2217:127.0.0.1:%d" % bench.port,
                 "--plan", plan, "--report", report],
                stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT)
            self.addCleanup(lambda p=proc: p.poll() is None and (p.kill(), p.wait()))
            jobs.append((name, proc, report))
        deadline = time.monotonic() + RUN_TIMEOUT
        statuses = {}
        for name, proc, _ in jobs:
            statuses[name] = proc.wait(timeout=max(1.0, deadline - time.monotonic()))

        def output(name):
            with open(os.path.join(self.dir, name, "stdout"), encoding="utf-8") as f:
                return f.read()

        for name, _, _ in jobs:
            self.assertEqual(statuses[name], 1 if name == FAILING else 0, output(name))

        # Each device was asked by its own bench's station, through its server.
        for bench, (_, _, _, request) in zip(benches, BENCHES):
            self.assertTrue(bench.logged(request), bench.name)

        for name, _, report in jobs:
            with self.subTest(name):
                check_report(self, report)
        merged = os.path.join(self.dir, "workshop.xml")
        merge([(name, report) for name, _, report in jobs], merged)
        root = ET.parse(merged).getroot()
        suites = {s.get("name"): s for s in root.iter("testsuite")}
        self.assertEqual(sorted(suites), ["bench-1.garno_bench", "bench-2.kav_bench",
                                          "bench-3.garno_bench", "bench-4.kav_bench"])
        for name, suite in suites.items():
            cases = suite.findall("testcase")
            failed = [c.get("name") for c in cases if c.find("failure") is not None]
            with self.subTest(name):
                self.assertEqual(int(suite.get("tests")), 2)
                self.assertTrue(all(c.get("classname") == name for c in cases))
                if name.startswith(FAILING):
                    self.assertEqual(failed, ["version query answered"])
                    self.assertEqual(suite.get("failures"), "1")
                    failure = cases[0].find("failure")
                    self.assertIn("V2", failure.get("message"))
                    self.assertIn("Version: GARNO-4 SIMUL. V1.00", failure.text)
                else:
                    self.assertEqual(failed, [])
                    self.assertEqual(suite.get("failures"), "0")
        self.assertEqual(root.get("tests"), "8")
        self.assertEqual(root.get("failures"), "1")
        self.assertEqual(root.get("errors"), "0")


if __name__ == "__main__":
    BINARY = harness.binary_from_argv()
    SIM = os.path.join(os.path.dirname(BINARY), "pruefplatz-sim")
    unittest.main(verbosity=2)
