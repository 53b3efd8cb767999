"""The station with a simulated device on COM2 (--com2 sim:...), for the
end-to-end tests of the station against the simulator: the simulator's log
read back, the message window's lines, the menu walked to a family."""

import os
import re
import shutil
import tempfile

from harness import MENU, MESSAGES, Station, wait_until

# Generous for an exchange at 9600 baud under a loaded machine.
TIMEOUT = 15.0

_STAMP = re.compile(r"^(\d\d):(\d\d):(\d\d)\.(\d\d\d) (.*)$")


class SimStation(Station):
    """Station(binary) with COM2 on sim:SPEC and the simulator's log kept."""

    def __init__(self, binary, spec, args=()):
        self.sim_dir = tempfile.mkdtemp(prefix="pruefplatz-sim-e2e-")
        self.sim_log = os.path.join(self.sim_dir, "sim.log")
        self.capture = os.path.join(self.sim_dir, "capture.txt")
        super().__init__(binary, ["--com2", "sim:" + spec, "--sim-log", self.sim_log,
                                  "--capture", self.capture, *args], com2=False)

    def stop(self):
        super().stop()
        shutil.rmtree(self.sim_dir, ignore_errors=True)

    def log(self):
        """The simulator's lines as (seconds since the first midnight, text):
        a stamp earlier than the one before is on the next day."""
        try:
            with open(self.sim_log) as f:
                lines = f.read().splitlines()
        except OSError:
            return []
        out = []
        day = 0
        for line in lines:
            m = _STAMP.match(line)
            if m:
                h, mi, s, ms, text = m.groups()
                t = day + int(h) * 3600 + int(mi) * 60 + int(s) + int(ms) / 1000.0
                if out and t < out[-1][0]:
                    day += 86400
                    t += 86400
                out.append((t, text))
        return out

    def logged(self, part):
        return [t for _, t in self.log() if part in t]

    def wait_logged(self, part, count=1, timeout=TIMEOUT):
        return wait_until(lambda: len(self.logged(part)) >= count and self.logged(part),
                          timeout, what="%d x %r in the simulator's log" % (count, part),
                          describe=lambda: "\n".join(t for _, t in self.log()))

    def times(self, part):
        return [s for s, t in self.log() if part in t]

    def messages(self):
        """The message window's lines that are not blank."""
        return [l.rstrip() for l in self.region(*MESSAGES).split("\n") if l.strip()]

    def open_family(self, header):
        """From the top menu, the submenu of the line `header`."""
        self.wait_for_text("PC-COM:            2", where=MENU)
        self.open_menu(header)

    def automatic_query(self, header):
        """The bon query of the submenu of `header` switched to automatic."""
        self.open_family(header)
        self.go_to("BON-Anfragen")
        self.keys("Right")
        self.wait_for_text("BON-Anfragen   autom", where=MENU)

    def automatic_until(self, header, enough):
        """The bon query of `header` in automatic mode until `enough`(self),
        then the program ended with J: the message lines shown by then, and
        the station's exit status."""
        self.automatic_query(header)
        self.wait_until(lambda: enough(self), TIMEOUT, "the device's stock")
        self.keys("Left")
        shown = self.messages()
        self.keys("Escape", "Escape")
        self.wait_for_text("ABBRUCH ? <J>")
        self.keys("J")
        return shown, self.wait_exit()

    def capture_lines(self):
        """The capture file's lines with the time left out."""
        with open(self.capture) as f:
            return [re.sub(r"^ *\d+ ", "", l.rstrip("\n")) for l in f if not l.startswith("#")]
