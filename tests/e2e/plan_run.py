"""Running a test plan headless for the end-to-end tests: the plans
folder, a plan's "-- run:" line, a case with a temporary directory for the
report and the simulator's log, and the report checked as a CI server
reads it."""
import os
import shlex
import shutil
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ET

import harness

PLANS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "plans")
TIMEOUT = 120
SCHEMA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "junit.xsd")


def run_line(path):
    with open(path, encoding="utf-8") as f:
        first = f.readline()
    assert first.startswith("-- run: "), path + " has no '-- run:' line"
    return shlex.split(first[len("-- run: "):])


def check_report(test, path):
    """A report valid against the JUnit schema, each suite's counts those
    of its testcases."""
    p = subprocess.run(["xmllint", "--noout", "--schema", SCHEMA, path], capture_output=True,
                       text=True, errors="replace")
    test.assertEqual(p.returncode, 0, p.stderr)
    for suite in ET.parse(path).getroot().iter("testsuite"):
        cases = suite.findall("testcase")
        counted = {"tests": len(cases)}
        for count, element in (("failures", "failure"), ("errors", "error"),
                               ("skipped", "skipped")):
            counted[count] = sum(c.find(element) is not None for c in cases)
        test.assertEqual({k: int(suite.get(k, "0")) for k in counted}, counted)


class PlanCase(unittest.TestCase):
    binary = None

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="pruefplatz-plan-e2e-")
        self.report = os.path.join(self.dir, "report.xml")
        self.sim_log = os.path.join(self.dir, "sim.log")

    def tearDown(self):
        # Every report a test made, whatever the test looked at.
        if os.path.exists(self.report):
            check_report(self, self.report)
        shutil.rmtree(self.dir, ignore_errors=True)

    def run_plan(self, plan, args, *more):
        return harness.run_plain(self.binary, "--headless", *args, "--plan", plan, "--report",
                                 self.report, "--sim-log", self.sim_log, *more,
                                 timeout=TIMEOUT)

    def suite(self):
        check_report(self, self.report)
        return ET.parse(self.report).getroot().find("testsuite")
