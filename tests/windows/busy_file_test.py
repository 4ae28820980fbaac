#!/usr/bin/env python3
"""The Windows program against a file that another program holds, as a
virus scanner or the search indexer does for a moment: a helper program
(kelvara-hold-file, tests/windows/hold_file.cc) holds the reference page
open without sharing its deletion, or the keyword file without sharing it
at all. It takes hold before the run and lets go a set time after the run
has come to that file (a temporary page, whose name is the run's own, or
the logo appears):
after 300 ms, which the program's waits of up to 2 s outlast, or after 5 s,
which they do not. Under Wine.

Run where the wiki is served and Wine has a wineserver of its own:
    with-sample-wiki.sh own-wine.sh python3 busy_file_test.py \\
        WINDOWS-PROGRAM HOLD-FILE-PROGRAM
"""
import os
import subprocess
import sys
import tempfile
import unittest

from wine_paths import windows_path

# The tests' folder first: there whole_program_test is the POSIX program's.
TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(TOP, "tests"))
from whole_program_test import (  # noqa: E402
    DOC, KEYWORDS, LOGO, OLD_PAGE, PAGE, problem_lines, read)

PROGRAM = None
HOLD_FILE = None
# (the file held, shared with whom, the file whose appearance shows that
# the run has come to it, and what a run that gives up on it reports.)
HOLDS = [
    (PAGE, "read-write", os.path.join(DOC, "kelvara-docs-commands.html.*.tmp"),
     "cannot replace the reference page '%s': Permission denied; the previous page was left "
     "as it was"),
    (KEYWORDS, "none", LOGO,
     "cannot open the keyword file '%s': Permission denied; no keywords were added"),
]


class Run:
    def __init__(self, blitzmax, result):
        self.status = result.returncode
        self.problems = [line.decode("utf-8") for line in problem_lines(result.stderr)]
        self.outputs = {path: read(os.path.join(blitzmax, path)) for path in (PAGE, LOGO, KEYWORDS)}
        self.doc_files = sorted(os.listdir(os.path.join(blitzmax, DOC)))


def run(blitzmax):
    result = subprocess.run(["wine", PROGRAM], input=(windows_path(blitzmax) + "\n").encode(),
                            capture_output=True, timeout=300)
    return Run(blitzmax, result)


def run_holding(blitzmax, held, sharing, until, milliseconds):
    """A run while the helper holds `held` until `until` exists and then
    `milliseconds` longer; the run and the helper's own output."""
    helper = subprocess.Popen(["wine", HOLD_FILE, windows_path(os.path.join(blitzmax, held)),
                               sharing, windows_path(os.path.join(blitzmax, until)),
                               str(milliseconds)],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        # The helper's C library writes its lines with CR LF.
        if helper.stdout.readline().strip() != b"held":
            raise AssertionError(helper.stderr.read().decode())
        result = run(blitzmax)
        said, errors = helper.communicate(timeout=120)
    finally:
        if helper.poll() is None:
            helper.kill()
    if said.strip() != b"released":
        raise AssertionError(f"the helper said {said!r}, {errors!r}")
    return result


class BusyFileTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory()
        # An undisturbed run: what the held runs must do too. The sample
        # wiki's broken pages make its status 1 and its problems theirs.
        cls.plain = run(cls.blitzmax_in(cls.work.name, "plain"))
        assert not any("commands." in line for line in cls.plain.problems), cls.plain.problems

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    @staticmethod
    def blitzmax_in(root, name, old_page=False):
        folder = os.path.join(root, name)
        subprocess.run([os.path.join(TOP, "scripts", "make-blitzmax.sh"), folder], check=True)
        os.makedirs(os.path.join(folder, DOC))
        if old_page:
            with open(os.path.join(folder, PAGE), "wb") as f:
                f.write(OLD_PAGE)
        return folder

    def assertLikeThePlainRun(self, busy):
        self.assertEqual((busy.status, busy.problems), (self.plain.status, self.plain.problems))
        self.assertEqual(busy.outputs, self.plain.outputs)
        self.assertEqual(busy.doc_files, ["commands.html", "logo.png"])

    def test_a_file_held_for_a_moment_is_waited_for(self):
        for n, (held, sharing, until, _) in enumerate(HOLDS):
            with self.subTest(held):
                blitzmax = self.blitzmax_in(self.work.name, f"moment{n}", old_page=True)
                self.assertLikeThePlainRun(run_holding(blitzmax, held, sharing, until, 300))

    def test_a_file_held_longer_is_reported_and_kept(self):
        for n, (held, sharing, until, problem) in enumerate(HOLDS):
            with self.subTest(held):
                blitzmax = self.blitzmax_in(self.work.name, f"longer{n}", old_page=True)
                before = read(os.path.join(blitzmax, held))
                busy = run_holding(blitzmax, held, sharing, until, 5000)
                self.assertEqual(busy.status, 1)
                shown = windows_path(os.path.join(blitzmax, held)).replace("\\", "/")
                self.assertEqual(busy.problems, [f"kelvara-docs: {problem % shown}",
                                                 *self.plain.problems])
                self.assertEqual(busy.outputs, {**self.plain.outputs, held: before})
                self.assertEqual(busy.doc_files, ["commands.html", "logo.png"])


if __name__ == "__main__":
    PROGRAM, HOLD_FILE = (os.path.abspath(p) for p in sys.argv[1:3])
    del sys.argv[1:3]
    unittest.main()
