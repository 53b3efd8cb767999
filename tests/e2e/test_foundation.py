"""The station as a whole: screen, line, ending, errors on the command line."""

import grp
import os
import re
import shutil
import signal
import stat
import subprocess
import tempfile
import unittest

import harness
from harness import MESSAGES, Station, run_plain

BINARY = None

NO_UTF8_LOCALE = {"LC_ALL": "C"}


class Screen(unittest.TestCase):
    def test_frame_and_titles_in_a_plain_c_locale(self):
        with Station(BINARY, env=NO_UTF8_LOCALE, unset_env=["LANG"]) as st:
            st.wait_for_text(" MENUE ")
            lines = st.screen()
            self.assertEqual(len(lines), 50)
            self.assertEqual(st.row(1)[0], "\u250c")
            self.assertEqual(st.row(1)[79], "\u2510")
            self.assertEqual(st.row(1)[9:18], " EMPFANG ")
            self.assertEqual(st.row(10)[9:17], " SENDEN ")
            self.assertEqual(st.row(10)[0] + st.row(10)[79], "\u251c\u2524")
            self.assertEqual(st.row(19)[9:18], " MELDUNG ")
            self.assertEqual(st.row(19)[61:68], " MENUE ")
            self.assertEqual(st.row(19)[56], "\u252c")
            self.assertEqual(st.row(49)[0] + st.row(49)[56] + st.row(49)[79], "\u2514\u2534\u2518")
            for y in (2, 30, 48):
                self.assertEqual(st.row(y)[0] + st.row(y)[79], "\u2502\u2502", "line %d" % y)
            self.assertEqual(st.row(30)[56], "\u2502")
            self.assertEqual(st.row(5)[30], " ")  # nothing else drawn in the monitors
            self.assertEqual(st.row(50).strip(), "")

    def test_colours_are_the_pc_colours(self):
        sgr = r"(?:\x1b\[[0-9;]*m)*"
        # The highlighted menu line is yellow (PC 14) on blue: a bright colour
        # where the terminal has 16, bold brown (ANSI 3) where it has 8.
        for term, yellow in (("tmux-256color", "93"), ("screen", "1m\x1b\[33")):
            with self.subTest(term=term), Station(BINARY, env={"TERM": term}) as st:
                st.wait_for_text(" MENUE ")
                coloured = st.screen(colours=True)
                # Frame in cyan on black; the message window black on light grey.
                self.assertRegex(coloured[0], r"\x1b\[36m" + sgr + r"\u250c")
                self.assertRegex(coloured[29], r"\u2502\x1b\[30m\x1b\[47m ")
                self.assertRegex(coloured[20], r"\x1b\[" + yellow + r"m\x1b\[44mPC-COM")

    def test_small_terminal_shows_a_notice_until_it_is_large_enough(self):
        with Station(BINARY) as st:
            st.wait_for_text(" MENUE ")
            st.resize(70, 40)
            st.wait_for_text("zu klein")
            self.assertIn("80 x 50", st.text())
            st.send(b"WHILE-SMALL")  # the station goes on meanwhile
            st.resize(80, 50)
            st.wait_for_text(" MENUE ")
            st.wait_for_text("WHILE-SMALL", where=MESSAGES)
            self.assertNotIn("zu klein", st.text())
            self.assertEqual(st.row(49)[0], "\u2514")


class Line(unittest.TestCase):
    def test_bytes_from_the_peer_appear_in_the_message_window(self):
        with Station(BINARY) as st:
            st.wait_for_text(" MELDUNG ")
            st.send(b"HALLO \x84\x94\x81")
            st.wait_for_text("HALLO \u00e4\u00f6\u00fc", where=MESSAGES)
            # A control byte from the line never reaches the terminal raw.
            st.send(b"\x1b[2J\x07")
            st.wait_for_text(" 1B", where=MESSAGES)
            self.assertEqual(st.row(1)[9:18], " EMPFANG ")


    def test_device_that_goes_away_is_used_again_when_back(self):
        def plug_in():
            master, slave = os.openpty()
            return master, slave, os.ttyname(slave)

        def holds(st, device):
            fds = "/proc/%d/fd" % st.pid()
            return any(os.path.realpath(os.path.join(fds, fd)) == device for fd in os.listdir(fds))

        master, slave, device = plug_in()
        with tempfile.TemporaryDirectory() as d:
            link = os.path.join(d, "ttyUSB0")  # the device's name
            os.symlink(device, link)
            with Station(BINARY, com2=False, args=["--com2", link]) as st:
                st.wait_for_text(" MENUE ")
                os.write(master, b"EINS")
                st.wait_for_text("EINS", where=MESSAGES)

                os.close(master)  # pulled out
                os.close(slave)
                st.wait_until(lambda: not holds(st, device), what="the device to be let go")
                before = st.text()
                self.assertTrue(st.alive())

                master, slave, device = plug_in()
                os.unlink(link)
                os.symlink(device, link)
                st.wait_until(lambda: holds(st, device), what="the device to be taken again")
                os.write(master, b"ZWEI")
                st.wait_for_text("EINSZWEI", where=MESSAGES)
                # Nothing about it on the screen.
                self.assertEqual(st.text().replace("EINSZWEI", "EINS    "), before)
                os.close(master)
                os.close(slave)


class Ending(unittest.TestCase):
    def assert_ended_cleanly(self, st):
        self.assertEqual(st.wait_exit(), 0, st.text())
        st.wait_for_text("speed")  # the settings the shell found afterwards
        self.assertEqual(st.pane_flag("alternate_on"), "0")
        self.assertEqual(st.pane_flag("cursor_flag"), "1")
        settings = st.text().split()
        for flag in ("icanon", "echo", "isig", "icrnl", "opost"):
            self.assertIn(flag, settings)
        self.assertNotIn(" MELDUNG ", st.text())
        self.assertFalse(os.path.lexists(st.link), "link left behind")

    def test_esc_then_j_ends_the_program(self):
        with Station(BINARY, keep_pane=True) as st:
            st.wait_for_text(" MENUE ")
            st.keys("Escape")
            st.wait_for_text("ABBRUCH ? <J>", where=MESSAGES)
            st.keys("J")
            self.assert_ended_cleanly(st)

    def test_other_key_declines_and_the_menu_comes_back(self):
        with Station(BINARY, keep_pane=True) as st:
            st.wait_for_text(" MENUE ")
            st.keys("Escape")
            st.wait_for_text("ABBRUCH ? <J>", where=MESSAGES)
            st.keys("x")
            st.wait_until(lambda: "ABBRUCH" not in st.text(), what="the question to go")
            self.assertTrue(st.alive())
            st.keys("Escape")
            st.wait_for_text("ABBRUCH ? <J>", where=MESSAGES)
            st.keys("j")
            self.assert_ended_cleanly(st)

    def test_termination_signals_end_like_j(self):
        for how in ("SIGTERM", "SIGHUP", "C-c"):
            with self.subTest(how), Station(BINARY, keep_pane=True) as st:
                st.wait_for_text(" MENUE ")
                if how == "C-c":
                    st.keys("C-c")
                else:
                    st.signal(getattr(signal, how))
                self.assert_ended_cleanly(st)

    def test_crash_gives_the_terminal_back(self):
        with Station(BINARY, keep_pane=True) as st:
            st.wait_for_text(" MENUE ")
            st.signal(signal.SIGSEGV)
            self.assertEqual(st.wait_exit(), 128 + signal.SIGSEGV)
            st.wait_for_text("speed")
            self.assertEqual(st.pane_flag("alternate_on"), "0")
            self.assertEqual(st.pane_flag("cursor_flag"), "1")
            settings = st.text().split()
            for flag in ("icanon", "echo", "isig"):
                self.assertIn(flag, settings)
            self.assertFalse(os.path.lexists(st.link), "link left behind")


class CommandLine(unittest.TestCase):
    def test_device_that_cannot_be_opened(self):
        status, out, err = run_plain(BINARY, "--com2", "/nonexistent/ttyUSB7")
        self.assertNotEqual(status, 0)
        self.assertIn("COM2", err)
        self.assertIn("/nonexistent/ttyUSB7", err)
        self.assertIn("No such file or directory", err)
        self.assertEqual(out, "")  # the screen was never touched

    @unittest.skipUnless(os.geteuid() == 0 and shutil.which("setpriv"),
                         "needs root to make a device node and setpriv to drop it")
    def test_device_the_user_may_not_open_names_the_group_and_the_fix(self):
        # A node of the first serial port's numbers, group dialout, opened by
        # nobody: outside the group, and in it with the group's rights taken away.
        cases = ((0o660, [], "Permission denied; it belongs to group dialout: add yourself to "
                             "group dialout and log in again (sudo usermod -aG dialout $USER)"),
                 (0o600, ["--groups=dialout"],
                  "Permission denied; group dialout may not read and write it either"))
        with tempfile.TemporaryDirectory() as d:
            os.chmod(d, 0o755)
            device = os.path.join(d, "ttyS0")
            os.mknod(device, 0o600 | stat.S_IFCHR, os.makedev(4, 64))
            os.chown(device, 0, grp.getgrnam("dialout").gr_gid)
            for mode, groups, said in cases:
                os.chmod(device, mode)
                drop = ["setpriv", "--reuid=nobody", "--regid=nogroup"] + (groups or ["--clear-groups"])
                p = subprocess.run(drop + [BINARY, "--com2", device], stdin=subprocess.DEVNULL,
                                   capture_output=True, text=True, timeout=10)
                self.assertEqual(p.returncode, 1)
                self.assertEqual(p.stderr, "pruefplatz: COM2: %s: %s\n" % (device, said))

    def test_a_station_without_its_simulator_names_where_it_looked(self):
        with tempfile.TemporaryDirectory() as d:
            alone = os.path.join(d, "pruefplatz")
            shutil.copy(BINARY, alone)
            status, out, err = run_plain(alone, "--com2", "sim:garno",
                                         env={"PATH": "/nonexistent/bin"})
            if "not found" not in err and "terminal" in err:
                self.skipTest("found an installed pruefplatz-sim, then wanted a terminal")
            self.assertEqual(status, 1)
            self.assertRegex(err, r"^pruefplatz: COM2: sim:garno: pruefplatz-sim not found; "
                                  r"looked in %s, /\S+ and /nonexistent/bin\n$" % re.escape(d))
            self.assertEqual(out, "")

    def test_a_stop_signal_during_the_start_is_not_a_pass(self):
        """Stopped while a simulator that never gets ready starts: the exit
        status says which signal, as a shell would, for the script that ran it."""
        with tempfile.TemporaryDirectory() as d:
            station = os.path.join(d, "pruefplatz")
            shutil.copy(BINARY, station)
            hanging = os.path.join(d, "pruefplatz-sim")
            with open(hanging, "w") as f:
                f.write("#!/bin/sh\nexec sleep 30\n")
            os.chmod(hanging, 0o755)
            for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
                with self.subTest(sig.name):
                    p = subprocess.Popen([station, "--headless", "--com2", "sim:garno"],
                                         stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                         stderr=subprocess.PIPE, text=True)
                    harness.wait_until(lambda: harness._children(p.pid),
                                       what="the simulator started")
                    p.send_signal(sig)
                    out, err = p.communicate(timeout=10)
                    self.assertEqual(p.returncode, 128 + sig, err)
                    self.assertEqual(out, "")

    def test_list_ports(self):
        status, out, _ = run_plain(BINARY, "--list-ports")
        self.assertEqual(status, 0)
        lines = out.splitlines()
        self.assertTrue(lines)
        if lines != ["no serial devices"]:
            for line in lines:
                self.assertTrue(stat.S_ISCHR(os.stat(line.split()[0]).st_mode), line)

    def test_mistakes_exit_with_status_2(self):
        for args in (["--com9", "x"], ["--com2"], ["--bogus"]):
            status, out, err = run_plain(BINARY, *args)
            self.assertEqual(status, 2, args)
            self.assertIn("--help", err)
            self.assertEqual(out, "")

    def test_help(self):
        status, out, _ = run_plain(BINARY, "--help")
        self.assertEqual(status, 0)
        for words in ("--com1", "--com4", "pty:PATH", "port busy", "once a second"):
            self.assertIn(words, out)

    def test_version_of_both_programs(self):
        # The project's version, and the revision when built from a checkout.
        root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
        with open(os.path.join(root, "CMakeLists.txt")) as f:
            version = re.search(r"project\(pruefplatz VERSION (\S+)", f.read()).group(1)
        sim = os.path.join(os.path.dirname(BINARY), "pruefplatz-sim")
        for program, name in ((BINARY, "pruefplatz"), (sim, "pruefplatz-sim")):
            status, out, _ = run_plain(program, "--version")
            self.assertEqual(status, 0)
            self.assertRegex(out, r"^%s %s( \(g[0-9a-f]{7}\))?\n$" % (name, re.escape(version)))
            revision = re.search(r"\(g([0-9a-f]{7})\)", out)
            if revision:
                known = subprocess.run(["git", "-C", root, "cat-file", "-e", revision.group(1)],
                                       capture_output=True)
                self.assertEqual(known.returncode, 0, out)

    def test_device_held_by_another_station_is_busy(self):
        master, slave = os.openpty()
        try:
            device = os.ttyname(slave)
            with Station(BINARY, com2=False, args=["--com1", device]) as first:
                first.wait_for_text(" MENUE ")
                status, _, err = run_plain(BINARY, "--com1", device)
                self.assertNotEqual(status, 0)
                self.assertIn("COM1: %s: port busy" % device, err)
        finally:
            os.close(master)
            os.close(slave)


if __name__ == "__main__":
    BINARY = harness.binary_from_argv()
    unittest.main(verbosity=2)
