"""The Debian package, unpacked into a temporary root: it holds the programs,
their manual pages, the documentation and the example plans, a copyright
file Debian's tools can read and a changelog of this version, declares the
libraries the programs link, and the programs run from there: the station
starts its own, installed simulator and shows the menu, and every example
plan passes from where it is installed.

    python3 tests/package/installed.py PACKAGE.deb
"""

import glob
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import harness  # noqa: E402
from harness import MENU, Station, run_plain  # noqa: E402
from plan_run import PLANS, check_report, run_line  # noqa: E402
from sim_station import SimStation  # noqa: E402

PACKAGE = None
ROOT = None
SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def installed(path):
    return os.path.join(ROOT, path.lstrip("/"))


def field(name):
    return subprocess.run(["dpkg-deb", "-f", PACKAGE, name], capture_output=True, text=True,
                          check=True).stdout.strip()


class Package(unittest.TestCase):
    def test_files_and_dependencies(self):
        for path in ("usr/bin/pruefplatz", "usr/bin/pruefplatz-sim"):
            self.assertTrue(os.access(installed(path), os.X_OK), path)
        # Compressed, and each the page of the sources.
        for page in ("pruefplatz.1", "pruefplatz-sim.1", "pruefplatz-plan.7"):
            with gzip.open(installed("usr/share/man/man%s/%s.gz" % (page[-1], page))) as f:
                packed = f.read()
            with open(os.path.join(SOURCE, "doc", "man", page), "rb") as f:
                self.assertEqual(packed, f.read(), page)
        for doc in ("README.md", "doc/hardware.md", "doc/menu.md", "doc/glossary.md",
                    "doc/workshop.md", "doc/examples/capture.txt"):
            self.assertTrue(os.path.isfile(installed("usr/share/doc/pruefplatz/" + doc)), doc)
        # The README's links lead to files that are installed beside it, or
        # to a manual page installed as one.
        with open(installed("usr/share/doc/pruefplatz/README.md"), encoding="utf-8") as f:
            for link in re.findall(r"\]\((doc/[^)#]+)\)", f.read()):
                page = re.fullmatch(r"doc/man/([^/]+\.([1-8]))", link)
                path = ("usr/share/man/man%s/%s.gz" % (page.group(2), page.group(1)) if page
                        else "usr/share/doc/pruefplatz/" + link)
                self.assertTrue(os.path.isfile(installed(path)), link)
        # Found by dpkg-shlibdeps from what the programs link.
        depends = field("Depends")
        for library in ("libc6", "libstdc++6", "libncursesw6"):
            self.assertRegex(depends, r"(^|, )%s( |,|$)" % re.escape(library), depends)

    @unittest.skipUnless(shutil.which("tshark"), "tshark is not installed")
    def test_the_dissector_is_where_wireshark_looks_for_lua_plugins(self):
        folders = subprocess.run(["tshark", "-G", "folders"], capture_output=True, text=True,
                                 check=True).stdout
        place = re.search(r"^Global Lua Plugins:\s*(\S+)", folders, re.M).group(1)
        with open(installed(os.path.join(place, "pruefplatz.lua")), encoding="utf-8") as f:
            shipped = f.read()
        source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "wireshark",
                              "pruefplatz.lua")
        with open(source, encoding="utf-8") as f:
            self.assertEqual(shipped, f.read())

    def test_copyright_and_changelog(self):
        # Machine-readable: paragraphs of fields, the format named in the
        # first, a copyright and a licence for every set of files.
        with open(installed("usr/share/doc/pruefplatz/copyright"), encoding="utf-8") as f:
            paragraphs = [dict(re.findall(r"^([A-Za-z-]+):[ \t]*(.*)$", p, re.M))
                          for p in re.split(r"\n\s*\n", f.read().strip())]
        self.assertEqual(paragraphs[0].get("Format"),
                         "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")
        files = [p for p in paragraphs if "Files" in p]
        self.assertTrue(files and any(p["Files"].split() == ["*"] for p in files), paragraphs)
        for p in files:
            self.assertTrue(p.get("Copyright") and p.get("License"), p)
        # Its latest entry is this version, by the package's maintainer.
        with gzip.open(installed("usr/share/doc/pruefplatz/changelog.gz"), "rt",
                       encoding="utf-8") as f:
            changelog = f.read()
        self.assertRegex(changelog.splitlines()[0],
                         r"^pruefplatz \(%s\) \S+; urgency=\w+$" % re.escape(field("Version")))
        trailer = re.search(r"^ -- (.+?)  \w{3}, \d", changelog, re.M)
        self.assertIsNotNone(trailer, changelog)
        self.assertEqual(trailer.group(1), field("Maintainer"))
        self.assertNotRegex(field("Maintainer"), r"@localhost\b")

    def test_every_example_plan_passes_from_where_it_is_installed(self):
        examples = installed("usr/share/doc/pruefplatz/examples/plans")
        self.assertEqual(sorted(os.listdir(examples)),
                         sorted(os.path.basename(p) for p in glob.glob(os.path.join(PLANS, "*.lua"))))
        work = tempfile.mkdtemp(prefix="pruefplatz-package-plans-")
        self.addCleanup(shutil.rmtree, work, True)
        for name in sorted(os.listdir(examples)):
            plan = os.path.join(examples, name)
            # A plan for a bench (a device, not a simulator) needs its hardware.
            if not any(a.startswith("sim:") for a in run_line(plan)):
                continue
            with self.subTest(name):
                report = os.path.join(work, name + ".xml")
                status, out, err = run_plain(installed("usr/bin/pruefplatz"), "--headless",
                                             *run_line(plan), "--plan", plan, "--report", report,
                                             timeout=120)
                self.assertEqual(status, 0, out + err)
                check_report(self, report)

    def test_version_and_help(self):
        version = field("Version")
        for name in ("pruefplatz", "pruefplatz-sim"):
            program = installed("usr/bin/" + name)
            status, out, _ = run_plain(program, "--version")
            self.assertEqual(status, 0)
            self.assertRegex(out, r"^%s %s( \(g[0-9a-f]{7}\))?\n$" % (name, re.escape(version)))
            status, out, _ = run_plain(program, "--help")
            self.assertEqual(status, 0)
            self.assertIn("pty:PATH", out)

    def test_the_installed_station_starts_the_installed_simulator(self):
        # Nothing of the build on PATH: the simulator beside the station is
        # the one that must be found.
        station = SimStation(installed("usr/bin/pruefplatz"), "garno")
        station.env["PATH"] = "/usr/bin:/bin"
        with station as st:
            st.wait_for_text("GARNO 4 TISCH-BONS", where=MENU)
            started = harness._children(st.pid())
            self.assertEqual(len(started), 1, started)
            self.assertEqual(os.readlink("/proc/%d/exe" % started[0]),
                             installed("usr/bin/pruefplatz-sim"))
            st.automatic_query("GARNO 4 TISCH-BONS")
            st.wait_for_text("Kell  1 Pr.1 Ti   12  2*PLU     101 Su:     9,00")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    PACKAGE = os.path.abspath(sys.argv.pop(1))
    ROOT = tempfile.mkdtemp(prefix="pruefplatz-package-")
    try:
        subprocess.run(["dpkg", "-x", PACKAGE, ROOT], check=True)
        unittest.main(verbosity=2)
    finally:
        shutil.rmtree(ROOT, ignore_errors=True)
