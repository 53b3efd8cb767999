"""Running a test plan headless for the end-to-end tests: the plans
folder, a plan's "-- run:" line, and a case with a temporary directory for
the report and the simulator's log."""
import os
import shlex
import shutil
import tempfile
import unittest
import xml.etree.ElementTree as ET

import harness

PLANS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "plans")
TIMEOUT = 120


def run_line(path):
    with open(path, encoding="utf-8") as f:
        first = f.readline()
    assert first.startswith("-- run: "), path + " has no '-- run:' line"
    return shlex.split(first[len("-- run: "):])


class PlanCase(unittest.TestCase):
    binary = None

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="pruefplatz-plan-e2e-")
        self.report = os.path.join(self.dir, "report.xml")
        self.sim_log = os.path.join(self.dir, "sim.log")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def run_plan(self, plan, args, *more):
        return harness.run_plain(self.binary, "--headless", *args, "--plan", plan, "--report",
                                 self.report, "--sim-log", self.sim_log, *more,
                                 timeout=TIMEOUT)

    def suite(self):
        return ET.parse(self.report).getroot().find("testsuite")
