"""Test plans run by the real binary: the fault plan's faults show in the
simulator's log and in the journal; the plan's own bytes reach the
device between the station's exchanges; a plan against the wrong device fails
with a report of the failed steps; a plan that does not compile sends
nothing; on a terminal Esc ends the run as aborted."""
import os
import unittest

import harness
from harness import Station
from plan_run import PLANS, PlanCase, run_line


class Plans(PlanCase):
    def test_the_faults_show_on_the_simulators_side_and_in_the_journal(self):
        plan = os.path.join(PLANS, "faults.lua")
        journal = os.path.join(self.dir, "journal.txt")
        status, out, err = self.run_plan(plan, run_line(plan), "--journal", journal)
        self.assertEqual(status, 0, out + err)
        with open(self.sim_log, encoding="utf-8") as f:
            log = f.read()
        for seen in ("block check 0B, expected 0A: answered NAK",
                     "bid answered NAK; bidding again",
                     "not delivered (no acknowledgement)",
                     "outside any exchange: <00>"):
            self.assertIn(seen, log)
        with open(journal, encoding="utf-8") as f:
            faults = [l for l in f if " fault " in l]
        self.assertEqual(len(faults), 6, faults)
        # A step's report carries the journal lines heard during it.
        first = self.suite().find("testcase")
        self.assertIn("check character 0A sent as 0B", first.find("system-out").text)

    def test_the_plans_own_bytes_reach_the_device_after_the_stations_exchange(self):
        plan = os.path.join(self.dir, "own.lua")
        with open(plan, "w") as f:
            f.write("""
step("own bytes asked for while the station's bon query is under way", function()
  menu("GARNO 4 TISCH-BONS", "BON-Anfragen")
  press("Enter")
  send("XY")
  wait_fault("plan sent 2 bytes: 58 59", 5)
  wait_message("Kell", 5)
end)
""")
        status, out, err = self.run_plan(plan, ["--com2", "sim:garno"])
        self.assertEqual(status, 0, out + err)
        with open(self.sim_log, encoding="utf-8") as f:
            log = [l.split(None, 1)[1] for l in f.read().splitlines()]
        # The query went through whole, the bytes came after it as bytes
        # outside any exchange, and the node's answer was taken.
        query = log.index("<- 0018  bon query")
        self.assertGreater(log.index("outside any exchange: XY"), query, log)
        self.assertTrue(any(l.startswith("-> 0107") for l in log), log)

    def test_a_plan_against_another_device_fails_with_its_failed_steps(self):
        plan = os.path.join(PLANS, "garno_node.lua")
        status, out, err = self.run_plan(plan, ["--com2", "sim:kav"])
        self.assertEqual(status, 1, out + err)
        self.assertTrue(out.splitlines()[-1].endswith(" failed"), out)
        self.assertNotEqual(out.splitlines()[-1], "0 failed")
        failed = [c for c in self.suite().iter("testcase") if c.find("failure") is not None]
        self.assertTrue(failed)
        self.assertIn("expected a message line matching", failed[0].find("failure").text)

    def test_a_plan_that_does_not_compile_sends_nothing(self):
        plan = os.path.join(self.dir, "broken.lua")
        with open(plan, "w") as f:
            f.write('step("a", function()\n  press("Enter")\n')
        capture = os.path.join(self.dir, "capture.txt")
        status, out, err = self.run_plan(plan, ["--com2", "sim:garno"], "--capture", capture)
        self.assertEqual(status, 2, out + err)
        self.assertIn("broken.lua:3:", err)
        self.assertEqual(out, "")
        if os.path.exists(capture):
            with open(capture) as f:
                self.assertNotIn(" TX ", f.read())
        self.assertFalse(os.path.exists(self.report))

    def test_on_a_terminal_the_screen_shows_and_esc_ends_the_run_as_aborted(self):
        plan = os.path.join(self.dir, "slow.lua")
        with open(plan, "w") as f:
            f.write('step("version", function()\n  menu("VERSION-Anfragen")\n'
                    '  press("Enter")\n  wait_message("^Version", 5)\nend)\n'
                    'step("waits long", function() sleep(60) end)\n')
        with Station(self.binary, ["--com2", "sim:garno", "--plan", plan, "--report", self.report],
                     com2=False) as st:
            st.wait_for_text("Version: GARNO-4", timeout=15)
            st.keys("Escape")
            self.assertEqual(st.wait_exit(), 1)
            # The lines held back while the screen was up, on the terminal
            # given back.
            st.wait_for_text("aborted: ended by the user (Esc)")
            self.assertIn("FAIL  waits long", st.text())
        cases = {c.get("name"): c.find("failure") for c in self.suite().iter("testcase")}
        self.assertIsNone(cases["version"])
        self.assertEqual(cases["waits long"].text, "the run ended: ended by the user (Esc)")


if __name__ == "__main__":
    PlanCase.binary = harness.binary_from_argv()
    unittest.main(verbosity=2)
