"""Test plans run by the real binary: the fault plan's faults show in the
simulator's log and in the journal; the plan's own bytes reach the
device between the station's exchanges; a plan against the wrong device
fails with a report of the failed steps; a step's error fails that step
only, and a stop skips the rest; a hostile step name still gives XML; a
report that cannot be written whole is refused at the start; a plan that
does not compile sends nothing; on a terminal Esc ends the run as
aborted."""
import os
import signal
import subprocess
import time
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
        # And what it printed, after what it heard.
        out_lines = first.find("system-out").text.splitlines()
        printed = [l for l in out_lines if "  print  " in l]
        self.assertEqual(len(printed), 1, out_lines)
        self.assertTrue(printed[0].endswith("print            the station's result: 2 NAK to the block"),
                        printed[0])
        self.assertEqual(out_lines[-1], printed[0])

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

    def write_plan(self, name, text):
        plan = os.path.join(self.dir, name)
        with open(plan, "w", encoding="utf-8") as f:
            f.write(text)
        return plan

    def test_bad_check_and_late_on_kav_records_do_what_they_say(self):
        plan = self.write_plan("kav.lua", """
step("a table record with its check changed is answered F", function()
  menu("KAV + Prüfsumme", "lösche & öffne Ti")
  fault("bad-check")
  press("Enter")
  wait_fault("^check character", 5)
  wait_received("^F$", 5)
end)
step("late holds back the next transmission only", function()
  menu("KAV + Prüfsumme", "BON-Anfragen")
  fault("late", {ms = 800})
  press("Enter")
  wait_received("^@01203", 5)
  sleep(2)
  press("Enter")
  wait_received(".", 5)
end)
""")
        journal = os.path.join(self.dir, "journal.txt")
        capture = os.path.join(self.dir, "capture.txt")
        status, out, err = self.run_plan(plan, ["--com2", "sim:kav"], "--journal", journal,
                                         "--capture", capture)
        self.assertEqual(status, 0, out + err)
        with open(journal, encoding="utf-8") as f:
            polls = [int(l.split()[0]) for l in f if 'record-sent      "E"' in l]
        with open(capture, encoding="utf-8") as f:
            sent = [(int(l.split()[0]), l.split("|")[1]) for l in f if " COM2 TX " in l]
        check = 0
        for c in b"@000001":
            check ^= c
        self.assertEqual(sent[0][1], "@000001" + chr(check ^ 1))
        sent_e = [ms for ms, text in sent if text == "E"]
        self.assertEqual(len(polls), 2, polls)
        self.assertEqual(len(sent_e), 2, sent)
        self.assertGreaterEqual(sent_e[0] - polls[0], 780)
        self.assertLess(sent_e[1] - polls[1], 300, "the second poll was held back too")

    def test_bad_check_is_refused_where_records_have_no_check_character(self):
        plan = self.write_plan("mirax.lua", """
step("polled", function()
  menu("MIRAX neues Protokoll", "BON-Anfragen")
  press("Enter")
  wait_sent("^E$", 5)
end)
fault("bad-check")
""")
        status, out, err = self.run_plan(plan, ["--com2", "sim:mirax"])
        self.assertEqual(status, 2, out + err)
        self.assertIn("mirax.lua:7: fault: bad-check: a MIRAX record has no check character", err)
        self.assertIn("a MIRAX record has no check character",
                      self.suite().find("system-err").text)

    def test_a_signal_ends_a_plan_that_spins_inside_a_function_lua_calls_back(self):
        spins = {
            "sort": "table.sort({3, 2, 1}, function(a, b) while true do end end)",
            "gsub": "string.gsub('abc', '.', function() while true do end end)",
        }
        for sig, spin in ((signal.SIGTERM, "sort"), (signal.SIGINT, "gsub"),
                          (signal.SIGHUP, "sort")):
            with self.subTest(signal=sig.name, spin=spin):
                plan = self.write_plan("spin.lua", 'step("spins", function()\n'
                                       '  print("spinning")\n  ' + spins[spin] + '\nend)\n')
                p = subprocess.Popen([self.binary, "--headless", "--plan", plan, "--report",
                                      self.report], stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
                try:
                    self.assertEqual(p.stdout.readline(), "spinning\n")
                    time.sleep(0.2)
                    p.send_signal(sig)
                    out, err = p.communicate(timeout=10)
                finally:
                    p.kill()
                    p.wait()
                self.assertEqual(p.returncode, 1, out + err)
                self.assertIn("FAIL  spins", out)
                failure = self.suite().find("testcase/failure")
                self.assertTrue(failure.text.startswith("the run ended: "), failure.text)

    def test_an_error_object_with_a_hostile_metatable_cannot_abort_the_program(self):
        for index in ('function() error("boom") end', "function() while true do end end"):
            with self.subTest(index=index):
                plan = self.write_plan("hostile.lua", "error(setmetatable({}, {__index = "
                                       + index + "}))\n")
                status, out, err = self.run_plan(plan, [])
                self.assertEqual(status, 2, out + err)
                self.assertIn("hostile.lua: an error object that is not a text", err)
                self.assertIn("an error object that is not a text",
                              self.suite().find("system-err").text)

    def test_the_runs_time_limit_ends_it_as_failed_with_its_report(self):
        plan = self.write_plan("long.lua", 'step("waits", function() sleep(60) end)\n')
        started = time.monotonic()
        status, out, err = self.run_plan(plan, ["--com2", "sim:garno"], "--plan-timeout", "1.5")
        self.assertEqual(status, 1, out + err)
        self.assertLess(time.monotonic() - started, 20)
        self.assertIn("aborted: the run's time of 1.5 s ran out", out)
        failure = self.suite().find("testcase/failure")
        self.assertEqual(failure.text, "the run ended: the run's time of 1.5 s ran out")

    def test_a_plan_against_another_device_fails_with_its_failed_steps(self):
        plan = os.path.join(PLANS, "garno_node.lua")
        status, out, err = self.run_plan(plan, ["--com2", "sim:kav"])
        self.assertEqual(status, 1, out + err)
        failing = [l for l in out.splitlines() if l.startswith("FAIL  ")]
        self.assertTrue(failing, out)
        self.assertEqual(out.splitlines()[-1], "0 passed, %d failed, 0 skipped" % len(failing))
        failed = [c for c in self.suite().iter("testcase") if c.find("failure") is not None]
        self.assertTrue(failed)
        self.assertIn("expected a message line matching", failed[0].find("failure").text)

    def test_a_step_with_an_error_fails_and_the_next_runs_a_stop_skips_the_rest(self):
        plan = os.path.join(self.dir, "mixed.lua")
        with open(plan, "w") as f:
            f.write('step("errs", function()\n  menu("NO SUCH MENU")\nend)\n'
                    'step("version", function()\n  menu("VERSION-Anfragen")\n'
                    '  press("Enter")\n  wait_message("^Version", 5)\nend)\n'
                    'step("must pass", function() fail("not this time") end, {stop = true})\n'
                    'step("never reached", function() end)\n')
        status, out, err = self.run_plan(plan, ["--com2", "sim:garno"])
        self.assertEqual(status, 1, out + err)
        lines = out.splitlines()
        self.assertEqual([l.split("  ")[0] + " " + l.split("  ")[1] for l in lines
                          if l.startswith(("PASS", "FAIL", "SKIP"))],
                         ["FAIL errs", "PASS version", "FAIL must pass", "SKIP never reached"])
        self.assertTrue(lines[1].startswith("      error: " + plan + ":2: menu: no line \"NO SUCH"),
                        lines[1])
        self.assertEqual(lines[-2:], ['aborted: step "must pass" failed',
                                      "1 passed, 2 failed, 1 skipped"])
        suite = self.suite()
        self.assertEqual([suite.get(k) for k in ("tests", "failures", "errors", "skipped")],
                         ["4", "1", "1", "1"])
        cases = suite.findall("testcase")
        self.assertEqual([c.get("name") for c in cases],
                         ["errs", "version", "must pass", "never reached"])
        self.assertTrue(cases[0].find("error").get("message").startswith(plan + ":2: menu:"))
        self.assertEqual(cases[3].find("skipped").get("message"),
                         'not reached: step "must pass" failed')
        props = {p.get("name"): p.get("value") for p in suite.iter("property")}
        self.assertEqual(props["ended"], 'aborted: step "must pass" failed')
        self.assertEqual(props["exit-status"], "1")
        self.assertEqual(suite.find("system-err").text, 'aborted: step "must pass" failed\n')

    def test_a_hostile_step_name_gives_a_report_that_parses_and_keeps_it_whole(self):
        plan = os.path.join(self.dir, "hostile.lua")
        with open(plan, "wb") as f:
            f.write(b'step("\\255\\254 bad <&>\\"\' \\1\\2\\27[31m", function() '
                    b'fail("why \\255 \\1") end)\n'
                    b'step("a\\0x", function() end)\nstep("a\\0y", function() end)\n')
        p = subprocess.run([self.binary, "--headless", "--plan", plan, "--report", self.report],
                           stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
        self.assertEqual(p.returncode, 1, p.stdout + p.stderr)
        self.assertEqual(p.stdout.splitlines()[-1], b"2 passed, 1 failed, 0 skipped")
        cases = self.suite().findall("testcase")
        self.assertEqual([c.get("name") for c in cases],
                         ["\ufffd\ufffd bad <&>\"' \ufffd\ufffd\ufffd[31m", "a\ufffdx", "a\ufffdy"])
        self.assertEqual(cases[0].find("failure").text, "why \ufffd \ufffd")

    def test_a_report_that_is_a_fifo_is_refused_at_the_start(self):
        plan = os.path.join(PLANS, "garno_node.lua")
        fifo = os.path.join(self.dir, "report.fifo")
        os.mkfifo(fifo)
        capture = os.path.join(self.dir, "capture.txt")
        # A reader, as a CI job would tail the report; the run must neither
        # wait for it nor write half a report into it.
        reader = subprocess.Popen(["cat", fifo], stdout=subprocess.DEVNULL)
        self.addCleanup(lambda: reader.poll() is None and (reader.kill(), reader.wait()))
        status, out, err = harness.run_plain(self.binary, "--headless", "--com2", "sim:garno",
                                             "--plan", plan, "--report", fifo,
                                             "--capture", capture, timeout=20)
        self.assertEqual(status, 2, out + err)
        self.assertIn("--report %s: a FIFO, not a regular file" % fifo, err)
        self.assertEqual(out, "")
        if os.path.exists(capture):
            with open(capture) as f:
                self.assertNotIn(" TX ", f.read())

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
                    'step("waits long", function() sleep(60) end)\n'
                    'step("after it", function() end)\n')
        with Station(self.binary, ["--com2", "sim:garno", "--plan", plan, "--report", self.report],
                     com2=False) as st:
            st.wait_for_text("Version: GARNO-4", timeout=15)
            st.keys("Escape")
            self.assertEqual(st.wait_exit(), 1)
            # The lines held back while the screen was up, on the terminal
            # given back.
            st.wait_for_text("aborted: ended by the user (Esc)")
            self.assertIn("FAIL  waits long", st.text())
            self.assertIn("SKIP  after it", st.text())
            self.assertIn("1 passed, 1 failed, 1 skipped", st.text())
        cases = {c.get("name"): c.find("failure") for c in self.suite().iter("testcase")}
        self.assertIsNone(cases["version"])
        self.assertEqual(cases["waits long"].text, "the run ended: ended by the user (Esc)")
        skipped = [c for c in self.suite().iter("testcase") if c.find("skipped") is not None]
        self.assertEqual([(c.get("name"), c.find("skipped").get("message")) for c in skipped],
                         [("after it", "not reached: ended by the user (Esc)")])


if __name__ == "__main__":
    PlanCase.binary = harness.binary_from_argv()
    unittest.main(verbosity=2)
