#!/usr/bin/env python3
"""A wiki whose command pages together pass the records' budget of page
text: forty command pages of 15 MiB each, every one under the page's size cap.
The walk stops at the page that passes the budget, nothing is changed, the
page and the budget are named on standard error, the exit status is 1, and
the run's memory stays within its bound.

    records_budget_test.py path/to/kelvara-docs

It serves a copy of the sample wiki whose "Application" category also lists
HugeCommand1 to HugeCommand40, with tests/delay_server.py (which makes those
pages as it sends them), inside a private network namespace.
"""
import os
import subprocess
import sys
import tempfile
import unittest

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(TOP, "tests"))
from endless_page_test import run_with_listed  # noqa: E402

BINARY = None
# The records kept (the budget of 128 MiB), the pages read ahead of the walk
# (the fetcher's 24 MiB, pages in flight counted) and the page being read.
PEAK_RSS_BOUND_MIB = 192
TITLES = [f"HugeCommand{n}" for n in range(1, 41)]


def keyword_file(blitzmax):
    with open(os.path.join(blitzmax, "docs", "html", "Modules", "commands.txt"), "rb") as f:
        return f.read()


class RecordsBudgetTest(unittest.TestCase):
    def test_a_wiki_past_the_budget_changes_nothing(self):
        with tempfile.TemporaryDirectory() as root:
            run, blitzmax = run_with_listed(root, BINARY, "Application", TITLES)
            # A BlitzMax folder as the run found it, to compare with.
            fresh = os.path.join(root, "fresh")
            subprocess.run([os.path.join(TOP, "scripts", "make-blitzmax.sh"), fresh], check=True)
            keywords_before, keywords_after = (keyword_file(folder) for folder in (fresh, blitzmax))
            doc = os.path.join(blitzmax, "mod", "kelvara.mod", "engine.mod", "doc")
            doc_made = os.path.exists(doc)

        self.assertEqual(run["status"], 1, run["stderr"])
        # 128 MiB hold eight pages of 15 MiB: the ninth passes the budget.
        self.assertIn("kelvara-docs: the command records passed their budget of 128 MiB of page "
                      "text with http://www.kelvara.com/wiki/index.php?title=HugeCommand9; "
                      "nothing was changed\n", run["stderr"])
        self.assertIn("'HugeCommand8' done.\r\n", run["stdout"])
        self.assertNotIn("'HugeCommand9' done.", run["stdout"])
        self.assertNotIn("PROCESS COMPLETE!", run["stdout"])
        self.assertTrue(run["stdout"].endswith("#" * 39 + "\r\nExiting in 5 seconds..\r\n"))
        self.assertEqual(keywords_after, keywords_before)
        self.assertFalse(doc_made)
        self.assertLess(run["peak_mib"], PEAK_RSS_BOUND_MIB)


if __name__ == "__main__":
    BINARY = os.path.abspath(sys.argv.pop(1))
    unittest.main()
