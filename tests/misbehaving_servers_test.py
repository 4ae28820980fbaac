#!/usr/bin/env python3
"""The program over TLS against servers that misbehave, each case a server
of tests/delay_server.py in a network namespace of its own (with
tests/with-sample-wiki.sh), the runs side by side:

  unasked_answer  a server that keeps its connections and sends, after each
                  answer, a second answer nobody asked for, in a TLS record
                  of its own in the same TCP send;
  stray_crlf      the same with a stray CR LF;
  long_body       the same with bytes past each body's Content-Length;
  huge_head       a page whose answer has a head of 300 MB;
  drip            a page whose body comes one byte every 5 seconds.

The first three must give the plain sample wiki's run byte for byte (its
transcript, its report, sample-wiki/expected/), each page asked for as
often as in the plain run. The last two, pages listed beside the others,
must fail that one page with its reason and exit status 1, the run
otherwise byte for byte the run on the same wiki whose server hangs up on
that page (a failed page leaves its empty record); the huge head is not
tried again, the drip is (as a time-out is), and each run ends within its
bound of time (and on POSIX of memory). The drip takes three tries of a
minute each.

    misbehaving_servers_test.py [--wine] PROGRAM CASE...

With --wine, PROGRAM is the Windows program, run under Wine with a Wine of
its own in the namespace (tests/windows/own-wine.sh, which needs
WINEPREFIX); its memory is then not measured.
"""
import concurrent.futures
import os
import shutil
import sys
import tempfile
import typing
import unittest

import https_keepalive_test as keepalive
import served_run
import whole_program_test as whole

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAM = None
WINE = False
RUN_CASES = []

# The peak memory of a run on POSIX (the README promises under 256 MiB).
PEAK_MIB = 128
# Runs the program and writes its peak memory (KiB) to the file named first.
MEASURED = ("import resource, subprocess, sys\n"
            "status = subprocess.run(sys.argv[2:]).returncode\n"
            "with open(sys.argv[1], 'w') as f:\n"
            "    f.write(str(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss))\n"
            "sys.exit(status)\n")


class Case(typing.NamedTuple):
    answers: str  # the delay server's form of answer (--answers)
    page: str = ""  # a page listed beside the others, which fails
    reason: str = ""  # what the report says of it
    tries: int = 1  # how often it is asked for
    most_seconds: float = 60


CASES = {
    "unasked_answer": Case("keep-unasked"),
    "stray_crlf": Case("keep-stray-crlf"),
    "long_body": Case("keep-long-body"),
    "huge_head": Case("length", "HugeHeadPage", "the answer's head is too large"),
    "drip": Case("length", "DripPage", "the wiki sent too slowly over HTTPS; 3 tries", 3, 400),
}


class MisbehavingRun(served_run.ServedRun):
    """A run of PROGRAM with the wiki served as `case` says."""

    def __init__(self, work, name, case, hang_up=False):
        """With `hang_up`, the server gives the case's page no answer."""
        self.server = name
        folder = os.path.join(work, name + ("-hang-up" if hang_up else ""))
        os.makedirs(folder)
        options = ["--https", "good", "--answers", case.answers]
        if case.page:
            options = ["--wiki", served_run.listed_wiki(folder, "Worlds", [case.page])] + options
        if hang_up:
            options += ["--hang-up", case.page]
        self.peak_file = os.path.join(folder, "peak-kib")
        if WINE:
            from wine_paths import windows_path
            super().__init__(folder, options, ["wine", PROGRAM], answer=windows_path,
                             wrapper=[os.path.join(HERE, "windows", "own-wine.sh")])
        else:
            super().__init__(folder, options,
                             [sys.executable, "-c", MEASURED, self.peak_file, PROGRAM])

    def requests_on(self, port):
        return [(r.method, r.target, r.version, "gzip" in r.accept_encoding.split(", "))
                for r in self.requests_log if r.port == port]

    def peak_mib(self):
        with open(self.peak_file) as f:
            return int(f.read()) / 1024


class MisbehavingServersTest(keepalive.KeptRunChecks, unittest.TestCase):
    runs = {}

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp()
        with_page = [name for name in RUN_CASES if CASES[name].page]
        with concurrent.futures.ThreadPoolExecutor(len(RUN_CASES) + len(with_page)) as pool:
            runs = {name: pool.submit(MisbehavingRun, cls.work, name, CASES[name])
                    for name in RUN_CASES}
            hung_up = {name: pool.submit(MisbehavingRun, cls.work, name, CASES[name], True)
                       for name in with_page}
            cls.runs = {name: run.result() for name, run in runs.items()}
            cls.hung_up = {name: run.result() for name, run in hung_up.items()}

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def assertFailsTheOnePage(self, run, case, hung_up):
        """The transcript and outputs of the run `hung_up`, whose server hung
        up on the page; the same report but for the page's reason."""
        self.assertEqual(run.status, 1, run.stderr)
        self.assertEqual(run.stdout, hung_up.stdout)
        self.assertEqual(run.files, hung_up.files)
        page = f"http://{whole.EXPECTED['host']}/wiki/index.php?title={case.page} "
        hang_up = page + "(the connection closed before a status line arrived over HTTPS; 3 tries)"
        problems = b"\n".join(hung_up.problems())
        self.assertEqual(problems.count(hang_up.encode()), 1, problems)
        self.assertEqual(run.problems(), problems.replace(
            hang_up.encode(), (page + f"({case.reason})").encode()).split(b"\n"))
        self.assertEqual(run.targets.count(f"/wiki/index.php?title={case.page}"), case.tries)

    def test_each_case(self):
        for name, run in self.runs.items():
            case = CASES[name]
            with self.subTest(case=name):
                if case.page:
                    self.assertFailsTheOnePage(run, case, self.hung_up[name])
                else:
                    self.assertLikeThePlainRun(run)
                    self.assertAskedAsOftenAsThePlainRun(run)
                    self.assertAskedToKeepConnections(run)
                self.assertLess(run.seconds, case.most_seconds)
                if not WINE:
                    self.assertLess(run.peak_mib(), PEAK_MIB)


if __name__ == "__main__":
    if sys.argv[1] == "--wine":
        WINE = True
        del sys.argv[1]
        sys.path.insert(0, os.path.join(HERE, "windows"))
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    while len(sys.argv) > 1 and sys.argv[1] in CASES:
        RUN_CASES.append(sys.argv.pop(1))
    if not RUN_CASES:
        sys.exit(f"Name the cases to run: {', '.join(CASES)}")
    unittest.main()
