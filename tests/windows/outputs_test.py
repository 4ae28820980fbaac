#!/usr/bin/env python3
"""The Windows program's outputs when two runs meet on one BlitzMax folder,
and when the reference page is a link, under Wine:

- Two runs at once: the first is stopped (SIGSTOP) once it holds the
  folder's lock, which its temporary page shows; the second, started then,
  says once on standard error that it waits; the first goes on (SIGCONT),
  and both end as two runs one after the other would. Under Wine the
  program's moves are made by the wineserver, where strace on the program
  cannot hold them as the POSIX program's test does: the helper of the
  busy-file test (kelvara-hold-file) holds the old page for a second
  instead, which the first run's move waits out, its temporary page in
  place meanwhile.
- A reference page that is a link to a shared copy: the copy holds the new
  page and the link stays.

Run where the wiki is served and Wine has a wineserver of its own:
    with-sample-wiki.sh own-wine.sh python3 outputs_test.py WINDOWS-PROGRAM \\
        HOLD-FILE-PROGRAM
"""
import os
import re
import signal
import subprocess
import sys
import tempfile
import unittest

from wine_paths import windows_path

# The tests' folder first: there whole_program_test is the POSIX program's.
TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(TOP, "tests"))
from whole_program_test import (DOC, KEYWORDS, LOGO, PAGE, problem_lines, read,  # noqa: E402
                                wait_for)

PROGRAM = None
HOLD_FILE = None
TEMPORARY_PAGE = os.path.join(DOC, "kelvara-docs-commands.html.*.tmp")
WAITING = "kelvara-docs: another run is writing the outputs in '%s'; waiting up to 60 seconds " \
          "for it to finish"


def start():
    return subprocess.Popen(["wine", PROGRAM], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)


class Run:
    def __init__(self, process, blitzmax, stderr_before=b""):
        stdout, stderr = process.communicate(timeout=300)
        self.status = process.returncode
        self.stdout = stdout
        self.problems = [line.decode("utf-8") for line in problem_lines(stderr_before + stderr)]
        self.outputs = {path: read(os.path.join(blitzmax, path)) for path in (PAGE, LOGO, KEYWORDS)}
        self.doc_files = sorted(os.listdir(os.path.join(blitzmax, DOC)))


def answer(process, blitzmax):
    process.stdin.write((windows_path(blitzmax) + "\n").encode())
    process.stdin.close()
    process.stdin = None  # closed: communicate() has nothing to send


def run(blitzmax):
    process = start()
    answer(process, blitzmax)
    return Run(process, blitzmax)


class OutputsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory()
        # An undisturbed run: the sample wiki's broken pages make its status
        # 1 and its problems theirs.
        cls.plain = run(cls.blitzmax_in(cls.work.name, "plain"))

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    @staticmethod
    def blitzmax_in(root, name):
        folder = os.path.join(root, name)
        subprocess.run([os.path.join(TOP, "scripts", "make-blitzmax.sh"), folder], check=True)
        return folder

    def test_the_second_run_waits_for_the_first(self):
        blitzmax = self.blitzmax_in(self.work.name, "twice")
        before = read(os.path.join(blitzmax, KEYWORDS))
        lines = self.plain.outputs[KEYWORDS][len(before):]
        doc = os.path.join(blitzmax, DOC)
        os.makedirs(doc)
        with open(os.path.join(blitzmax, PAGE), "wb") as f:
            f.write(b"an older page")
        helper = subprocess.Popen(["wine", HOLD_FILE, windows_path(os.path.join(blitzmax, PAGE)),
                                   "read-write", windows_path(os.path.join(blitzmax, TEMPORARY_PAGE)),
                                   "1000"], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.addCleanup(helper.communicate, timeout=120)
        if helper.stdout.readline().strip() != b"held":
            raise AssertionError(helper.stderr.read().decode())
        first = start()
        answer(first, blitzmax)
        wait_for(lambda: any(
            re.fullmatch(r"kelvara-docs-commands\.html\.\d+-[0-9a-f]{8}\.tmp", name)
            for name in os.listdir(doc)), "the first run's temporary page")
        os.kill(first.pid, signal.SIGSTOP)
        try:
            second = start()
            answer(second, blitzmax)
            # The second says that it waits, and goes on waiting.
            said = b""
            while b"another run is writing" not in said:
                line = second.stderr.readline()
                self.assertTrue(line, "the second run ended without waiting")
                said += line
            self.assertIsNone(second.poll())
        finally:
            os.kill(first.pid, signal.SIGCONT)
        first = Run(first, blitzmax)
        second = Run(second, blitzmax, said)

        shown = windows_path(blitzmax).replace("\\", "/")
        self.assertEqual((first.status, first.problems), (self.plain.status, self.plain.problems))
        self.assertEqual((second.status, second.problems),
                         (self.plain.status, [WAITING % shown, *self.plain.problems]))
        self.assertEqual(second.stdout, self.plain.stdout)
        self.assertEqual(second.outputs, {**self.plain.outputs, KEYWORDS: before + lines + lines})
        self.assertEqual(second.doc_files, ["commands.html", "logo.png"])

    def test_a_linked_page_is_written_through(self):
        blitzmax = self.blitzmax_in(self.work.name, "linked")
        shared = os.path.join(self.work.name, "shared")
        os.makedirs(shared)
        os.makedirs(os.path.join(blitzmax, DOC))
        page = os.path.join(blitzmax, PAGE)
        with open(os.path.join(shared, "commands.html"), "wb") as f:
            f.write(b"an older page")
        os.symlink(os.path.join(shared, "commands.html"), page)
        linked = run(blitzmax)
        self.assertEqual((linked.status, linked.problems), (self.plain.status, self.plain.problems))
        self.assertEqual(linked.outputs, self.plain.outputs)
        self.assertEqual(os.readlink(page), os.path.join(shared, "commands.html"))
        self.assertEqual(sorted(os.listdir(shared)), ["commands.html"])
        self.assertEqual(linked.doc_files, ["commands.html", "logo.png"])


if __name__ == "__main__":
    PROGRAM, HOLD_FILE = (os.path.abspath(p) for p in sys.argv[1:3])
    del sys.argv[1:3]
    unittest.main()
