"""Every example plan in plans/ passes against the simulator its "-- run:"
line names, with a report that says so. A plan for a bench (its run line
names a device, not a simulator) runs in the test of what it checks."""
import glob
import os
import unittest

import harness
from plan_run import PLANS, PlanCase, run_line


class ExamplePlans(PlanCase):
    def test_every_example_plan_passes_against_its_simulator(self):
        plans = [p for p in sorted(glob.glob(os.path.join(PLANS, "*.lua")))
                 if any(a.startswith("sim:") for a in run_line(p))]
        self.assertGreaterEqual(len(plans), 7)
        for plan in plans:
            with self.subTest(os.path.basename(plan)):
                status, out, err = self.run_plan(plan, run_line(plan))
                self.assertEqual(status, 0, out + err)
                lines = out.splitlines()
                steps = [l for l in lines if l.startswith(("PASS  ", "FAIL  "))]
                self.assertTrue(steps and all(l.startswith("PASS  ") for l in steps), out)
                self.assertEqual(lines[-1], "%d passed, 0 failed" % len(steps))
                suite = self.suite()
                self.assertEqual(int(suite.get("tests")), len(steps))
                self.assertEqual(suite.get("failures"), "0")


if __name__ == "__main__":
    PlanCase.binary = harness.binary_from_argv()
    unittest.main(verbosity=2)
