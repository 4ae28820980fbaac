#!/usr/bin/env python3
"""Nothing half-written: whatever stops a run, each output is either as it
was before the run or as the run meant to leave it.

    output_faults_test.py path/to/kelvara-docs

It writes a wiki of 400 command pages (those of bench/make_large_wiki.py,
without their long notes; their reference page takes several pieces of 64
KiB), serves it with tests/with-sample-wiki.sh and runs the tests inside
that private network and mount namespace, where they may mount:

- A full disk: a small tmpfs over each output folder, just the size of the
  old files there. Nothing new fits beside them (the keyword file's last
  page has room for a part of the new lines only), so every output fails:
  each stays byte for byte, one line each on standard error, exit status 1,
  no temporary file.
- A killed run: strace sends the program SIGKILL as it enters a chosen
  system call of the output phase (right after "Generating HTML..", amid
  the page, before the page's move, before the logo, amid the logo, before
  the keyword append, after it): the stop is the same every time. Then each
  output is the old one or the new one byte for byte, the keyword file the
  old content or the old content with all lines, and the next run completes
  and removes the temporary file that the killed one left.
"""
import concurrent.futures
import os
import signal
import subprocess
import sys
import tempfile
import unittest

from whole_program_test import (DOC, KEYWORDS, LOGO, LOGO_TMP, MODULES, OLD_PAGE, PAGE, PAGE_TMP,
                                problem_lines, read, read_if_there)

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BINARY = None
OLD_LOGO = b"\x89PNG\r\n\x1a\nan older logo"
OLD_KEYWORDS = (b"Print|/docs/html/Modules/brl.standardio.html#Print\r\n"
                b"Input|/docs/html/Modules/brl.standardio.html#Input\r\n")
# The outputs as make_blitzmax() leaves them, before any run.
OLD_OUTPUTS = {PAGE: OLD_PAGE, LOGO: OLD_LOGO, KEYWORDS: OLD_KEYWORDS}
COMMAND_PAGES = 400


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def make_blitzmax(folder, old_outputs=True):
    """A BlitzMax folder as scripts/make-blitzmax.sh makes it; with
    `old_outputs`, an older run's page and logo in its doc folder too."""
    subprocess.run([os.path.join(TOP, "scripts", "make-blitzmax.sh"), folder], check=True)
    if old_outputs:
        os.makedirs(os.path.join(folder, DOC))
        write(os.path.join(folder, PAGE), OLD_PAGE)
        write(os.path.join(folder, LOGO), OLD_LOGO)
    return os.path.realpath(folder)


class Run:
    def __init__(self, command, blitzmax):
        result = subprocess.run(command, input=blitzmax.encode() + b"\n", capture_output=True,
                                timeout=300)
        self.status = result.returncode
        self.stdout = result.stdout
        self.problems = [line.decode("utf-8") for line in problem_lines(result.stderr)]
        self.outputs = {path: read_if_there(os.path.join(blitzmax, path)) for path in OLD_OUTPUTS}
        doc = os.path.join(blitzmax, DOC)
        self.doc_files = sorted(os.listdir(doc)) if os.path.isdir(doc) else []


def run(blitzmax, strace=()):
    """One run of the tool on `blitzmax`, under strace when given its
    options."""
    command = [BINARY]
    if strace:
        command = ["strace", "-f", "-qq", "-o", "/dev/null", *strace, "--", BINARY]
    return Run(command, blitzmax)


class OutputFaultsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory()
        blitzmax = make_blitzmax(os.path.join(cls.work.name, "whole"))
        whole = run(blitzmax)
        assert whole.status == 0 and not whole.problems, whole.problems
        cls.new = whole.outputs
        cls.lines = whole.outputs[KEYWORDS][len(OLD_KEYWORDS):]
        assert cls.lines.count(b"\r\n") == COMMAND_PAGES, cls.lines[:200]
        # The page must be long enough to be stopped amid its pieces.
        assert len(cls.new[PAGE]) > 3 * 65536, len(cls.new[PAGE])
        assert cls.new[LOGO] == read(os.path.join(os.path.dirname(BINARY), "html", "logo.png"))

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    def folder(self, name):
        return make_blitzmax(os.path.join(self.work.name, name))

    def test_a_full_disk_leaves_every_output_as_it_was(self):
        blitzmax = self.folder("full")
        mounted = []
        try:
            for folder, files in [(DOC, (PAGE, LOGO)), (MODULES, (KEYWORDS,))]:
                at = os.path.join(blitzmax, folder)
                saved = {path: read(os.path.join(blitzmax, path)) for path in files}
                # As many pages of memory as the old files take: not one more.
                pages = sum((len(data) + 4095) // 4096 for data in saved.values())
                subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={pages * 4096}", "tmpfs", at],
                               check=True)
                mounted.append(at)
                for path, data in saved.items():
                    write(os.path.join(blitzmax, path), data)
            full = run(blitzmax)
        finally:
            for at in reversed(mounted):
                subprocess.run(["umount", at], check=False)

        reason = "No space left on device"
        self.assertEqual(full.status, 1, full.problems)
        self.assertEqual(full.problems, [
            f"kelvara-docs: cannot write the reference page '{blitzmax}/{PAGE}': {reason}; "
            "the previous page was left as it was",
            f"kelvara-docs: cannot copy the logo to '{blitzmax}/{LOGO}': {reason}; "
            "the logo there was left as it was",
            f"kelvara-docs: cannot add the keywords to '{blitzmax}/{KEYWORDS}': {reason}; "
            "the file was left as it was",
        ])
        self.assertEqual(full.outputs, OLD_OUTPUTS)
        self.assertEqual(full.doc_files, ["commands.html", "logo.png"])

    def test_a_killed_run_leaves_each_output_old_or_new(self):
        # (where the run is stopped: the file, the system calls and which
        # of those calls on it; then what holds the page, the logo and the
        # keyword file, and the temporary file left behind.)
        points = [
            ("right after Generating HTML..", DOC, "mkdir", 1, "old", "old", "old", None),
            ("amid the page", PAGE_TMP, "write", 3, "old", "old", "old", PAGE_TMP),
            ("before the page's move", PAGE_TMP, "rename,renameat,renameat2", 1,
             "old", "old", "old", PAGE_TMP),
            ("between page and logo", LOGO_TMP, "open,openat", 1, "new", "old", "old", None),
            ("while the logo is written", LOGO_TMP, "write", 1, "new", "old", "old", LOGO_TMP),
            ("before the keyword append", KEYWORDS, "pwrite64", 1, "new", "new", "old", None),
            ("after the keyword append", KEYWORDS, "close", 1, "new", "new", "new", None),
        ]
        def stop_and_run_again(n, point):
            """The run stopped at `point`, what it left of its temporary file,
            and the next run on the same folder."""
            _, path, calls, when, _, _, _, left = point
            blitzmax = self.folder(f"killed{n}")
            killed = run(blitzmax, ["-e", f"trace={calls}",
                                    "-P", os.path.join(blitzmax, path),
                                    "-e", f"inject={calls}:signal=SIGKILL:when={when}"])
            part = read_if_there(os.path.join(blitzmax, left)) if left else None
            return killed, part, run(blitzmax)

        # The points side by side, each on a BlitzMax folder of its own: a
        # run mostly waits (its closing pause).
        with concurrent.futures.ThreadPoolExecutor(len(points)) as pool:
            results = list(pool.map(stop_and_run_again, range(len(points)), points))
        for (point, path, calls, when, page, logo, keywords, left), (killed, part, after) in zip(
                points, results):
            with self.subTest(point):
                # strace ends as the program did: by SIGKILL.
                self.assertEqual(killed.status, -signal.SIGKILL, killed.problems)
                self.assertTrue(killed.stdout.endswith(b"\r\nGenerating HTML..\r\n"),
                                killed.stdout[-200:])
                expected = {PAGE: OLD_PAGE if page == "old" else self.new[PAGE],
                            LOGO: OLD_LOGO if logo == "old" else self.new[LOGO],
                            KEYWORDS: OLD_KEYWORDS + (self.lines if keywords == "new" else b"")}
                self.assertEqual(killed.outputs, expected)
                leftovers = [name for name in killed.doc_files if name.endswith(".tmp")]
                self.assertEqual(leftovers, [os.path.basename(left)] if left else [])
                if left:
                    whole = self.new[PAGE if left == PAGE_TMP else LOGO]
                    self.assertTrue(whole.startswith(part), (point, len(part)))

                # The next run does the whole job, appends its lines again,
                # and removes the leftover.
                self.assertEqual(after.status, 0, after.problems)
                self.assertIn(b"PROCESS COMPLETE!", after.stdout)
                self.assertEqual(after.outputs, {
                    PAGE: self.new[PAGE], LOGO: self.new[LOGO],
                    KEYWORDS: expected[KEYWORDS] + self.lines})
                self.assertEqual(after.doc_files, ["commands.html", "logo.png"])


if __name__ == "__main__":
    if sys.argv[1] == "--inside":
        BINARY = os.path.abspath(sys.argv.pop(2))
        sys.argv.pop(1)
        unittest.main()
    else:
        binary = os.path.abspath(sys.argv[1])
        with tempfile.TemporaryDirectory() as root:
            # The command pages of bench/make_large_wiki.py, without their
            # notes.
            wiki = os.path.join(root, "wiki")
            subprocess.run([sys.executable, os.path.join(TOP, "bench", "make_large_wiki.py"),
                            wiki, "--pages", str(COMMAND_PAGES), "--no-notes"], check=True)
            sys.exit(subprocess.run(
                [os.path.join(TOP, "tests", "with-sample-wiki.sh"), "--wiki", wiki,
                 sys.executable, os.path.abspath(__file__), "--inside", binary]).returncode)
