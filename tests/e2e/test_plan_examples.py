"""Every example plan in plans/ passes against the simulator its "-- run:"
line names, with a report that says so, and its last step gets as far as
its name says: the device's log shows that step's exchange. A plan for a
bench (its run line names a device, not a simulator) runs in the test of
what it checks."""
import glob
import os
import unittest

import harness
from plan_run import PLANS, PlanCase, run_line


# What the simulator's log shows of each plan's last step, where the
# device logs it.
LAST_STEP_ON_THE_DEVICE = {
    "garno_node.lua": ("<- 00091200000100033  table data: clear the data of table 33",
                       "<- 00130100100033  table request, open: waiter 1, table 33",
                       "-> 0121070010003300000000  table answer: status 7 (table newly opened)"),
    "kav.lua": ("<- @000001  table record: table 0, waiter 1, check 41 right", "-> R  check right"),
    "mirax.lua": ("-> F  no bon record left",),
    "tolv500.lua": ("<- 923C5540CA0607002C010000  table answer to terminal 92 3C",),
    "tolv600.lua": ("<- 55405540940180  clear the month's totals",),
}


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
                self.assertEqual(lines[-1], "%d passed, 0 failed, 0 skipped" % len(steps))
                suite = self.suite()
                self.assertEqual(int(suite.get("tests")), len(steps))
                self.assertEqual(suite.get("failures"), "0")
                with open(self.sim_log, encoding="utf-8") as f:
                    log = f.read()
                for seen in LAST_STEP_ON_THE_DEVICE.get(os.path.basename(plan), ()):
                    self.assertIn(seen, log)


if __name__ == "__main__":
    PlanCase.binary = harness.binary_from_argv()
    unittest.main(verbosity=2)
