#!/usr/bin/env python3
"""A member page whose server never stops sending: the run ends after the
page is cut at its size cap (not at a time-out), writes its outputs with that
page cut, names the page on standard error, and its memory stays bounded.

    endless_page_test.py path/to/kelvara-docs

It serves a copy of the sample wiki whose "Worlds" category also lists
EndlessPage, with tests/delay_server.py (which streams that page for ever),
inside a private network namespace.
"""
import json
import os
import resource
import subprocess
import sys
import tempfile
import time
import unittest

import served_run

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BINARY = None
PEAK_RSS_BOUND_MIB = 128


def inside(binary, blitzmax):
    """Runs the tool while the wiki is served; prints what happened."""
    started = time.monotonic()
    tool = subprocess.Popen([binary], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    stdout, stderr = tool.communicate(f"{blitzmax}\n".encode(), timeout=300)
    _, _, usage = os.wait4(tool.pid, 0) if tool.returncode is None else (0, 0, None)
    elapsed = time.monotonic() - started
    peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024
    print(json.dumps({"status": tool.returncode, "stdout": stdout.decode("latin-1"),
                      "stderr": stderr.decode("latin-1"), "seconds": elapsed, "peak_mib": peak}))


def run_with_listed(root, binary, category, titles):
    """Runs the tool on a fresh BlitzMax folder under `root` while a copy of
    the sample wiki is served whose page `category` also lists the pages
    `titles`, with tests/delay_server.py; what happened (as `inside` tells
    it) and the BlitzMax folder."""
    wiki = served_run.listed_wiki(root, category, titles)
    blitzmax = os.path.join(root, "BlitzMax")
    subprocess.run([os.path.join(TOP, "scripts", "make-blitzmax.sh"), blitzmax], check=True)
    result = subprocess.run(
        [os.path.join(TOP, "tests", "with-sample-wiki.sh"), "--wiki", wiki, "--delay", "0",
         sys.executable, os.path.abspath(__file__), "--inside", binary, blitzmax],
        capture_output=True, timeout=600, check=True)
    return json.loads(result.stdout), blitzmax


class EndlessPageTest(unittest.TestCase):
    def test_an_endless_page_is_cut_and_named(self):
        with tempfile.TemporaryDirectory() as root:
            run, blitzmax = run_with_listed(root, BINARY, "Worlds", ["EndlessPage"])
            with open(os.path.join(blitzmax, "docs", "html", "Modules", "commands.txt"), "rb") as f:
                keywords = f.read()
            with open(os.path.join(blitzmax, "mod", "kelvara.mod", "engine.mod", "doc",
                                   "commands.html"), "rb") as f:
                reference = f.read()

        self.assertEqual(run["status"], 1, run["stderr"])
        self.assertIn("'EndlessPage' done.\r\n", run["stdout"])
        self.assertIn("PROCESS COMPLETE!\r\n", run["stdout"])
        self.assertIn("kelvara-docs: 1 page passed 16 MiB and was cut there: "
                      "http://www.kelvara.com/wiki/index.php?title=EndlessPage\n", run["stderr"])
        # Far below the idle time-out of a minute: the cap ended the page.
        self.assertLess(run["seconds"], 5 + 40)
        self.assertLess(run["peak_mib"], PEAK_RSS_BOUND_MIB)
        self.assertIn(b"A page that never ends.|/mod/kelvara.mod/engine.mod/doc/commands.html"
                      b"#EndlessPage\r\n".replace(b"A page that never ends.", b"EndlessPage"),
                      keywords)
        self.assertIn(b"<a href=#EndlessPage>EndlessPage</a></td><td class=docright>"
                      b"A page that never ends.</td>", reference)


if __name__ == "__main__":
    if sys.argv[1] == "--inside":
        inside(*sys.argv[2:4])
    else:
        BINARY = os.path.abspath(sys.argv.pop(1))
        unittest.main()
